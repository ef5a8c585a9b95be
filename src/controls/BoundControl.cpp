/*
 * Implements the pieces that bound controls share: raw and shown conversions by translation mode,
 * the clamps, error reporting through the dialog service, key mapping, and the event and direct
 * paths to the link. TNumberControl turns a typed value into a raw word by checking it against
 * RawRange, either directly or through the shown values of the range's ends. It reports a refusal
 * instead of writing. TBoundControl sets aside the colour it was asked for while the unsent check
 * holds, so red marks unsent work. HeldMessage and ReadBypassingImage change shared state for one
 * call and restore it on every exit.
 */
#include "BoundControl.h"

#include <algorithm>
#include <exception>

#include <QKeyEvent>

#include "BoundColour.h"
#include "VykComPort.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

QString MemoryKind(TECU_MemoryType Type)
{
    switch (Type) {
    case mtOnboard8: return QStringLiteral("ON8");
    case mtOffboard8: return QStringLiteral("OFF8");
    case mtOnboard16: return QStringLiteral("ON16");
    case mtOffboard16: return QStringLiteral("OFF16");
    }
    return QStringLiteral("ON8");
}

double RawToShown(const TVykComPort &Port, int Mode, int Translation, uint16_t Raw)
{
    switch (Mode) {
    // The translation number is 1-based and the link's record index is 0-based; a number outside
    // 1..16 leaves the value raw.
    case 1: return ValidTranslation(Translation) ? Port.TranslateToAnalogue(0, Translation - 1, Raw) : double(Raw);
    case 2: return Port.Convert_To_AFR(Raw);
    case 3: return Port.Convert_To_Temperature(Raw);
    case 4: return Port.Convert_To_Pressure(Raw);
    case 5: return Port.Convert_To_TPS(Raw);
    case 6: return Port.Convert_To_MS(Raw);
    case 7: return Port.Convert_To_TimerMS(Raw);
    default: return double(Raw);
    }
}

uint16_t ShownToRaw(const TVykComPort &Port, int Mode, int Translation, double Value)
{
    switch (Mode) {
    case 1: return ValidTranslation(Translation) ? Port.TranslateToDigital(0, Translation - 1, Value) : TruncToWord(Value);
    case 2: return Port.Convert_From_AFR(Value);
    case 3: return Port.Convert_From_Temperature(Value);
    case 4: return Port.Convert_From_Pressure(Value);
    case 5: return Port.Convert_From_TPS(Value);
    case 6: return Port.Convert_From_MS(Value);
    case 7: return Port.Convert_From_TimerMS(Value);
    default: return TruncToWord(Value);
    }
}

namespace {
// One kPa in the user's pressure unit.
double UnitPerKpa(const TVykComPort &Port) { return Port.Convert_To_Pressure(202) - Port.Convert_To_Pressure(200); }
} // namespace

// Two raw steps make one kPa, so half of UnitPerKpa is the shown size of one raw step, and the
// decimals come from that size.
int PressureDecimals(const TVykComPort &Port) { return UnitDecimals(0.5 * UnitPerKpa(Port)); }

QString PressureText(const TVykComPort &Port, uint16_t Raw)
{
    return TruncatingShownText(Port.Convert_To_Pressure(Raw), PressureDecimals(Port), Raw,
                               [&Port](double Shown) { return PressureRaw(Port, Shown); });
}

// The shown value is divided by one kPa's worth, doubled to half-kPa steps and offset by raw 200.
// With a kPa unit (UnitPerKpa 1), 10 gives 20 + 200 = 220. The int64 result can lie outside the
// word.
int64_t PressureRaw(const TVykComPort &Port, double Shown) { return TruncEntered(2 * Shown / UnitPerKpa(Port)) + 200; }

double ClampBothBounds(double Value, int MinValue, int MaxValue)
{
    // Both bounds at 0 means no limits. Otherwise the upper bound is applied last, so with Min 5
    // and Max 0 a value of 3 becomes 5 and then 0.
    if (MinValue == 0 && MaxValue == 0) return Value;
    if (Value < MinValue) Value = MinValue;
    if (Value > MaxValue) Value = MaxValue;
    return Value;
}

double ClampNonZeroBounds(double Value, int MinValue, int MaxValue)
{
    // Each zero bound is skipped on its own: with Min 0 and Max 50, -3 stays -3 and 70 becomes 50.
    if (MinValue != 0 && Value < MinValue) Value = MinValue;
    if (MaxValue != 0 && Value > MaxValue) Value = MaxValue;
    return Value;
}

std::optional<double> TextToNumber(const QString &Text) { return quillon::StrToFloat(Text); }

QString ConversionErrorText(const QString &Text)
{
    return QStringLiteral("'%1' is not a valid number").arg(Text);
}

void ReportConversionError(const QString &Text) { quillon::Dialogs().Error(ConversionErrorText(Text)); }

bool RunReportingErrors(const std::function<void()> &Work)
{
    // Only std::exception is caught and reported; anything else still propagates to the caller.
    try {
        Work();
        return true;
    } catch (const std::exception &e) {
        quillon::Dialogs().Error(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

namespace {

// Keeps the first message a check would show instead of showing it.
class THeldMessages final : public quillon::TDialogService
{
public:
    quillon::TMsgResult Message(const QString &Text, quillon::TMsgKind, quillon::TMsgButtons) override
    {
        // Keeps only the first text. Every message gets Cancel as its answer, so a check that asks
        // a question takes its cancel path.
        if (!First) First = Text;
        return quillon::TMsgResult::Cancel;
    }
    std::optional<QString> OpenFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> SaveFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> InputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> First;
};

} // namespace

std::optional<QString> HeldMessage(const std::function<void()> &Check)
{
    THeldMessages held;
    quillon::TDialogService &was = quillon::Dialogs();
    // The global service is swapped for the call and put back on both the normal and the throwing
    // exit, so a throwing check cannot leave later messages held.
    quillon::SetDialogs(&held);
    try {
        Check();
    } catch (...) {
        quillon::SetDialogs(&was);
        throw;
    }
    quillon::SetDialogs(&was);
    return held.First;
}

QString OutsideRangeTip(const QString &RangeMessage)
{
    // Built once: the first four words of a range message with empty bounds, plus a space, are the
    // text that comes before the bounds.
    static const QString prefix = RangeErrorText(QString(), QString()).section(QLatin1Char(' '), 0, 3) + QLatin1Char(' ');
    // The message may name its setting before the range.
    const qsizetype at = RangeMessage.indexOf(prefix);
    if (at < 0) {
        // A value off the list the setting takes: "68 is not a value this setting
        // takes: the nearest are 67 and 69".
        static const QString offList = QStringLiteral(" is not a value this setting takes: ");
        const qsizetype off = RangeMessage.indexOf(offList);
        if (off < 0) return {};
        return QStringLiteral("Not a value this setting takes (%1): the ECU image holds this value")
            .arg(RangeMessage.mid(off + offList.size()));
    }
    // The text after the prefix is the range itself, for example "0 to 720.0" from "Enter a value
    // from 0 to 720.0".
    return QStringLiteral("Outside its range (%1): the ECU image holds this value").arg(RangeMessage.mid(at + prefix.size()));
}

uint16_t TruncToWord(double Value) { return kWordRange.ClampRaw(Value); }

int KeyCode(const QKeyEvent &Event)
{
    const int key = Event.key();
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return: case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: break;
    }
    // Function keys count on from F1: F1 gives 112 and F12 gives 123.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    // Letters and digits are their own codes. Other characters have codes of their own
    // on the keyboard, never those of the navigation and function keys ("!" is not Page
    // Up, "(" not Down, "{" not F12): they count as keys above the control range.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    // Any other key that reaches a control counts as a key above the control range.
    return key > 0 && key < 0x20 ? key : 255;
}

QChar KeyChar(const QKeyEvent &Event)
{
    // Checked before the text, because Backspace's text is a control character that the filter
    // below would drop.
    if (Event.key() == Qt::Key_Backspace) return QChar(8);
    const QString text = Event.text();
    if (text.isEmpty()) return {};
    const QChar c = text.at(0);
    // Control characters other than backspace (Enter, Tab, Escape) type nothing.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
    return c;
}

void ReadBypassingImage(TVykComPort &Port, const std::function<void()> &Read)
{
    // The earlier value is restored rather than set to true, so nested calls come back as they
    // were, also when Read throws.
    const bool held = Port.AlreadyReadFromECU;
    Port.AlreadyReadFromECU = false;
    try {
        Read();
    } catch (...) {
        Port.AlreadyReadFromECU = held;
        throw;
    }
    Port.AlreadyReadFromECU = held;
}

QString TNumberControl::ShownTextOf(uint16_t Raw) const
{
    // A screen conversion takes precedence over the translation mode; if it throws a
    // std::exception, the raw number is shown instead.
    if (OnCalcBaseValue) {
        QString text;
        try {
            OnCalcBaseValue(Raw, text);
        } catch (const std::exception &) {
            return QString::number(Raw);
        }
        return text;
    }
    if (!ECU_ComPort()) return QString::number(Raw);
    return quillon::FloatToStr(RawToShown(*ECU_ComPort(), TranslationMode(), Translation(), Raw));
}

TValueRange TNumberControl::RawRange() const
{
    // An explicitly set range wins. In direct mode the memory kind's width decides, and any other
    // control gets a full word.
    if (FRawRange) return *FRawRange;
    if (DirectMode())
        return ECU_MemType() == mtOnboard16 || ECU_MemType() == mtOffboard16 ? kWordRange : kByteRange;
    return kWordRange;
}

std::optional<uint16_t> TNumberControl::TypedToRaw(double Value, int Mode)
{
    const TValueRange range = RawRange();
    TVykComPort *port = ECU_ComPort();
    // Mode 1 counts as converted only with a valid translation. Mode 0, modes above 7, and any
    // mode without a link go the unconverted way.
    const bool converted = port && ((Mode == 1 && ValidTranslation(Translation())) || (Mode >= 2 && Mode <= 7));
    // Unconverted, the control's own limits (in the units typed) come first.
    if (!converted) return TypedRaw(Value, OwnRange(range));
    // The conversion's own arithmetic would wrap, so the typed value is held to the
    // range as it is shown: the shown values of the raw range's ends.
    const double a = RawToShown(*port, Mode, Translation(), uint16_t(range.Min));
    const double b = RawToShown(*port, Mode, Translation(), uint16_t(range.Max));
    // The conversion may run downward, so the ends are ordered: if raw 0 shows as 120 and the raw
    // maximum as -40, the accepted range is -40 to 120.
    const double low = std::min(a, b), high = std::max(a, b);
    // Written as a negation so that a NaN, which fails both comparisons, is refused too.
    if (!(Value >= low && Value <= high)) {
        // The ends to the control's decimals, or to those of one raw step at each end.
        const auto step = [&](double RawEnd, double Toward) {
            return std::abs(RawToShown(*port, Mode, Translation(), uint16_t(RawEnd + Toward)) -
                            RawToShown(*port, Mode, Translation(), uint16_t(RawEnd)));
        };
        const std::optional<int> own = OwnDecimals();
        // Step decimals are taken only when the range spans more than one value; each end measures
        // the shown gap to its inward neighbour.
        const int decimals = own ? *own
                                 : std::max(range.Max > range.Min ? StepDecimals(step(range.Min, 1)) : 0,
                                            range.Max > range.Min ? StepDecimals(step(range.Max, -1)) : 0);
        quillon::Dialogs().Error(RangeErrorText(low, high, decimals, !own));
        return std::nullopt;
    }
    // Clamped after converting back, so rounding in ShownToRaw cannot carry an accepted value past
    // the raw ends.
    return uint16_t(range.Clamp(ShownToRaw(*port, Mode, Translation(), Value)));
}

std::optional<uint16_t> TNumberControl::ConvertedInRange(uint16_t Raw)
{
    const TValueRange range = RawRange();
    if (range.Contains(Raw)) return Raw;
    auto shown = [this](double RawEnd) {
        QString text = quillon::FloatToStr(RawEnd);
        // The ends go through the screen's own conversion when there is one, so the message uses
        // the units that are typed.
        if (OnCalcBaseValue) OnCalcBaseValue(uint16_t(RawEnd), text);
        return text.trimmed();
    };
    QString low = shown(range.Min), high = shown(range.Max);
    const std::optional<double> l = quillon::StrToFloat(low), h = quillon::StrToFloat(high);
    // Swapped only when both ends read as numbers and run downward; otherwise they stay in raw
    // order.
    if (l && h && *l > *h) std::swap(low, high);
    quillon::Dialogs().Error(RangeErrorText(low, high));
    return std::nullopt;
}

std::optional<uint16_t> TNumberControl::ConvertTyped(const QString &Text)
{
    // A screen conversion that cannot read the text throws: a conversion error, and
    // nothing is written; one that finds it outside its range says so.
    uint16_t raw = 0;
    try {
        OnCalcValueBase(raw, Text);
    } catch (const ERangeError &e) {
        quillon::Dialogs().Error(QString::fromStdString(e.what()));
        return std::nullopt;
    } catch (const std::exception &) {
        ReportConversionError(Text);
        return std::nullopt;
    }
    return ConvertedInRange(raw);
}

void TBoundControl::SetColor(quillon::TColor Value)
{
    // Any earlier stash is dropped, because a new request replaces whatever colour red was
    // standing in for.
    FInStepColour.reset();
    // Red and the outside-record colour pass through as asked. Any other colour is stashed and red
    // is painted while the unsent check holds.
    if (Value != quillon::clRed && Value != clOutsideRecord && ShowsUnsent()) {
        FInStepColour = Value;
        Value = quillon::clRed;
    }
    if (FColor == Value) return;
    FColor = Value;
    ColorChanged();
}

void TBoundControl::RefreshUnsentMark()
{
    if (FInStepColour && !ShowsUnsent()) {
        // Taken out before SetColor resets the stash it came from.
        const quillon::TColor back = *FInStepColour;
        SetColor(back);
    } else if (!FInStepColour && FColor != quillon::clRed && FColor != clOutsideRecord && ShowsUnsent()) {
        SetColor(FColor);
    }
}

bool TBoundControl::EventWrite(const TOnWriteToECU &Write, uint16_t Value, quillon::TColor Success)
{
    Write(Value);
    if (FECU_ComPort->WriteError) {
        // A value the ECU lacks shows red until the ECU holds it (it goes when the ECU
        // answers again); any other failure stays red.
        SetColor(ShowsUnsent() ? Success : quillon::clRed);
        return false;
    }
    SetColor(Success);
    return true;
}

bool TBoundControl::EventRead(const TOnReadFromECU &Read, uint16_t &Value)
{
    Read(Value);
    // Only a failure changes the colour here; after a good read the caller decides what to show.
    if (FECU_ComPort->ReadError) {
        SetColor(quillon::clRed);
        return false;
    }
    return true;
}

bool TBoundControl::DirectRead(uint32_t Location, uint32_t Tries, const QString &Kind, uint32_t &Value) const
{
    return FECU_ComPort && FECU_ComPort->ReadMem(Location, Tries, Kind, Value);
}

bool TBoundControl::DirectWrite(uint32_t Location, uint32_t Tries, const QString &Kind, uint32_t Value) const
{
    uint32_t data = Value;
    return FECU_ComPort && FECU_ComPort->WriteMem(Location, Tries, Kind, data);
}

} // namespace quillon::bound
