#include "SpinEditLogic.h"

#include <algorithm>
#include <exception>

#include <QStringList>

#include "BoundColour.h"
#include "VykComPort.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

void TSpinEditLogic::SetValueType(TValueType Value)
{
    if (FValueType == Value) return;
    const double v = this->Value();
    FValueType = Value;
    SetValue(v);
}

void TSpinEditLogic::SetDecimal(int Value) { FDecimal = Value < 0 ? 0 : Value; }

std::optional<double> TSpinEditLogic::ParseValue(const QString &Text) const
{
    if (FValueType == vtHex) {
        const QString t = Text.trimmed();
        if (t.isEmpty()) return std::nullopt;
        const std::optional<int32_t> v = quillon::StrToInt(QStringLiteral("$") + t);
        if (!v) return std::nullopt;
        return double(*v);
    }
    return TextToNumber(Text);
}

double TSpinEditLogic::Value() const { return Checked(ParseValue(ViewText()).value_or(0.0)); }

QString TSpinEditLogic::FormatValue(double Value) const
{
    switch (FValueType) {
    case vtFloat:
        if (!FDisplayFormat.isEmpty()) return quillon::FormatFloat(FDisplayFormat, Value);
        return quillon::FormatFloat(FDecimal > 0 ? QStringLiteral("0.") + QString(FDecimal, u'0') : QStringLiteral("0"), Value);
    case vtHex: return QString::number(quillon::Round(Value), 16).toUpper();
    case vtInteger: break;
    }
    return QString::number(quillon::Round(Value));
}

void TSpinEditLogic::SetValue(double NewValue) { SetViewText(FormatValue(Checked(NewValue))); }

void TSpinEditLogic::HoldPresentColour()
{
    if (Color() != quillon::clRed && Color() != quillon::bound::clOutsideRecord) HoldColour = Color();
}

void TSpinEditLogic::SetValueFromCalcText(uint16_t Raw)
{
    QString text;
    OnCalcBaseValue(Raw, text);
    if (text.isEmpty()) text = QStringLiteral("0.0");
    const std::optional<double> v = TextToNumber(text);
    if (!v) return;
    SetValue(*v);
    // The screen's own format stands where it differs only in leading digits ("01.00"
    // for "1.00"); any other text shows as the spin edit holds it.
    const auto decimals = [](const QString &T) {
        const int point = std::max(T.lastIndexOf(quillon::DefaultFormatSettings().DecimalSeparator), T.lastIndexOf(u'.'));
        return point < 0 ? 0 : int(T.size()) - point - 1;
    };
    const QString own = text.trimmed();
    if (TextToNumber(ViewText()) == TextToNumber(own) && decimals(ViewText()) == decimals(own)) SetViewText(own);
}

std::optional<uint16_t> TSpinEditLogic::TypedRawOf(const QString &Text)
{
    const std::optional<uint16_t> raw = TypedRawInRange(Text);
    const std::span<const uint16_t> list = RecordList();
    if (!raw || list.empty() || std::find(list.begin(), list.end(), *raw) != list.end()) return raw;
    // Not on the list: the nearest values on it either side.
    std::optional<uint16_t> below, above;
    for (const uint16_t v : list) {
        if (v < *raw && (!below || v > *below)) below = v;
        if (v > *raw && (!above || v < *above)) above = v;
    }
    QStringList nearest;
    for (const std::optional<uint16_t> &v : {below, above})
        if (v) nearest << ShownTextOf(*v);
    QString text = QStringLiteral("%1 is not a value this setting takes: the nearest are %2")
                       .arg(ShownTextOf(*raw), nearest.join(QStringLiteral(" and ")));
    if (!RangeLabel.isEmpty()) text = RangeLabel + QStringLiteral(": ") + text;
    quillon::Dialogs().Error(text);
    return std::nullopt;
}

std::optional<uint16_t> TSpinEditLogic::TypedRawInRange(const QString &Text)
{
    const std::optional<TValueRange> shown = ShownRange();
    if (shown && FValueType != vtHex) {
        // A number outside the span is refused as typed; text that is no number is left
        // to the conversion, which says so.
        const std::optional<double> typed = TextToNumber(Text);
        if (typed && !shown->Contains(*typed)) {
            QString text = RangeErrorText(shown->Min, shown->Max, OwnDecimals().value_or(0));
            if (!RangeLabel.isEmpty()) text = RangeLabel + QStringLiteral(": ") + text;
            if (!RangeReason.isEmpty()) text += QStringLiteral(" (") + RangeReason + QLatin1Char(')');
            quillon::Dialogs().Error(text);
            return std::nullopt;
        }
    }
    if (OnCalcValueBase) return ConvertTyped(Text);
    if (FValueType == vtHex) {
        const std::optional<double> v = ParseValue(Text);
        if (!v) {
            ReportConversionError(Text);
            return std::nullopt;
        }
        return TypedRaw(*v, RawRange());
    }
    const std::optional<double> v = TextToNumber(Text);
    if (!v) {
        ReportConversionError(Text);
        return std::nullopt;
    }
    // The value as the control holds it (no minus where it keeps to 0 and above).
    return TypedToRaw(Checked(*v), EffectiveMode());
}

void TSpinEditLogic::SetOutside(const QString &Tip)
{
    if (FOutsideTip == Tip) return;
    FOutsideTip = Tip;
    SetViewOutside(Tip);
}

bool TSpinEditLogic::WriteToECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return false;
    bool accept = true;
    if (OnBeforeWritetoECU) OnBeforeWritetoECU(accept);
    const QString text = ViewText();
    const std::optional<double> number = TextToNumber(text);
    const std::optional<TValueRange> shown = ShownRange();
    const bool shownOutside = shown && FValueType != vtHex && number && !shown->Contains(*number);
    // A plain number shows in the value type's form as it is written.
    if (!OnCalcValueBase && FValueType != vtHex && number && !shownOutside) SetValue(*number);
    const std::optional<uint16_t> typed = TypedRawOf(ViewText());
    // A refused entry (told to the user by now) writes nothing: the spin edit shows
    // what the image holds again.
    if (!typed) {
        ShowHeldValue();
        return false;
    }
    const uint16_t raw = *typed;
    if (OnWritetoECU) {
        if (!EventWrite(OnWritetoECU, raw, HoldColour)) return false;
        // The ECU image holds a value inside the range now.
        SetOutside(QString());
        if (OnCalcBaseValue) SetValueFromCalcText(raw);
        FHeldText = ViewText();
        if (OnAfterWritetoECU) OnAfterWritetoECU();
        return true;
    }
    if (DirectMode() && DirectWrite(ECU_MemLocation(), 4, MemoryKind(ECU_MemType()), raw)) {
        SetColor(HoldColour);
        FHeldText = ViewText();
        return true;
    }
    return false;
}

void TSpinEditLogic::ShowHeldValue()
{
    // Bound to the image: what it holds. Writing to the ECU's memory directly: the
    // value last read or written, which is what the ECU was last seen to hold.
    if (OnReadFromECU && ECU_ComPort()) {
        ReadFromECU();
        return;
    }
    if (FHeldText) SetViewText(*FHeldText);
    SetColor(HoldColour);
}

bool TSpinEditLogic::ReadFromECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return false;
    TBusyScope reading(FShowingRead);
    HoldPresentColour();
    if (OnReadFromECU) {
        uint16_t raw = 0;
        if (!EventRead(OnReadFromECU, raw)) return false;
        if (OnCalcBaseValue) {
            SetValueFromCalcText(raw);
        } else {
            SetValue(RawToShown(*port, EffectiveMode(), Translation(), raw));
            switch (FValueType) {
            case vtInteger: SetViewText(QString::number(raw)); break;
            case vtFloat: SetViewText(quillon::FloatToStr(Value())); break;
            // Hex text stays hex, so that the value reads back as it was shown.
            case vtHex: break;
            }
        }
        SetColor(HoldColour);
        // A value the image holds outside the range shows as it is, marked: typed back
        // it would be refused.
        const std::optional<QString> refusal =
            raw == 0 && TakesBlank() ? std::nullopt : HeldMessage([&] { (void)TypedRawOf(ViewText()); });
        SetOutside(refusal ? OutsideRangeTip(*refusal) : QString());
        if (!FOutsideTip.isEmpty()) SetColor(quillon::bound::clOutsideRecord);
        return true;
    }
    if (DirectMode()) {
        uint32_t value = 0;
        // A failed read leaves the value as it was: nothing trustworthy came back.
        if (!DirectRead(ECU_MemLocation(), 4, MemoryKind(ECU_MemType()), value)) return false;
        SetValue(double(int16_t(uint16_t(value & 0xFFFFu))));
        FHeldText = ViewText();
        return true;
    }
    return false;
}

bool TSpinEditLogic::ReadFromECUMemory()
{
    if (TVykComPort *port = ECU_ComPort()) ReadBypassingImage(*port, [this] { ReadFromECU(); });
    return false;
}

bool TSpinEditLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    if (FBussy) return false;
    TBusyScope busy(FBussy);
    HoldPresentColour();
    SetColor(quillon::clRed);
    if (Key == kKeyEnter && !ViewReadOnly()) {
        if (MinValue() != 0 || MaxValue() != 0) {
            const double v = Value();
            const double c = ClampNonZeroBounds(v, MinValue(), MaxValue());
            if (c != v) SetValue(c);
        }
        bool accept = true;
        if (OnBeforeWritetoECU) OnBeforeWritetoECU(accept);
        WriteToECU();
    }
    if (BaseHandling) BaseHandling();
    return true;
}

void TSpinEditLogic::Step(int Direction)
{
    if (FBussy) return;
    if (ViewText().trimmed().isEmpty()) return;
    TBusyScope busy(FBussy);
    const double before = Value();
    SetValue(before + Direction * FIncrement);
    const double v = Value();
    double c = ClampNonZeroBounds(v, MinValue(), MaxValue());
    // A list: the next value on it that way (its last one at its end).
    if (const std::span<const uint16_t> list = RecordList(); !list.empty() && EffectiveMode() == 0 && !OnCalcValueBase) {
        std::optional<double> next;
        for (const uint16_t x : list) {
            if (Direction > 0 && x > before && (!next || x < *next)) next = x;
            if (Direction < 0 && x < before && (!next || x > *next)) next = x;
        }
        if (!next) next = Direction > 0 ? *std::max_element(list.begin(), list.end()) : *std::min_element(list.begin(), list.end());
        c = *next;
    }
    // A step is a computed value: held to the destination's range, never refused.
    if (EffectiveMode() == 0 && !OnCalcValueBase && FValueType != vtHex) c = OwnRange(RawRange()).Clamp(c);
    if (const std::optional<TValueRange> shown = ShownRange()) c = shown->Clamp(c);
    if (c != v) SetValue(c);
    HoldPresentColour();
    SetColor(quillon::clRed);
    WriteToECU();
}

bool TSpinEditLogic::KeyPress(QChar Char) const
{
    if (!NumericOnly()) return true;
    const char16_t c = Char.unicode();
    if (c == 8 || c == u'-' || (c >= u'0' && c <= u'9')) return true;
    const bool point = c == u'.' || Char == quillon::DefaultFormatSettings().DecimalSeparator;
    return point && bool(OnCalcValueBase);
}

} // namespace quillon::bound
