#pragma once
// The decisions of the aux outputs screen, apart from its widgets: the mode tables
// and the mode list each output offers per model and firmware, the threshold value
// lists, the frequency lists, what showing a mode does to an output's page
// (captions, lists, page, enabled groups, the PWM table's headings), the unit
// conversions of the idle and throttle edits and the PWM cells, the reminder notes'
// bytes, and which tabs and panels a model shows.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ScreenRows.h"
#include "ScreenView.h"
#include "link/accessors/AccessorTable.h"

namespace quillon::config {

// ---------------------------------------------------------------- modes

struct TAuxMode
{
    const char *Text;
    int Value;
};
// The 25 modes of outputs 1 to 4 (value = row).
std::span<const TAuxMode> AuxOutputModes();
// Outputs 5 to 8 below model 100 (12 rows, the last never offered).
std::span<const TAuxMode> AuxInjectorModes();
// Outputs 5 to 8 from model 100 (23 rows: no tacho, no transbrake).
std::span<const TAuxMode> AuxExtendedModes();

// The mode list of output 1 to 16 for the link's model and firmware version.
quillon::screens::TItems AuxModeItems(int Output, uint16_t Model, uint16_t Version);

// Output modes with a meaning of their own on the option pages.
inline constexpr int IdleControlMode = 12;

// ---------------------------------------------------------------- value lists

// Entry i is the text of raw byte i; entry 0 is "Off".
QStringList RpmValueList();                    // 256 entries, 50 rpm a count
QStringList LoadValueList(int PressConversion); // 256, 2 x raw - 100 kPa in the unit
QStringList TempValueList(int TempConversion);  // 256, raw - 20 degrees C in the unit
QStringList TpsValueList();                     // 101, raw %

// The channel frequency combos: 96 rows from 15 Hertz (divisor 255) to 260 Hertz (15).
quillon::screens::TItems ChannelFrequencyItems();
// The base PWM frequency combo (row number stored): 256 rows.
QStringList BasePwmFrequencyList();

// ---------------------------------------------------------------- showing a mode

// The unit words of the captions and PWM titles.
QString PressureWord(int PressConversion); // "KPA", "PSI", "BAR", "InHg"
QString SpeedWord(int SpeedConversion);    // "KPH", "MPH", ""

// Which value list a group of four threshold combos is given.
enum class TThresholdList : uint8_t { Keep, OffOnly, Rpm, Load, Tps, Temp };

// What showing a mode does to an output's option page. A mode without an entry
// (19, above 24) changes only the heading.
struct TAuxModeView
{
    bool Changes = false;          // false: only the heading
    std::optional<int> Page;       // option page: 0 conditions, 1 PWM, 2 idle, 3 empty
    std::optional<QStringList> CaptionsA, CaptionsB; // four each
    TThresholdList ListA = TThresholdList::Keep, ListB = TThresholdList::Keep;
    std::optional<bool> EnabledA, EnabledB;
    bool Pwm = false;              // the PWM table is set up for the mode
    bool Idle = false;             // the PWM grid off, the idle edits writable
};
TAuxModeView AuxModeView(int Mode, int PressConversion);

// The PWM table of a PWM mode: its column count (heading column included), the
// title of the heading row, and the headings of the data columns.
struct TPwmLayout
{
    int Columns = 27;
    QString Title;
    QStringList Headings;
};
bool IsPwmMode(int Mode);
TPwmLayout PwmLayout(int Mode, int PressConversion, int SpeedConversion);

// A PWM cell: in closed-loop idle control the duty is shown signed about 128.
double PwmShown(uint16_t Raw, int Mode);
int64_t PwmRaw(double Shown, int Mode);

// ---------------------------------------------------------------- conversions

// Idle vacuum: raw / 2 - 100 kPa (half kPa steps), shown in the pressure unit with
// IdleVacDecimals places, so that every raw value shows apart and its text, entered
// again, gives the same raw value.
int IdleVacDecimals(int PressConversion);
QString IdleVacShown(uint16_t Raw, int PressConversion);
// A value in the pressure unit as raw: half kPa steps truncated toward zero, + 200,
// held to 0..1023 (no pressure below a vacuum wraps to full boost).
uint16_t IdleVacRaw(double Shown, int PressConversion);
// The same for a typed value, refused outside 0..1023 (ERangeError with the range in
// the unit).
uint16_t IdleVacTypedRaw(double Shown, int PressConversion);
inline constexpr uint16_t IdleVacRawMax = 1023;

// Throttle idle gain: (255 - raw) / 100, typed 0 to 2.55.
QString IdleGainShown(uint16_t Raw);
// Throws bound::ERangeError for a gain outside 0..2.55.
uint16_t IdleGainRaw(double Gain);
inline constexpr double IdleGainMax = 2.55;
// Bias positions: the raw byte with two decimals; typed Round(x), 0 to 255.
QString BiasShown(uint16_t Raw);
uint16_t BiasRaw(double Shown);

// ---------------------------------------------------------------- reminder notes

inline constexpr int AuxNoteCount = 16;
inline constexpr int AuxNoteSize = 65;     // a length byte and 64 characters
inline constexpr int AuxNoteMaxChars = 64;
inline constexpr int AuxNoteEditChars = 63; // what the edits accept
// Note n (1 to 16) of the notes area; a length byte above 64 reads as 64.
QString ReadAuxNote(std::span<const uint8_t> Notes, int Output);
// Stores at most 64 single-byte characters of Text as note n.
void WriteAuxNote(std::span<uint8_t> Notes, int Output, const QString &Text);

// ---------------------------------------------------------------- what a model shows

// The parameter bytes the model rules read.
inline constexpr uint32_t StagedModeLocation = accessors::RowOf(accessors::row_StagedMode).Location;
inline constexpr uint32_t CylinderOutputLocation = accessors::RowOf(accessors::row_IgnOuput5cyl).Location; // ignition output of cylinders 5 to 8

struct TAuxUnit
{
    uint16_t UnitType = 0;  // the model the screen is initialised for
    uint16_t Model = 0;     // the link's model now
    uint16_t Version = 0;   // the link's firmware version
    uint8_t Staged = 0;     // staged injection byte
    std::array<uint8_t, 4> CylinderOutputs{}; // ignition outputs of cylinders 5 to 8
};
TAuxUnit AuxUnitOf(const quillon::screens::TUnitInfo &Unit);

// Object names the view rules act on.
QString AuxTabName(int Output);         // the output's tab sheet
QString StepperPanelName(int Output);   // outputs 1 to 8
inline constexpr const char *ThrottleTabName = "TabSheet44";
inline constexpr const char *BasePwmPanelName = "PWMPanel";

// The set-up for a model (the data module's ECU change): tabs, panels, frequency
// controls. Models 80 and 81 are one view: tabs 5 to 8 shown, each enabled while its
// cylinder's ignition output byte is 0.
quillon::screens::TViewState AuxModelView(const TAuxUnit &Unit);
// Every activation: tabs 9 to 16 by staged injection, model and version.
quillon::screens::TViewState AuxActivateView(const TAuxUnit &Unit);
// Outputs 9 to 16 exist on the unit.
bool UpperOutputsShown(const TAuxUnit &Unit);
// The throttle page: from model 100.
bool ThrottlePageShown(uint16_t Model);

// The control motor lists of outputs 1 to 4: PWM only on 70 and 80, both from
// model 100, nothing (left as they are) on other models.
std::optional<QStringList> ControlMotorItems(uint16_t Model);

} // namespace quillon::config
