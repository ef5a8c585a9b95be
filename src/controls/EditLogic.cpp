/*
 * Converts between an edit's text and the ECU's raw word, and drives its reads, writes and colour.
 * WriteToECU turns the text into a raw word through TextToRaw and sends it through the write event
 * or a direct memory write. ReadFromECU fills the text from the read event (with the screen's
 * formatter or the translation record) or from a direct read. The colour follows the ECU: red
 * while typed text is unsent or a read failed, white after a write or an event read. KeyDown,
 * KeyPress and TextChanged take the widget's input, and the free functions hold the numeric-text
 * rules shared with other edits.
 */
#include "EditLogic.h"

#include <exception>
#include <span>

#include "TranslationRecord.h"
#include "VykComPort.h"
#include "platform/NumberFormat.h"
#include "platform/ShortString.h"

namespace quillon::bound {

namespace tr = quillon::translation;

std::optional<uint16_t> TEditLogic::TextToRaw(const QString &Text)
{
    // With the screen's own conversion set, the translation mode is not used at all.
    if (OnCalcValueBase) return ConvertTyped(Text);
    const std::optional<double> value = TextToNumber(Text);
    if (!value) {
        ReportConversionError(Text);
        return std::nullopt;
    }
    // TypedToRaw applies the translation mode, so the same text can give different raw words in
    // different modes.
    return TypedToRaw(*value, TranslationMode());
}

bool TEditLogic::WriteToECU()
{
    TVykComPort *port = ECU_ComPort();
    // Without a port nothing fires, not even OnBeforeWritetoECU.
    if (!port) return false;
    bool result = false;
    if (OnBeforeWritetoECU) OnBeforeWritetoECU(true);
    const QString text = ViewText();
    // Text that is no number, or a value outside the range, was reported: nothing is
    // written.
    const std::optional<uint16_t> raw = TextToRaw(text);
    if (!raw) return false;
    // The write event takes precedence over direct mode; when it is set, EventWrite decides both
    // the result and the white colour.
    if (OnWritetoECU) {
        result = EventWrite(OnWritetoECU, *raw, quillon::clWhite);
    } else if (DirectMode()) {
        // Direct mode writes 4 bytes at ECU_MemLocation in the memory kind of ECU_MemType; the
        // colour is left as it was when that write fails.
        if (DirectWrite(ECU_MemLocation(), 4, MemoryKind(ECU_MemType()), *raw)) {
            SetColor(quillon::clWhite);
            result = true;
        }
    }
    // Fires whenever a raw value was converted, even when no write took place or it failed, so it
    // reports the attempt rather than success.
    if (OnAfterWritetoECU) OnAfterWritetoECU(*raw);
    return result;
}

bool TEditLogic::ReadFromECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return false;
    if (OnReadFromECU) {
        // Starts at 0, so a handler that sets nothing reads as 0.
        uint16_t raw = 0;
        OnReadFromECU(raw);
        // Reported before the outcome is known.
        if (OnAfterReadFromECU) OnAfterReadFromECU(raw);
        if (port->ReadError) {
            SetColor(quillon::clRed);
            return false;
        }
        // The screen's formatter replaces the translation record, and the caption label is then
        // not refreshed.
        if (OnCalcBaseValue) {
            QString text;
            OnCalcBaseValue(raw, text);
            SetViewText(text);
        } else {
            RefreshCaptionLabel();
            SetViewText(quillon::FloatToStr(RawToShown(*port, TranslationMode(), Translation(), raw)));
        }
        SetColor(quillon::clWhite);
        return true;
    }
    // Only reached without a read event, which takes precedence over direct mode.
    if (DirectMode()) {
        uint32_t value = 0;
        // A failed read leaves the text as it was: nothing trustworthy came back.
        if (!DirectRead(ECU_MemLocation(), 4, MemoryKind(ECU_MemType()), value)) return false;
        // A direct read shows the plain decimal value, with no translation and no change of
        // colour.
        SetViewText(QString::number(value));
        return true;
    }
    return false;
}

uint16_t TextBaseValue(QString Text, const TCalcValueBase &CalcValueBase)
{
    // Whitespace-only text counts as zero, so a cleared edit gives 0 rather than a conversion
    // failure.
    if (Text.trimmed().isEmpty()) Text = QStringLiteral("0");
    // Any exception from the screen's conversion gives 0; the fallback below runs only when no
    // conversion is set.
    try {
        if (CalcValueBase) {
            uint16_t raw = 0;
            CalcValueBase(raw, Text);
            return raw;
        }
    } catch (...) {
        return 0;
    }
    const std::optional<double> value = TextToNumber(Text);
    return value ? TruncToWord(*value) : 0;
}

uint16_t TEditLogic::GetBaseValue() { return TextBaseValue(ViewText(), OnCalcValueBase); }

void TEditLogic::SetBaseValue(uint16_t DataValue)
{
    QString text;
    if (OnCalcBaseValue) OnCalcBaseValue(DataValue, text);
    else text = QString::number(DataValue);
    SetViewText(text);
    SetColor(quillon::clWindow);
    if (OnAfterReadFromECU) OnAfterReadFromECU(DataValue);
}

std::optional<QString> TEditLogic::CaptionLabelText(const TVykComPort &Port, int32_t Translation)
{
    if (!ValidTranslation(Translation)) return std::nullopt;
    // Translation numbers are 1-based: Translation 3 starts at byte 2 * RecordSize of the port's
    // translation data.
    const auto rec = std::span<const uint8_t>(Port.TranslationData).subspan(size_t(Translation - 1) * tr::RecordSize, tr::RecordSize);
    // An inactive record is named by its number only, e.g. "Analog 3 is".
    if (rec[tr::OffActive] != 1) return QStringLiteral("Analog %1 is").arg(Translation);
    const uint8_t length = rec[tr::OffName];
    // The first name byte is a length; 32 or more is taken as unset.
    if (length >= 32) return QStringLiteral("Not Set");
    if (length == 0) return QStringLiteral("Name Not Set");
    // The name plus " is" is cut to 28 characters.
    return (quillon::ReadShortString(rec, tr::OffName, tr::NameCapacity) + QStringLiteral(" is")).left(28);
}

void TEditLogic::RefreshCaptionLabel()
{
    if (!HasCaptionLabel() || !ECU_ComPort()) return;
    if (const std::optional<QString> text = CaptionLabelText(*ECU_ComPort(), Translation())) SetCaptionLabelText(*text);
}

bool TEditLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    // A re-entrant KeyDown arriving while one is still running is swallowed.
    if (FBussy) return false;
    TBusyScope busy(FBussy);
    TVykComPort *port = ECU_ComPort();
    if (Key == kKeyEnter && !ViewReadOnly()) {
        std::optional<QString> clamped;
        // A text that is not a number is not written; the key is done with.
        if (!ClampEnteredText(ViewText(), MinValue(), MaxValue(), clamped)) return true;
        if (clamped) SetViewText(*clamped);
        if (OnBeforeWritetoECU) OnBeforeWritetoECU(true);
        // With no port, Enter only marks the text as accepted; with a port, red shows that the
        // write failed.
        if (!port) SetColor(quillon::clWhite);
        else SetColor(WriteToECU() ? quillon::clWhite : quillon::clRed);
    } else if (Key > 31 && port && !ViewReadOnly() && port->UnitAttached()) {
        // Any key code above 31 while a unit is attached marks the text unsent until Enter writes
        // it.
        SetColor(quillon::clRed);
    }
    if (BaseHandling) BaseHandling();
    return true;
}

bool NumericEditChar(QChar Char)
{
    // 8 is backspace.
    const char16_t c = Char.unicode();
    return c == 8 || c == u'-' || c == u'.' || Char == quillon::DefaultFormatSettings().DecimalSeparator ||
           (c >= u'0' && c <= u'9');
}

QString EmptyNumericText(int32_t MinValue) { return quillon::FormatFloat(QStringLiteral("####0"), MinValue); }

std::optional<QString> ClampedNumericText(const QString &Text, int32_t MinValue, int32_t MaxValue)
{
    // A lone "-" or a "-" further in is left for the user to finish.
    const bool complete = (Text.startsWith(u'-') && Text.size() > 1) || !Text.contains(u'-');
    // Both bounds at 0 mean no range, so nothing is clamped.
    if (!complete || (MinValue == 0 && MaxValue == 0)) return std::nullopt;
    const std::optional<double> value = TextToNumber(Text);
    if (!value) return std::nullopt;
    // Example with bounds 0 and 100: "150" becomes "100", while "50" returns nothing and stays as
    // typed.
    const double clamped = ClampBothBounds(*value, MinValue, MaxValue);
    if (clamped == *value) return std::nullopt;
    return quillon::FormatFloat(QStringLiteral("######0"), clamped);
}

bool ClampEnteredText(const QString &Text, int32_t MinValue, int32_t MaxValue, std::optional<QString> &Clamped)
{
    // Cleared first, so a caller never sees the clamp of a previous call.
    Clamped.reset();
    // With no range the text passes even when it is not a number; WriteToECU's conversion reports
    // it later.
    if (MinValue == 0 && MaxValue == 0) return true;
    const std::optional<double> value = TextToNumber(Text);
    if (!value) {
        ReportConversionError(Text);
        return false;
    }
    const double clamped = ClampBothBounds(*value, MinValue, MaxValue);
    if (clamped != *value) Clamped = quillon::FormatFloat(QStringLiteral("#####0"), clamped);
    return true;
}

bool TEditLogic::KeyPress(QChar Char)
{
    const bool pass = !NumericOnly() || NumericEditChar(Char);
    // Every typed character turns the colour red when there is a port, whether it is dropped or
    // not.
    if (ECU_ComPort()) SetColor(quillon::clRed);
    return pass;
}

void TEditLogic::TextChanged()
{
    // FInTextChanged stops the recursion caused by SetViewText below, which reports a further text
    // change.
    if (!NumericOnly() || FInTextChanged) return;
    TBusyScope inside(FInTextChanged);
    // An emptied edit shows MinValue, selected so that the next typed character replaces it.
    if (ViewText().isEmpty()) {
        SetViewText(EmptyNumericText(MinValue()));
        SelectViewText();
    }
    if (const std::optional<QString> clamped = ClampedNumericText(ViewText(), MinValue(), MaxValue()))
        SetViewText(*clamped);
}

} // namespace quillon::bound
