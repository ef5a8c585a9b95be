#include "ValueRange.h"

#include <algorithm>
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
    // The record's range, never wider than the kind's.
    const TValueRange kind = KindRange(pair->AccessKind);
    const TValueRange record{std::max(kind.Min, double(pair->RecordLow)), std::min(kind.Max, double(pair->RecordHigh))};
    return TValueRange{record.Min + pair->SetOffset, std::min(record.Max + pair->SetOffset, kWordRange.Max)};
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

namespace {

// One end of a shown range to Decimals places, rounded toward the inside: the low end
// up, the high end down. A value within a millionth of a place is taken as on it, so
// that 2.55 computed as 2.5499999 stays 2.55.
QString RangeEndText(double Value, int Decimals, bool Up, bool Trim)
{
    const double scale = std::pow(10.0, Decimals);
    const double scaled = Value * scale;
    const double near = std::round(scaled);
    double whole = std::abs(scaled - near) < 1e-6 ? near : (Up ? std::ceil(scaled) : std::floor(scaled));
    if (whole == 0) whole = 0; // no "-0"
    QString text = QString::number(whole / scale, 'f', Decimals);
    if (Trim && text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

} // namespace

QString RangeEndTextOf(double Value, int Decimals, bool Up) { return RangeEndText(Value, std::clamp(Decimals, 0, 6), Up, false); }

QString RangeErrorText(double Low, double High, int Decimals, bool Trim)
{
    if (Low > High) std::swap(Low, High);
    const int d = std::clamp(Decimals, 0, 6);
    return RangeErrorText(RangeEndText(Low, d, true, Trim), RangeEndText(High, d, false, Trim));
}

int StepDecimals(double Step)
{
    Step = std::abs(Step);
    if (!(Step > 0) || std::isinf(Step)) return 0;
    for (int d = 0; d < 6; ++d)
        if (Step * std::pow(10.0, d) >= 1 - 1e-9) return d;
    return 6;
}

int64_t TruncEntered(double Product)
{
    if (std::isnan(Product)) return 0;
    const double near = std::round(Product);
    const double whole = std::abs(Product - near) < 1e-6 ? near : std::trunc(Product);
    return int64_t(std::clamp(whole, -9.0e15, 9.0e15));
}

int UnitDecimals(double PerStep)
{
    // The last place shown is smaller than one step, so a text rounded away from zero
    // to that place still lies within the step it shows.
    PerStep = std::abs(PerStep);
    if (!(PerStep > 0) || std::isinf(PerStep)) return 0;
    for (int d = 0; d < 6; ++d)
        if (PerStep * std::pow(10.0, d) > 1 + 1e-9) return d;
    return 6;
}

QString TruncatingShownText(double Value, int Decimals, int64_t Raw, const std::function<int64_t(double)> &Back)
{
    const int d = std::clamp(Decimals, 0, 6);
    const QString format = d > 0 ? QStringLiteral("0.") + QString(d, u'0') : QStringLiteral("0");
    const QString nearest = quillon::FormatFloat(format, Value);
    const std::optional<double> read = quillon::StrToFloat(nearest);
    if (read && Back(*read) == Raw) return nearest;
    const double scale = std::pow(10.0, d);
    const double away = (Value < 0 ? std::floor(Value * scale - 1e-9) : std::ceil(Value * scale + 1e-9)) / scale;
    const QString text = quillon::FormatFloat(format, away);
    const std::optional<double> again = quillon::StrToFloat(text);
    return again && Back(*again) == Raw ? text : nearest;
}

namespace {

// Format with Places decimals: its whole-number part and whatever follows its number.
QString WithPlaces(const QString &Format, int Places)
{
    qsizetype end = 0;
    while (end < Format.size() && (Format[end] == u'#' || Format[end] == u'0' || Format[end] == u',')) ++end;
    qsizetype after = end;
    while (after < Format.size() && (Format[after] == u'.' || Format[after] == u'#' || Format[after] == u'0')) ++after;
    QString whole = Format.left(end);
    if (whole.isEmpty() || !whole.endsWith(u'0')) whole += u'0';
    return whole + (Places > 0 ? QStringLiteral(".") + QString(Places, u'0') : QString()) + Format.mid(after);
}

// The decimal places Format shows at most.
int PlacesOf(const QString &Format)
{
    const qsizetype dot = Format.indexOf(u'.');
    if (dot < 0) return 0;
    int places = 0;
    for (qsizetype i = dot + 1; i < Format.size() && (Format[i] == u'0' || Format[i] == u'#'); ++i) ++places;
    return places;
}

} // namespace

QString ReadingBackText(double Value, const QString &Format, int64_t Raw,
                        const std::function<std::optional<int64_t>(const QString &)> &Back)
{
    const QString shown = quillon::FormatFloat(Format, Value);
    if (!std::isfinite(Value) || Back(shown) == std::optional<int64_t>(Raw)) return shown;
    // The nearest text that reads back lies within a raw step of the value: a few
    // places' steps either side at the format's places, nearer ones at more places.
    constexpr int Reach = 12;
    for (int places = std::min(PlacesOf(Format), 6); places <= 6; ++places) {
        const QString format = WithPlaces(Format, places);
        const double scale = std::pow(10.0, places);
        const double at = Value * scale;
        const double nearest = std::round(at);
        const auto text = [&](double k) { return quillon::FormatFloat(format, k / scale); };
        // Texts of the value's own sign only (a conversion may wrap the other sign); a
        // value of 0 counts as positive.
        const double first = at >= 0 ? std::max(nearest - Reach, 0.0) : nearest - Reach;
        const double last = at < 0 ? std::min(nearest + Reach, 0.0) : nearest + Reach;
        // Both ends on one side of Raw: a conversion that rises or falls with the text
        // has no text for it in between (nor has one that takes nothing).
        const std::optional<int64_t> low = Back(text(first)), high = Back(text(last));
        if (low && high && ((*low < Raw && *high < Raw) || (*low > Raw && *high > Raw))) continue;
        // Outward from the nearest place, the side of the value first.
        const double side = at >= nearest ? 1 : -1;
        for (int k = 0; k <= Reach; ++k)
            for (const double sign : {side, -side}) {
                const double place = nearest + sign * k;
                if ((k == 0 && sign != side) || place < first || place > last) continue;
                const QString candidate = text(place);
                if (Back(candidate) == std::optional<int64_t>(Raw)) return candidate;
            }
    }
    return shown;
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
