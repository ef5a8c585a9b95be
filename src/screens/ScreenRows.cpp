#include "ScreenRows.h"

#include <algorithm>
#include <stdexcept>

#include "ByteCodec.h"
#include "NumberFormat.h"
#include "ValueRange.h"
#include "VykComPort.h"

namespace quillon::screens {

uint8_t ParameterByte(std::span<const uint8_t> ParameterImage, uint32_t Location)
{
    if (Location < TVykComPort::ParameterFirstLoc) return 0;
    return GetU8(ParameterImage, Location - TVykComPort::ParameterFirstLoc);
}

uint16_t ParameterWord(std::span<const uint8_t> ParameterImage, uint32_t Location)
{
    if (Location < TVykComPort::ParameterFirstLoc) return 0;
    return GetU16LE(ParameterImage, Location - TVykComPort::ParameterFirstLoc);
}

uint8_t TUnitInfo::Param(uint32_t Location) const { return ParameterByte(ParameterImage, Location); }

TUnitInfo TUnitInfo::Of(const TVykComPort &Port, uint16_t UnitType)
{
    TUnitInfo u;
    u.UnitType = UnitType;
    u.ECUModel = Port.ECUModel();
    u.ECUVersion = Port.ECUVersion();
    u.ParameterImage = Port.ParameterImage;
    return u;
}

QString TControlRow::GetterName() const
{
    if (!Getter.isEmpty()) return Getter;
    return Accessor.isEmpty() ? QString() : QStringLiteral("Get") + Accessor;
}

QString TControlRow::SetterName() const
{
    if (!Setter.isEmpty()) return Setter;
    return Accessor.isEmpty() ? QString() : QStringLiteral("Set") + Accessor;
}

namespace items {

TItemsBuilder Fixed(QStringList Texts)
{
    return [Texts = std::move(Texts)](const TUnitInfo &, const TVykComPort &) { return TItems{Texts, {}}; };
}

TItemsBuilder Valued(std::vector<std::pair<QString, int>> Items)
{
    TItems list;
    for (const auto &[text, value] : Items) {
        list.Texts << text;
        list.Values << QString::number(value);
    }
    return [list = std::move(list)](const TUnitInfo &, const TVykComPort &) { return list; };
}

TItemsBuilder Range(int First, int Last, std::function<QString(int)> Text, std::function<int(int)> Value)
{
    return [=](const TUnitInfo &, const TVykComPort &) {
        TItems list;
        for (int i = First; i <= Last; ++i) {
            list.Texts << Text(i);
            if (Value) list.Values << QString::number(Value(i));
        }
        return list;
    };
}

} // namespace items

namespace conversions {

TConversion Linear(double Scale, double InverseScale, int Offset, const QString &Format)
{
    TConversion c;
    c.ToShown = [=](uint16_t Raw, QString &Text) {
        const double shown = (double(Raw) - Offset) * Scale;
        Text = Format.isEmpty() ? FloatToStr(shown) : FormatFloat(Format, shown);
    };
    // The bound controls report a conversion that throws as a conversion error and
    // write nothing, so text that is not a number never becomes a raw 0.
    c.ToRaw = [=](uint16_t &Raw, const QString &Text) {
        const std::optional<double> v = StrToFloat(Text.trimmed());
        if (!v) throw std::invalid_argument("not a number");
        // Outside the word the value is refused (it never wraps); the control then holds
        // the word to its accessor's own range.
        // Truncated as the text reads, not as floating point holds it: "2.55" x 100 is
        // 255, so a value shown and entered again keeps its raw value.
        const double raw = double(bound::TruncEntered(*v * InverseScale)) + Offset;
        if (!bound::kWordRange.Contains(raw)) {
            const double a = (0.0 - Offset) * Scale, b = (65535.0 - Offset) * Scale;
            throw bound::ERangeError(bound::RangeErrorText(FloatToStr(std::min(a, b)), FloatToStr(std::max(a, b))));
        }
        Raw = uint16_t(raw);
    };
    return c;
}

} // namespace conversions

} // namespace quillon::screens
