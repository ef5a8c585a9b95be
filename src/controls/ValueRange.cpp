#include "ValueRange.h"

#include <cmath>

#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

double TValueRange::Clamp(double Value) const
{
    if (std::isnan(Value) || Value < Min) return Min;
    return Value > Max ? Max : Value;
}

uint16_t TValueRange::ClampRaw(double Value) const
{
    // Truncate first, so that 255.7 on a byte stays 255 and -0.5 becomes 0.
    const double whole = std::isnan(Value) ? Min : std::trunc(Value);
    return RawWord(Clamp(whole));
}

uint16_t TValueRange::RawWord(double Whole)
{
    // A negative value of a signed range goes as its two's complement word.
    return uint16_t(int32_t(std::clamp(Whole, -32768.0, 65535.0)));
}

TValueRange KindRange(quillon::accessors::Kind AccessKind)
{
    using quillon::accessors::Kind;
    switch (AccessKind) {
    case Kind::ON8:
    case Kind::OFF8:
    case Kind::VERSION: return kByteRange;
    default: return kWordRange;
    }
}

std::optional<TValueRange> AccessorRange(std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair) return std::nullopt;
    return KindRange(pair->AccessKind);
}

TValueRange LimitsOr(double Min, double Max, const TValueRange &Fallback)
{
    if (Min == 0 && Max == 0) return Fallback;
    return {std::min(Min, Max), std::max(Min, Max)};
}

QString RangeErrorText(const QString &Low, const QString &High)
{
    return QStringLiteral("Enter a value from %1 to %2").arg(Low, High);
}

QString RangeErrorText(const TValueRange &Range)
{
    return RangeErrorText(quillon::FloatToStr(Range.Min), quillon::FloatToStr(Range.Max));
}

std::optional<uint16_t> TypedRaw(double Value, const TValueRange &Range)
{
    if (std::isnan(Value) || !Range.Contains(std::trunc(Value))) {
        quillon::Dialogs().Error(RangeErrorText(Range));
        return std::nullopt;
    }
    return TValueRange::RawWord(std::trunc(Value));
}

} // namespace quillon::bound
