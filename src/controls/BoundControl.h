#pragma once
// What every ECU-bound control shares: the memory-type choice of direct mode, the
// event shapes, the link reference and layout properties, the colour state, the
// conversions by translation mode, the clamps, the busy flag and the conversion
// error. The edits, combos, check boxes and radio groups here and the map grid and
// translation-table controls build on these pieces.
//
// A bound control reaches the ECU in one of two ways:
// - event mode: the screen binds OnReadFromECU/OnWritetoECU to one of the link's
//   named accessors; the control calls the event with a raw 16-bit value and then
//   reads the link's ReadError/WriteError flag;
// - direct mode: no event, but ECU_MemLocation is not 0: the control calls the link's
//   ReadMem/WriteMem itself for that location and the access kind of ECU_MemType.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "ValueRange.h"
#include "platform/TColor.h"

class TVykComPort;
class QKeyEvent;

// The access kind a control uses in direct mode (one byte, same values everywhere).
enum TECU_MemoryType : uint8_t { mtOnboard8 = 0, mtOffboard8 = 1, mtOnboard16 = 2, mtOffboard16 = 3 };

// Event shapes shared by the single-value controls.
using TOnReadFromECU = std::function<void(uint16_t &DataValue)>;
using TOnWriteToECU = std::function<void(uint16_t DataValue)>;
// The screen's conversions: raw value to shown text, and typed text to raw value.
using TCalcBaseValue = std::function<void(uint16_t Basevalue, QString &CalcValue)>;
using TCalcValueBase = std::function<void(uint16_t &Basevalue, const QString &CalcValue)>;
using TInitialiseObject = std::function<void()>;

namespace quillon::bound {

// "ON8", "OFF8", "ON16" or "OFF16".
QString MemoryKind(TECU_MemoryType Type);

// ---------------------------------------------------------------- translation modes
// Mode 0 raw, 1 sensor translation `Translation` (1-based, 1 to 16; outside that the
// value is taken as raw), 2 air/fuel, 3 temperature, 4 pressure, 5 throttle, 6 ms,
// 7 timer ms. A mode outside 0..7 converts as mode 0.
constexpr int kTranslationModes = 8;
double RawToShown(const TVykComPort &Port, int Mode, int Translation, uint16_t Raw);
// The shown value back to raw; mode 0 truncates toward zero and keeps the low 16 bits.
uint16_t ShownToRaw(const TVykComPort &Port, int Mode, int Translation, double Value);
// A pressure setting (raw: half kPa steps from -100 kPa) in the user's unit, for
// controls that show it as text: PressureDecimals places (every half kPa apart),
// rounded so that the text entered again gives the same raw value; and a shown
// pressure as raw, half kPa steps truncated toward zero as the text reads (outside
// the word where the pressure is: the caller refuses or holds it).
int PressureDecimals(const TVykComPort &Port);
QString PressureText(const TVykComPort &Port, uint16_t Raw);
int64_t PressureRaw(const TVykComPort &Port, double Shown);
// A translation number that names one of the link's 16 sensor translation records.
constexpr bool ValidTranslation(int Translation) { return Translation >= 1 && Translation <= 16; }

// ---------------------------------------------------------------- clamps
// Edits: as soon as either bound is non-zero both apply, the lower one first.
double ClampBothBounds(double Value, int MinValue, int MaxValue);
// Spin edits: only a non-zero bound applies, the lower one first.
double ClampNonZeroBounds(double Value, int MinValue, int MaxValue);

// ---------------------------------------------------------------- numbers
// Typed text as a number (the current decimal separator); nothing for text that is
// not a number.
std::optional<double> TextToNumber(const QString &Text);
// The message a control shows when its text cannot be read as a number; the write
// does not happen.
QString ConversionErrorText(const QString &Text);
void ReportConversionError(const QString &Text);
// Runs Work; an error raised inside reaches the user as a message box with its text
// (key handlers and transfers must not let it escape). False after an error.
bool RunReportingErrors(const std::function<void()> &Work);
// Runs Check with the messages it would show held back: the first one, or nothing.
std::optional<QString> HeldMessage(const std::function<void()> &Check);
// The tooltip of a control or cell showing a value outside its range, from the
// message typing it would get ("Enter a value from 0 to 720.0", after the setting's
// name or not): "Outside its range (0 to 720.0): the ECU image holds this value"; of
// a value off the list its setting takes, "Not a value this setting takes (the
// nearest are 67 and 69): ...". Empty for any other message.
QString OutsideRangeTip(const QString &RangeMessage);
// Trunc toward zero, held to a word (0 to 65535): a computed value never wraps.
uint16_t TruncToWord(double Value);

// ---------------------------------------------------------------- key codes
// Key codes as the key handlers compare them: Enter 13, Backspace 8, Tab 9, Escape
// 27, Space 32, letters and digits their upper-case character code, navigation and
// function keys above 31 (Page Up 33 ... Down 40, F1 112), any other character 255,
// modifier keys below 32 (Shift 16, Control 17, Alt 18).
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
int KeyCode(const QKeyEvent &Event);
// The character a key press types, or a null QChar for keys that type none (Enter,
// Tab and Escape type none here; Backspace types char 8).
QChar KeyChar(const QKeyEvent &Event);

// ---------------------------------------------------------------- busy flag
// Sets a busy flag for the length of one key press or spin step and clears it on
// every way out, so a failed step never leaves the control deaf to keys.
class TBusyScope
{
public:
    explicit TBusyScope(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~TBusyScope() { FFlag = false; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool &FFlag;
};

// Runs Read with the link's AlreadyReadFromECU flag cleared, so that the accessor asks
// the ECU instead of serving the memory image, and puts the flag back afterwards.
void ReadBypassingImage(TVykComPort &Port, const std::function<void()> &Read);

// ---------------------------------------------------------------- the shared base
// The link reference, the layout-only properties and the colour state of a bound
// control. The colour is the control's outward state; the widget paints it.
class TBoundControl
{
public:
    virtual ~TBoundControl() = default;

    TVykComPort *ECU_ComPort() const { return FECU_ComPort; }
    void SetECU_ComPort(TVykComPort *Value) { FECU_ComPort = Value; }
    uint16_t ECU_MemLocation() const { return FECU_MemLocation; }
    void SetECU_MemLocation(uint16_t Value) { FECU_MemLocation = Value; }
    uint16_t ECU_MemOffset() const { return FECU_MemOffset; }
    void SetECU_MemOffset(uint16_t Value) { FECU_MemOffset = Value; }
    TECU_MemoryType ECU_MemType() const { return FECU_MemType; }
    void SetECU_MemType(TECU_MemoryType Value) { FECU_MemType = Value; }
    // Kept with the screen layouts; no behaviour.
    uint16_t FeatureVersion() const { return FFeatureVersion; }
    void SetFeatureVersion(uint16_t Value) { FFeatureVersion = Value; }
    // The row and field of a table operation (the translation text edit's); the other
    // controls only keep them with the layouts.
    QString ECU_RecordType() const { return FECU_RecordType; }
    void SetECU_RecordType(const QString &Value) { FECU_RecordType = Value; }
    QString ECU_FieldName() const { return FECU_FieldName; }
    void SetECU_FieldName(const QString &Value) { FECU_FieldName = Value; }
    int32_t ECU_FieldIndex() const { return FECU_FieldIndex; }
    void SetECU_FieldIndex(int32_t Value) { FECU_FieldIndex = Value; }
    int32_t ECU_RowIndex() const { return FECU_RowIndex; }
    void SetECU_RowIndex(int32_t Value) { FECU_RowIndex = Value; }

    quillon::TColor Color() const { return FColor; }
    // A colour that says the value is the ECU's shows red instead while the control's
    // value is in the link's ledger of unsent work (UnsentCheck).
    void SetColor(quillon::TColor Value);
    // Whether the value the control shows is one the ECU does not hold yet (set when
    // it is bound by name); unset: never.
    void SetUnsentCheck(std::function<bool()> Check) { FUnsentCheck = std::move(Check); }
    bool ShowsUnsent() const { return FUnsentCheck && FUnsentCheck(); }
    // The ledger changed: red while the value is in it, and the colour it had before
    // once it left it.
    void RefreshUnsentMark();

protected:
    explicit TBoundControl(quillon::TColor InitialColor) : FColor(InitialColor) {}
    // The widget paints the new colour.
    virtual void ColorChanged() {}
    // Event mode: Write gets the value, then the link's WriteError decides: red and
    // False, or the Success colour and True. Needs the link.
    bool EventWrite(const TOnWriteToECU &Write, uint16_t Value, quillon::TColor Success);
    // Event mode: Read fills Value; the link's ReadError turns the control red and
    // gives False. Needs the link.
    bool EventRead(const TOnReadFromECU &Read, uint16_t &Value);
    // Direct mode is on: no event of that direction and a non-zero location.
    bool DirectMode() const { return FECU_MemLocation != 0; }
    bool DirectRead(uint32_t Location, uint32_t Tries, const QString &Kind, uint32_t &Value) const;
    bool DirectWrite(uint32_t Location, uint32_t Tries, const QString &Kind, uint32_t Value) const;

private:
    TVykComPort *FECU_ComPort = nullptr;
    uint16_t FECU_MemLocation = 0;
    uint16_t FECU_MemOffset = 0;
    TECU_MemoryType FECU_MemType = mtOnboard8;
    uint16_t FFeatureVersion = 1;
    QString FECU_RecordType;
    QString FECU_FieldName;
    int32_t FECU_FieldIndex = 0;
    int32_t FECU_RowIndex = 0;
    quillon::TColor FColor;
    std::function<bool()> FUnsentCheck;
    // The colour asked for while red stood for the ledger (nothing: red was asked).
    std::optional<quillon::TColor> FInStepColour;
};

// What the bound edit and the bound spin edit share: the clamps, the character rule's
// switch, the conversion by translation mode or by the screen's events, and the
// single-value events.
class TNumberControl : public TBoundControl
{
public:
    TCalcBaseValue OnCalcBaseValue;
    TCalcValueBase OnCalcValueBase;
    TOnWriteToECU OnWritetoECU;
    TOnReadFromECU OnReadFromECU;

    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }
    bool NumericOnly() const { return FNumericOnly; }
    void SetNumericOnly(bool Value) { FNumericOnly = Value; }
    // 1-based sensor translation record of mode 1 (and of the edit's caption label).
    int32_t Translation() const { return FTranslation; }
    void SetTranslation(int32_t Value) { FTranslation = Value; }
    int32_t TranslationMode() const { return FTranslationMode; }
    void SetTranslationMode(int32_t Value) { FTranslationMode = Value; }
    // The raw range of what the control writes: its accessor kind's, set when it is
    // bound by name (BindAccessor); in direct mode its memory kind's; a word otherwise.
    TValueRange RawRange() const;
    void SetRawRange(const TValueRange &Value) { FRawRange = Value; }
    // The accessor's record takes the blank 0 too (a fresh image's value): a 0 read is
    // no value outside the range, though it cannot be typed.
    bool TakesBlank() const { return FTakesBlank; }
    void SetTakesBlank(bool Value) { FTakesBlank = Value; }
    // The text the control shows for a raw value (its screen conversion, else its
    // translation mode's); the raw value itself without a link.
    QString ShownTextOf(uint16_t Raw) const;

protected:
    TNumberControl() : TBoundControl(quillon::clWindow) {}
    // A typed value in the control's shown units (conversion Mode) as the raw word.
    // Outside the range (MinValue..MaxValue where set, else RawRange; RawRange shown
    // through the conversion for a converted value) the range's message
    // goes to the dialog service and the result is empty: nothing is to be written.
    std::optional<uint16_t> TypedToRaw(double Value, int Mode);
    // The control's own limits over Raw, in the units typed: both bounds when either is
    // set (the edit's rule), otherwise Raw.
    virtual TValueRange OwnRange(const TValueRange &Raw) const { return LimitsOr(MinValue(), MaxValue(), Raw); }
    // The decimals the control shows its values with, where it has a setting of its
    // own; nothing: as many as the conversion's step between raw values needs.
    virtual std::optional<int> OwnDecimals() const { return std::nullopt; }
    // The raw word a screen conversion made of typed text, refused the same way when it
    // lies outside RawRange (the message shows the range through OnCalcBaseValue).
    std::optional<uint16_t> ConvertedInRange(uint16_t Raw);
    // Runs a screen conversion of typed text: the raw word, or empty after a range
    // message (ERangeError) or a conversion error.
    std::optional<uint16_t> ConvertTyped(const QString &Text);

private:
    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    bool FNumericOnly = false;
    int32_t FTranslation = -1;
    int32_t FTranslationMode = 0;
    std::optional<TValueRange> FRawRange;
    bool FTakesBlank = false;
};

} // namespace quillon::bound
