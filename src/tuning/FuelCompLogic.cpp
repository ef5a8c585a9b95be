/*
 * Converts between the raw counts the device stores and the values the compensation, cam and
 * injection tables show, with one Shown/Raw pair per kind of cell. It also derives the injector
 * preset rows and the injection-cycle chart's arcs. Shown functions read a raw count; Raw
 * functions turn an edit back into a count, some holding it within a range and some returning
 * nothing or throwing for an entry they refuse. CycleFromProfile's valve angles feed RestChart,
 * and ApplyLiveCycle then moves that chart's injector and, on later models, its cam arcs.
 */
#include "FuelCompLogic.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "BoundControl.h"
#include "NumberFormat.h"
#include "ValueRange.h"
#include "VykComPort.h"

namespace quillon::tuning {

using quillon::Round;
using quillon::Trunc;

// ---------------------------------------------------------------- compensation tables

double PercentShown(uint16_t Raw) { return double(Raw) - 100; }
// Raw 100 is 0 %. PercentRaw truncates and BaroRaw rounds, so 12.7 gives 112 and 113.
int64_t PercentRaw(double Shown) { return Trunc(Shown + 100); }
int64_t BaroRaw(double Shown) { return Round(Shown + 100); }

// Raw 127 is 0, in tenths: raw 147 shows 2.0.
double FuelTempCompShown(uint16_t Raw) { return (double(Raw) - 127) / 10; }
int64_t FuelTempCompRaw(double Shown) { return Round(Shown * 10 + 127); }

double DeadTimeShown(uint16_t Raw) { return Raw * 0.064; }
// A shown time divides back to its count within a millionth (2.752 / 0.064 is
// 42.99999...): that count, as shown.
int64_t DeadTimeRaw(double Shown) { return quillon::bound::TruncEntered(Shown / 0.064); }

// Truncated before the offset: -5.9 gives 95.
int64_t ThrottleRaw(double Shown) { return Trunc(Shown) + 100; }

std::optional<int64_t> WholeNumber(const QString &Text)
{
    // A sign and at most 12 digits, with spaces allowed around them. 12.0 or 1e3 is refused, and
    // 12 digits always fit an int64.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?\\d{1,12})\\s*$"));
    const QRegularExpressionMatch m = whole.match(Text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

namespace {
bool PostStartInThrees(uint16_t Version, int Row) { return Version > 8 && Row == 1; }
} // namespace

double PostStartShown(uint16_t Version, int Row, uint16_t Raw)
{
    return PostStartInThrees(Version, Row) ? Raw * 3.0 : double(Raw);
}

std::optional<int64_t> PostStartRaw(uint16_t Version, int Row, const QString &Text)
{
    const std::optional<int64_t> v = WholeNumber(Text);
    if (!v) return std::nullopt;
    // Integer division: in steps of 3, an entry of 10 stores 3 and shows back as 9.
    return PostStartInThrees(Version, Row) ? *v / 3 : *v;
}

QString PrimerText(uint16_t Raw) { return QString::number(Raw * 3); }

std::optional<int64_t> PrimerRaw(const QString &Text)
{
    const std::optional<int64_t> v = WholeNumber(Text);
    if (!v) return std::nullopt;
    // -1 div 3 would be 0: a negative entry is refused, not taken as no priming.
    if (*v < 0) throw bound::ERangeError(bound::RangeErrorText(QStringLiteral("0"), QString::number(PrimerShownMax)));
    // An entry of 900 gives 300, which is held at 255.
    return std::min<int64_t>(*v / 3, 255);
}

std::vector<int> TemperatureByteBreakpoints()
{
    std::vector<int> b;
    // -20..150 °C in tens, offset to bytes 0..170: 18 breakpoints.
    for (int t = -20; t <= 150; t += 10) b.push_back(t + 20);
    return b;
}

double LiveTemperatureColumn(TLiveTemperature Kind, const TVykComPort &Port, double Live)
{
    const double byte = Port.Convert_From_Temperature(Live);
    // Only fuel temperature adds the offset of 20.
    return Kind == TLiveTemperature::Fuel ? byte + 20 : byte;
}

double TemperatureHeadingValue(const TVykComPort &Port, uint16_t Byte)
{
    return double(Trunc(Port.Convert_To_Temperature(Byte)));
}

namespace {
// Dead times (raw, x 0.064 ms) of the listed injectors at 7 .. 17 V; entry (column c,
// preset k) at 10 x (c - 1) + (k - 1).
constexpr std::array<uint8_t, PresetCount * PresetColumns> PresetTable = {
    11, 18, 20, 22, 26, 28, 30, 32, 34, 60, // 7 V
    8,  13, 15, 17, 19, 21, 23, 25, 27, 30, // 8 V
    5,  9,  11, 13, 14, 15, 16, 17, 18, 20, // 9 V
    3,  6,  8,  9,  11, 12, 13, 14, 15, 17, // 10 V
    2,  4,  5,  7,  8,  9,  10, 11, 12, 13, // 11 V
    2,  3,  5,  6,  7,  8,  9,  10, 11, 12, // 12 V
    1,  2,  3,  4,  6,  7,  8,  9,  10, 11, // 13 V
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, // 14 V
    1,  1,  2,  3,  4,  5,  6,  7,  8,  9,  // 15 V
    1,  1,  1,  2,  3,  4,  5,  6,  7,  8,  // 16 V
    1,  1,  1,  1,  2,  3,  4,  5,  6,  7,  // 17 V
};
} // namespace

std::optional<std::array<uint8_t, PresetColumns>> InjectorPreset(int Item)
{
    if (Item < 1 || Item > PresetCount) return std::nullopt;
    std::array<uint8_t, PresetColumns> row{};
    // Item 3 gives 20, 15, 11, 8, 5, 5, 3, 3, 2, 1, 1 from 7 V to 17 V.
    for (int c = 1; c <= PresetColumns; ++c) row[size_t(c - 1)] = PresetTable[size_t(10 * (c - 1) + (Item - 1))];
    return row;
}

double AccPumpChange(double Value) { return std::clamp(Value, 0.0, 255.0); }
// Below 1 a time snaps to 0: 0.6 gives 0, and 300 gives 255.
double AccPumpTimeChange(double Value) { return Value < 1 ? 0.0 : std::min(Value, 255.0); }

// ---------------------------------------------------------------- cam and injection tables

namespace {
// 256 counts of 2.8125 make 720 degrees, one four-stroke cycle.
constexpr double DegreesPerInjCount = 2.8125;
constexpr double DegreesPerCamCount = 0.2;
} // namespace

// Raw 0 stands for the cycle's end, 720, not for 0.
double SeqInjShown(uint16_t Raw) { return Raw == 0 ? 720.0 : Raw * DegreesPerInjCount; }

std::optional<int64_t> SeqInjRaw(double Shown)
{
    if (!(Shown >= 0 && Shown <= SeqInjShownMax)) return std::nullopt;
    // The nearest count, so that an angle typed as the cell shows it ("385" for
    // 385.3) stores the count shown; nearer the cycle's end than the last count is the
    // end itself, which is 0.
    const int64_t raw = Round(Shown / DegreesPerInjCount);
    return raw >= 256 ? 0 : raw;
}

double CamAngleShown(uint16_t Raw) { return Raw * DegreesPerCamCount; }
int64_t CamAngleRaw(double Shown) { return Round(Shown / DegreesPerCamCount); }
double CamTempShown(uint16_t Raw) { return Raw / 2.0; }
int64_t CamTempRaw(double Shown) { return Round(Shown * 2); }

// Inverted: raw 155 shows 1.00, and a raw value above 255 is held at 255 and shows 0.
double CamPShown(uint16_t Raw) { return (255 - std::min<int>(Raw, 255)) / 100.0; }
int64_t CamPRaw(double Shown) { return 255 - Round(Shown * 100); }
double CamIShown(uint16_t Raw) { return std::min<int>(Raw, 255) / 100.0; }
int64_t CamIRaw(double Shown) { return Round(Shown * 100); }
// Raw 255 shows 0 and 250 shows 5; anything lower shows 5 too.
int CamControlTimeShown(uint16_t Raw) { return std::clamp(255 - int(Raw), 0, 5); }
int64_t CamControlTimeRaw(int Shown) { return 255 - int64_t(Shown); }
double CamLimitShown(uint16_t Raw) { return Raw / 2.0; }
// 100.5 gives 201, which is held at 200.
int64_t CamLimitRaw(double Shown) { return std::clamp<int64_t>(Round(Shown * 2), 0, 200); }
double CamStopShown(uint16_t Raw) { return Raw * DegreesPerCamCount; }
int64_t CamStopRaw(double Shown) { return Round(Shown / DegreesPerCamCount); }
double CamTimingShown(uint16_t Raw) { return Raw / 10.0; }
int64_t CamTimingRaw(double Shown) { return bound::TruncEntered(Shown * 10); }

int StagedPressureDecimals(const TVykComPort &Port) { return bound::PressureDecimals(Port); }
QString StagedPressureText(const TVykComPort &Port, uint16_t Raw) { return bound::PressureText(Port, Raw); }
uint16_t StagedPressureRaw(const TVykComPort &Port, double Shown)
{
    return uint16_t(std::clamp<int64_t>(bound::PressureRaw(Port, Shown), 0, 0xFFFF));
}

// ---------------------------------------------------------------- injection cycle chart

TCycleState CycleFromProfile(int Open, int Close, int ExOpen, int ExClose)
{
    // Integer division truncating toward zero, as C++ does.
    TCycleState s;
    // Example with Open 20, Close 40, ExOpen 50, ExClose 10: inlet runs -10 to 230, an arc of 240;
    // exhaust runs -25 to 215, also 240. An odd Open of 25 gives -12.
    s.INOpenAngle = -Open / 2;
    s.InCloseAngle = Close + Open / 2 + 180;
    s.InArc = s.InCloseAngle - s.INOpenAngle;
    s.ExOpenAngle = -ExOpen / 2;
    s.ExCloseAngle = ExClose + ExOpen / 2 + 180;
    s.ExArc = s.ExCloseAngle - s.ExOpenAngle;
    return s;
}

namespace {
constexpr double CycleUnits = 720;
constexpr double InjectorMark = 3;
} // namespace

TCycleChart RestChart(const TCycleState &State)
{
    TCycleChart c;
    // The second and third values of each part add up to 720; with the example inlet they are 280,
    // 480 and 240.
    c.Inlet = {270.0 - State.INOpenAngle, CycleUnits - State.InArc, double(State.InArc)};
    c.Exhaust = {double(-State.ExOpenAngle), CycleUnits - State.ExArc, double(State.ExArc)};
    c.Injector = {90, CycleUnits, InjectorMark};
    return c;
}

double InjectionArc(double MSPerRev, double InjMS)
{
    const double msPerDegree = MSPerRev * 1000 / 360;
    // Example: MSPerRev 0.036 gives 0.1 per degree, so 3 ms of injection spans 30 degrees. A
    // per-degree time of 0 or less gives 5.
    const double a = msPerDegree > 0 ? InjMS / msPerDegree : 5;
    return std::clamp(a, 1.0, CycleUnits);
}

void ApplyLiveCycle(TCycleChart &Chart, const TCycleState &State, const TLiveCycleInput &In)
{
    const double a = InjectionArc(In.MSPerRev, In.InjMS);
    // A start angle of 100 gives 50 + 270 = 320, so the injector starts at 400.
    const double d = double(Trunc(double(Trunc(In.StartAngle / 2)) + 270));
    Chart.Injector = {CycleUnits - d, CycleUnits - a, a};
    // Models below 90 keep the rest inlet and exhaust arcs.
    if (In.Model < 90) return;
    Chart.Inlet = {270.0 - State.INOpenAngle + double(Trunc(In.InletCam / 2)), CycleUnits - State.InArc,
                   double(State.InArc)};
    Chart.Exhaust = {double(Trunc(In.ExhaustCam / 2)) - State.ExOpenAngle, CycleUnits - State.ExArc,
                     double(State.ExArc)};
}

} // namespace quillon::tuning
