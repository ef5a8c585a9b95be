#pragma once
// The decisions of the sensor calibration screen, apart from its widgets: the fixed
// column headings of the temperature and load curves, the knock chip's lists, the
// calibration file name rule, the A-to-D reading rules, the G-sensor defaults and
// the orientation matrix computed from a stationary and a directional reading.
// TfrmTempCal (TempCal.h) applies them; tests drive them without a display.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "link/accessors/AccessorTable.h"

namespace quillon::tuning {

// The curves' sizes in points.
inline constexpr int TempCalPoints = 18;
inline constexpr int LoadCalPoints = 21;
inline constexpr int KnockThresPoints = 48;
// The A-to-D counts a sensor curve holds, and the knock threshold's limit.
inline constexpr uint16_t CalCurveUpper = 1024;
inline constexpr uint16_t KnockThresUpper = 20000;

// ECU RAM locations of the present A-to-D counts (read as "ON16").
inline constexpr uint32_t LocThrottleAtoD = quillon::accessors::kLocThrottleAtoD;
inline constexpr uint32_t LocWaterAtoD = 8744;
inline constexpr uint32_t LocAirAtoD = 8746;
// The fuel load-source byte of the parameter image.
inline constexpr uint32_t LocCalFuelLoadSource = accessors::RowOf(accessors::row_LoadSource1).Location;

// Pages of PageControl12, in order; the file operations go by the index.
enum TCalPage : int { cpWater = 0, cpAir = 1, cpLoad = 2, cpThrottle = 3, cpGSensor = 4, cpKnock = 5 };

// The eighteen temperature headings, -20 to 150 degrees C in steps of 10, in the
// link's temperature unit (0 C, 1 F, 2 K).
QStringList TempCalHeadings(int TempUnit);
// A pressure in kPa as the load curve heads it, in the link's pressure unit (0 kPa,
// 1 psi, 2 bar, 3 inHg).
QString ConvertKPA(double Kpa, int PressUnit);
// The load curve's 21 headings: firmware 15 on with a barometric fuel load source
// (1 or 4) heads 100 to 1100 hPa; otherwise -100 to 900 kPa in the pressure unit.
QStringList LoadCalHeadings(uint16_t Version, uint8_t FuelLoadSource, int PressUnit);

// The knock chip's lists (item index = value) and the values the screen starts with.
const QStringList &KnockFrequencyItems(); // D2, 64 items
const QStringList &KnockGainItems();      // D1, 64 items
const QStringList &KnockIntegratorItems(); // D3, 32 items
inline constexpr int KnockFrequencyDesign = 38;
inline constexpr int KnockGainDesign = 14;
inline constexpr int KnockIntegratorDesign = 0;

// The file name a calibration is saved under: a chosen name whose extension is not
// ".JCL" (in any case) loses a three-letter extension and gains ".JCL". Only the
// file's own name counts, never the folders it lies in.
QString CalibrationSaveName(const QString &Chosen);
// Whether a chosen file is a calibration file (its extension, in upper case, is ".JCL").
bool IsCalibrationFileName(const QString &Name);

// The raw input of the live packet that carries the external load sensor.
int LoadSensorInput(uint16_t Model);
// The throttle page's two groups by model (a model of 90 shows neither).
inline bool Show80SeriesThrottle(uint16_t Model) { return Model < 90; }
inline bool Show100SeriesThrottle(uint16_t Model) { return Model > 90; }
// The G-sensor and knock pages by model: disabled on 70, enabled from 80, else as
// they are.
std::optional<bool> GAndKnockPagesEnabled(uint16_t UnitType);

// Why "Accept Reading" refuses, or nothing when the reading goes into the cell.
// Reading: the page's last reading (nothing when there is none or it failed).
std::optional<QString> AcceptRefusal(std::optional<uint16_t> Reading, bool ReadFailed, bool OnDataCell,
                                     uint16_t Lower, uint16_t Upper);

// "Set default bias and sensitivity" by model.
struct TGSensorDefaults
{
    uint16_t Filter = 10;
    uint16_t Bias = 0;
    uint16_t Sensitivity = 0;
};
TGSensorDefaults GSensorDefaults(uint16_t Model);

// ---------------------------------------------------------------- orientation
struct TVec3
{
    double X = 0, Y = 0, Z = 0;
    bool operator==(const TVec3 &) const = default;
};
// What persists from one "Set Oreintation" to the next: the Z axis (the stationary
// reading's direction, once there was one) and the X axis.
struct TOrientationState
{
    std::optional<TVec3> Z;
    TVec3 X;
};
// The nine orientation words in the order XX, XY, XZ, YX, YY, YZ, ZX, ZY, ZZ (100 x
// the matrix element, half to even), or why none are written.
struct TOrientationResult
{
    std::optional<std::array<int16_t, 9>> Words;
    QString Reason;
};
// Z is the stationary reading's direction (else the previous Z); X the directional
// movement (Directional - Stationary) made orthogonal to Z; Y = Z x X. Nothing is
// written without a Z, without a movement, or with a movement along Z.
TOrientationResult ComputeOrientation(TOrientationState &State, const TVec3 &Stationary, const TVec3 &Directional);

// The G-force log's longest run of rows.
inline constexpr int GForceLogMaxRows = 30000;

} // namespace quillon::tuning
