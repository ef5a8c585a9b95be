#pragma once
// The fuel screen's compensation, injection-timing and cam decisions, apart from its
// widgets: the cell conversions of the compensation tables and the cam tables in both
// directions, the settings' conversions, the injector dead-time presets, the
// temperature axes and their live columns, and the injection-cycle chart (the valve
// profile at rest and the live injection and cam window). TfrmFuelTune attaches them
// to its rows and grids (FuelTuneCompensation.cpp, FuelTuneInjection.cpp).
//
// A conversion from a typed value gives the raw value it makes before any limit, as
// a wide integer, so that nothing wraps: the grid's or the control's range then
// refuses a typed value outside it. A typed value the table cannot hold at all (an
// injection angle outside the cycle, a negative primer) gives nothing.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TVykComPort;

namespace quillon::tuning {

// ---------------------------------------------------------------- compensation tables

// Override, ethanol, air temperature and barometric compensation: percent over 100.
double PercentShown(uint16_t Raw);
int64_t PercentRaw(double Shown);     // Trunc(v + 100)
int64_t BaroRaw(double Shown);        // Round(v + 100), ties to even
// Fuel temperature compensation: tenths of a percent over 127.
double FuelTempCompShown(uint16_t Raw);
int64_t FuelTempCompRaw(double Shown);
// Injector dead time: 0.064 ms a count.
double DeadTimeShown(uint16_t Raw);
int64_t DeadTimeRaw(double Shown);
// Throttle transients: the 100 is added after truncating (-1.5 gives 99, where the
// percent tables give 98).
int64_t ThrottleRaw(double Shown);

// Post-start enrichment: from firmware 9 the fuel row (1) counts in threes; the decay
// row (2), and both rows before firmware 9, are raw. Entries are whole numbers.
double PostStartShown(uint16_t Version, int Row, uint16_t Raw);
std::optional<int64_t> PostStartRaw(uint16_t Version, int Row, const QString &Text);
// The pre-crank primers (step 3): a count of threes, at most 255 (a larger entry
// primes fully). Text that is not a whole number gives nothing; a negative entry is
// refused with the primer's range (ERangeError, "Enter a value from 0 to 765").
QString PrimerText(uint16_t Raw);
std::optional<int64_t> PrimerRaw(const QString &Text);
inline constexpr int PrimerShownMax = 255 * 3;

// The temperature tables' breakpoints as the ECU's temperature byte (degrees C + 20):
// the eighteen temperatures -20 .. 150 C as 0 .. 170. The fuel-temperature table has
// the same bytes read as fuel temperatures (degrees C + 40), so its headings are 20
// lower.
std::vector<int> TemperatureByteBreakpoints();
// Where the live temperature lies on such an axis: the temperature byte of the live
// value, which the link gives in the user's unit. The fuel temperature's byte is 20
// above the others'.
enum class TLiveTemperature { Air, Engine, Fuel };
double LiveTemperatureColumn(TLiveTemperature Kind, const TVykComPort &Port, double Live);
// The engine-temperature maps' and cam tables' heading value of a breakpoint byte:
// the temperature in the user's unit, truncated.
double TemperatureHeadingValue(const TVykComPort &Port, uint16_t Byte);

// Injector presets: eleven dead times (7 .. 17 V) of each listed injector; Item is
// the item of the preset list (1 .. 10; 0, "Select Pre-defined table", has none).
inline constexpr int PresetCount = 10;
inline constexpr int PresetColumns = 11;
std::optional<std::array<uint8_t, PresetColumns>> InjectorPreset(int Item);

// The change limits of the two acceleration settings: 0 .. 255 (the duration also
// turns anything below 1 into 0).
double AccPumpChange(double Value);
double AccPumpTimeChange(double Value);

// ---------------------------------------------------------------- cam and injection tables

// Injection start: 2.8125 crank degrees a count; 0 and 720 are the same angle and
// store 0, which shows 720. A typed angle takes the nearest count. Nothing for an
// angle outside 0 .. 720 (the table refuses it with that range).
inline constexpr double SeqInjShownMax = 720;
double SeqInjShown(uint16_t Raw);
std::optional<int64_t> SeqInjRaw(double Shown);
// Cam targets: 0.2 degrees a count.
double CamAngleShown(uint16_t Raw);
int64_t CamAngleRaw(double Shown);
// Cam temperature compensation: half degrees.
double CamTempShown(uint16_t Raw);
int64_t CamTempRaw(double Shown);

// The cam controller's settings. The gains hold 0 .. 2.55; the stops 0 .. 51 degrees.
double CamPShown(uint16_t Raw);          // (255 - raw) / 100
int64_t CamPRaw(double Shown);           // 255 - Round(v x 100)
double CamIShown(uint16_t Raw);          // raw / 100
int64_t CamIRaw(double Shown);           // Round(v x 100)
int CamControlTimeShown(uint16_t Raw);   // 255 - raw, held at 0 .. 5
int64_t CamControlTimeRaw(int Shown);    // 255 - v
double CamLimitShown(uint16_t Raw);      // raw / 2
int64_t CamLimitRaw(double Shown);       // Round(v x 2) held at 0 .. 200
double CamStopShown(uint16_t Raw);       // raw x 0.2
int64_t CamStopRaw(double Shown);        // Round(v / 0.2)
double CamTimingShown(uint16_t Raw);     // raw / 10
int64_t CamTimingRaw(double Shown);      // Trunc(v x 10), the product read as shown (TruncEntered)

// The staged-injection pressure: the link's pressure in the user's unit, shown with
// StagedPressureDecimals places (every half kPa apart) and rounded so that the text
// entered again gives the same raw value. A computed pressure is brought into what
// the word holds (from raw 0, -100 kPa); the screen refuses a typed one outside it.
int StagedPressureDecimals(const TVykComPort &Port);
QString StagedPressureText(const TVykComPort &Port, uint16_t Raw);
uint16_t StagedPressureRaw(const TVykComPort &Port, double Shown);

// A whole number in decimal digits with an optional sign, blanks around it allowed.
std::optional<int64_t> WholeNumber(const QString &Text);

// ---------------------------------------------------------------- injection cycle chart

// The valve events at rest, from the profile in crank degrees: each angle is half a
// circle degree, the open angle counting before the stroke's start.
struct TCycleState
{
    int32_t INOpenAngle = 0, InCloseAngle = 0, InArc = 0;
    int32_t ExOpenAngle = 0, ExCloseAngle = 0, ExArc = 0;
    bool operator==(const TCycleState &) const = default;
};
TCycleState CycleFromProfile(int Open, int Close, int ExOpen, int ExClose);

// One ring of the chart: Closed then Open units of a 720-unit cycle, the first
// starting at Rotation circle degrees counted anticlockwise from three o'clock (so
// the open part begins at crank angle 2 x (90 - Rotation), crank 0 at the top,
// clockwise).
struct TCycleRing
{
    double Rotation = 0;
    double Closed = 720;
    double Open = 0;
    bool operator==(const TCycleRing &) const = default;
};
struct TCycleChart
{
    TCycleRing Inlet, Injector, Exhaust;
    bool operator==(const TCycleChart &) const = default;
};
// The chart at rest: inlet and exhaust from the profile, the injector as a mark at
// the top.
TCycleChart RestChart(const TCycleState &State);

// What the live window needs of a datagram.
struct TLiveCycleInput
{
    double MSPerRev = 0;       // seconds per revolution, 0 while the engine stands
    double InjMS = 0;          // the injection time
    double StartAngle = 0;     // start of injection (channel 9)
    double InletCam = 0;       // cam positions (channels 113 and 115)
    double ExhaustCam = 0;
    uint16_t Model = 0;        // the ECU model: cams from 90
};
// The injection arc in crank degrees: 5 while the engine stands, 1 .. 720.
double InjectionArc(double MSPerRev, double InjMS);
// Moves the injector ring (and, from model 90, the cam rings) to the live window.
void ApplyLiveCycle(TCycleChart &Chart, const TCycleState &State, const TLiveCycleInput &In);

} // namespace quillon::tuning
