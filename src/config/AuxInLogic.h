#pragma once
// The decisions of the auxiliaries screen (TfrmAuxilaries) apart from its widgets:
// the value lists its combos show, what a digital input's mode shows, the pulse
// input and anti-lag rules, the engine protection conversions, the pages each ECU
// model shows, and the checks of the translation-table files. The window
// (Auxilaries.h) applies them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ScreenRows.h"
#include "ValueRange.h"
#include "ScreenView.h"

class TVykComPort;

class TDataSet;

namespace quillon::config {

// ---------------------------------------------------------------- value lists

// "Off", then 50 RPM ... 12750 RPM (index = raw).
QStringList AuxRpmValueList();
// "Off", then the pressures 2i - 100 kPa (i = 1..255) in the display unit
// (0 kPa, 1 psi, 2 bar, 3 inHg).
QStringList AuxLoadValueList(int PressConversion);
// "Off", "1%" ... "100%".
QStringList AuxTpsValueList();
QStringList AuxNosFuelList();
QStringList AuxNosIgnList();
// "0 mS - Off", then "1 mS" ... "255 mS".
QStringList AuxInchingList();
// The 24 reset-wait durations (index = raw).
QStringList AuxResetWaitList();
// Fuel trim: (i - 128) x 0.8 %; ignition trim: (i - 128) / 2 degrees (256 items each).
QStringList AuxFuelTrimList();
QStringList AuxIgnTrimList();
// Target air/fuel ratios 11.5 .. 15.8 with their raw values 115 .. 158.
quillon::screens::TItems AuxTargetAfrItems();
// 0 % .. 50 %.
QStringList AuxAllowedChangeList();
// The operating-range list for the fuel load source (location 3507): 0 to 4 (the
// MAP sensors) -100 Kpa .. 24 Kpa; 10 0 % .. 80 %; 5 to 8 "Off"; any other value
// keeps what the combos hold (nothing).
std::optional<QStringList> AuxOperatingRange(uint8_t LoadSource);
// The O2 sensor list by the unit's firmware version.
QStringList AuxO2SensorList(uint16_t UnitVersion);

// ---------------------------------------------------------------- digital inputs

// What a digital circuit shows for its input mode. Nothing in an optional leaves that
// control as it is.
struct TAuxInModeView
{
    int Page = 0;                        // the option page
    bool RedNote = false;                // "Gear cut is active only when above this rev"
    std::optional<bool> RevLimit, IdleUp, NosFuel, NosIgn, IgnitionCut, ResetWait, Inching;
    std::optional<bool> CutLabels;       // duration, wait and milliseconds labels
    std::optional<QString> RevLimitCaption;
    bool PulseInputs = false;            // the pulse-mode rules run after it
    bool operator==(const TAuxInModeView &) const = default;
};
TAuxInModeView AuxInputModeView(int Mode);

// The mode values of a circuit's list: the long list (circuits 1 and 2) adds the
// trans-brake inching button and the pulse/speed input.
quillon::screens::TItems AuxInputModeItems(bool LongList);

// A pulse input's page for its mode item (0 frequency, 1 rpm, 2 speed).
struct TPulseView
{
    QString DividerCaption;
    bool Distance = false; // distance and measure controls with their labels
    bool operator==(const TPulseView &) const = default;
};
std::optional<TPulseView> AuxPulseView(int Item);

// ---------------------------------------------------------------- anti-lag

struct TAntiLagView
{
    bool Rpm = false, Tps = false, Pressure = false, Counts = false, FuelTrim = false, IgnTrim = false;
    bool Note = false;                    // the ignition-timing note (Label467)
    std::optional<QString> TpsCaption;    // Label12
    bool operator==(const TAntiLagView &) const = default;
};
// Nothing for an item outside 0..2.
std::optional<TAntiLagView> AuxAntiLagView(int Item, uint16_t ECUModel, uint16_t UnitVersion);

// ---------------------------------------------------------------- engine protection

// The delay in steps of 0.263 s: shown with three decimals; a typed delay is rounded
// to its step (halves to even) and held at the longest, 20 steps (5.26 s).
inline constexpr double ProtectDelayStep = 0.263;
inline constexpr int ProtectDelayMaxRaw = 20;
QString ProtectDelayText(uint16_t Raw);
// The typed-text conversions answer nothing for text that is not a number (the
// value stays as it was) and throw ERangeError for a value outside their range.
// A negative delay is refused.
std::optional<uint16_t> ProtectDelayRaw(const QString &Typed);
// Throttle in tenths of a percent, typed 0 to 100.
QString ProtectTpsText(uint16_t Raw);
std::optional<uint16_t> ProtectTpsRaw(const QString &Typed);
// Load in the display pressure unit, typed from -100 to 400 kPa (raw 0 to 1000).
QString ProtectLoadText(const TVykComPort &Port, uint16_t Raw);
std::optional<uint16_t> ProtectLoadRaw(const TVykComPort &Port, const QString &Typed);
// The byte thresholds: air/fuel ratio and engine temperature, typed in the display
// unit within what raw 0..255 shows.
QString ProtectAfrText(const TVykComPort &Port, uint16_t Raw);
std::optional<uint16_t> ProtectAfrRaw(const TVykComPort &Port, const QString &Typed);
QString ProtectTempText(const TVykComPort &Port, uint16_t Raw);
std::optional<uint16_t> ProtectTempRaw(const TVykComPort &Port, const QString &Typed);
// The analogue thresholds: the A/D count of input Input (1 to 8) in the input's
// translated units, with the decimals its table's values are shown with (0 to 2; a
// count without a table). Typed within what the input's counts show.
int ProtectInputDecimals(const TVykComPort &Port, int Input);
QString ProtectThresholdText(const TVykComPort &Port, int Input, uint16_t Raw);
std::optional<uint16_t> ProtectThresholdRaw(const TVykComPort &Port, int Input, const QString &Typed);
// Fire counts show raw + 1 and store typed - 1 (typed 1..255, raw 0..254).
QString FireCountText(uint32_t Raw);
std::optional<uint16_t> FireCountRaw(const QString &Typed);

// The alarm code's items (index = value).
QStringList AuxAlarmCodeList();

// ---------------------------------------------------------------- pages per model

// The tabs and second-level pages a refresh shows for the model and load sources
// (locations 3507, 3508), by object name.
quillon::screens::TViewState AuxResetView(uint16_t ECUModel, uint8_t LoadSource1, uint8_t LoadSource2);
// The set-up per model (the data module's new-ECU call): UnitType 70, 80 (81 as 80),
// then the link's model above 99.
quillon::screens::TViewState AuxModelView(uint16_t UnitType, uint16_t ECUModel);

// ---------------------------------------------------------------- analogue inputs

// The A/D resolution of "Create Table": 12-bit counts from model 100, else 10-bit.
inline uint16_t AuxResolution(uint16_t ECUModel) { return ECUModel >= 100 ? 4096 : 1024; }
// Points a translation record holds, and the fewest a table is built with.
inline constexpr int AuxMinPoints = 3;
inline constexpr int AuxMaxPoints = 20;
inline constexpr int AuxNameLength = 25;
// Millivolts of a count at the model's counts per millivolt; 0 when that is not above 0.
double AuxCountToMilliVolts(double Count, float MilliVoltCalc);
// A typed millivolt value as its nearest count (held to a word).
uint16_t AuxMilliVoltsToCount(double MilliVolts, float MilliVoltCalc);

// The creation box's values; the error says what is wrong ("" when they are usable).
struct TCreateTableInput
{
    double MinMilliVolts = 500, MaxMilliVolts = 4500, MinUnits = 0, MaxUnits = 100;
    int Points = 11;
};
QString CheckCreateTable(const TCreateTableInput &In);

// The lambda table's ratios: a loaded ratio outside these is refused.
inline constexpr double AfrTableLow = 8.0;
inline constexpr double AfrTableHigh = 25.5;

// The raw counts of an analogue input: 0 to the model's resolution less one.
quillon::bound::TValueRange AuxCountRange(uint16_t ECUModel);

// What a translation-table file must hold to load into a grid.
struct TTranslationFileLimits
{
    // The lambda page's table: LambdaPoints ratios within AfrTableLow..AfrTableHigh.
    bool Lambda = false;
    int LambdaPoints = 11;
    // An input's table: AuxMinPoints to MostPoints points whose counts rise within
    // Counts, each with a value a translation can hold.
    int MostPoints = 70;
    quillon::bound::TValueRange Counts{0, 4095};
};
// Why the rows of a translation-table file (the table filtered to the record type of
// its rows) cannot be loaded, naming the point and the value; empty when they can.
// A field that holds no number raises EDatabaseError.
QString TranslationFileProblem(TDataSet &Table, const TTranslationFileLimits &Limits);

} // namespace quillon::config
