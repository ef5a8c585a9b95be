#pragma once
// The fuel screen's decisions, apart from its widgets: how the load axis and the
// cell units of the fuel maps follow the firmware, the fuel load type and the
// user's settings (ComputeGridDisplay, the table behind SetGridDisplay); the load
// and engine-speed heading conversions; the units of the injector-scale edits and
// of map 2 under flex fuel; the trim and boost lists; the fixed headings of the
// small tables; and the staged-injection ratio. TfrmFuelTune applies them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "ScreenRows.h"

#include "link/accessors/AccessorTable.h"

namespace quillon::tuning {

// Parameter image locations the fuel screen reads.
inline constexpr uint32_t LocCylinders = accessors::RowOf(accessors::row_NumberOfCylinders).Location;
inline constexpr uint32_t LocInjectorScale1 = accessors::RowOf(accessors::row_InjectorScale).Location;
inline constexpr uint32_t LocFuelLoadType = accessors::RowOf(accessors::row_LoadSource1).Location;
inline constexpr uint32_t LocFlexFuel = accessors::RowOf(accessors::row_UseFlexFuel).Location;
inline constexpr uint32_t LocInjectorScale2 = accessors::RowOf(accessors::row_InjScale2).Location;
inline constexpr uint32_t LocEngCapacity = accessors::RowOf(accessors::row_EngCapacity).Location;  // word
inline constexpr uint32_t LocInjCCPerMin = accessors::RowOf(accessors::row_InjCCPerMin).Location;  // word

// Live channels of the fuel maps' cursors.
inline constexpr int RpmChannel = 38;
inline constexpr int EngineTempChannel = 4;

// Pressure units of the link's pressure setting.
enum TPressUnit : int { puKPa = 0, puPsi = 1, puBar = 2, puInHg = 3 };
// Temperature units of the link's temperature setting.
enum TTempUnit : int { tuCelsius = 0, tuFahrenheit = 1, tuKelvin = 2 };

// ---------------------------------------------------------------- load axis and cells

// The row format and step of a pressure load axis: 0.5 kPa a step in the unit.
struct TPressureAxis
{
    QString Format;
    double Step = 0.5;
};
TPressureAxis PressureAxis(int PressUnit);

struct TGridDisplayInput
{
    uint16_t Version = 0;  // the link's firmware version
    uint16_t Model = 0;    // the link's ECU model
    uint8_t LoadType = 0;  // fuel load type (parameter location 3507)
    int PressUnit = puKPa;
    int32_t MAPUnits = 0;  // map 1: 0 raw, 1 milliseconds, 2 volumetric efficiency
    int32_t MAPUnits2 = 0; // map 2: 0 raw, 1 milliseconds
    uint8_t FlexByte = 0;  // flex-fuel switch (parameter location 3526)
};

// What SetGridDisplay sets. A value left empty keeps what the grids had.
struct TGridDisplay
{
    // The injector-scale edits: tenths (maximum 25, step 0.1, real values) or
    // whole units (maximum 80, step 1).
    bool ScaleInTenths = false;
    int ScaleMax = 80;
    double ScaleIncrement = 1;
    // The load axis of the three maps (LoadGrid, LoadGrid2, SeqInjGrid).
    bool Translation = false;               // LoadGrid and SeqInjGrid; the others off
    std::optional<uint16_t> RowMax;         // raw row maximum
    bool RowMaxForTarget = false;           // AutoTuneGrid takes RowMax too
    std::optional<QString> RowFormat;
    std::optional<double> RowStep;
    std::optional<int> LoadChannel;         // live load channel of the maps' cursors
    // Cells.
    bool Map1Milliseconds = false;
    QString Map1CellFormat;
    bool Map2Milliseconds = false;
    QString Map2CellFormat;
    // Map 1's injector scale (and its re-adjust button) or the VE settings.
    bool InjectScaleEnabled = true;
    bool VESettingsEnabled = false;
    bool operator==(const TGridDisplay &) const = default;
};
TGridDisplay ComputeGridDisplay(const TGridDisplayInput &In);

// The load heading conversion of the fuel maps: a raw breakpoint (limited to the row
// maximum) to the shown value and back. Firmware 15 and later goes by the fuel load
// type, earlier firmware by the link's load source.
struct TLoadAxis
{
    uint16_t Version = 0;
    uint8_t LoadType = 0;    // parameter location 3507
    int32_t LoadSource = 0;  // the link's load source (firmware before 15)
    double Step = 0.5;       // LoadGrid's row step
    uint16_t RowMax = 1023;  // LoadGrid's row maximum
};
double LoadHeadingShown(const TLoadAxis &Axis, uint16_t Raw);
// A typed value below the axis' offset gives 0; above the row maximum, the maximum.
uint16_t LoadHeadingRaw(const TLoadAxis &Axis, double Shown);
// Engine speed headings: revolutions per minute, held at 0..32000.
inline constexpr uint16_t MaxSpeedHeading = 32000;
double SpeedHeadingShown(uint16_t Raw);
uint16_t SpeedHeadingRaw(double Shown);

// Map 2 while the flex-fuel switch is on: half a unit a step.
double FlexCellShown(uint16_t Raw);
// A typed value back (Trunc of twice the value; held at 0..65535).
uint16_t FlexCellRaw(double Shown);

// The injector-scale edits count in tenths from firmware 7 on and on models from 100.
bool ScaleInTenths(uint16_t Version, uint16_t Model);
QString InjectorScaleText(bool Tenths, uint16_t Raw);
// Held at 0..255 (the scale is one byte).
uint16_t InjectorScaleRaw(bool Tenths, double Shown);

// ---------------------------------------------------------------- lists

// Fuel trims of maps 1 and 2: 201 items "-100%" .. "100%" (item i is i - 100 %).
quillon::screens::TItemsBuilder FuelTrimItems();
// Cylinder trims: 61 items "-30" .. "30" with the values 70 .. 130.
quillon::screens::TItemsBuilder CylinderTrimItems();
// Supercharger boost: raw p = 50 .. 127 shown as (2p - 100) kPa in the pressure unit.
quillon::screens::TItems BoostItems(int PressUnit);

// The item of the trim lists that means no trim.
inline constexpr int NoFuelTrimItem = 100;
inline constexpr int NoCylinderTrimItem = 30;

// ---------------------------------------------------------------- fixed headings

// A temperature in degrees C as a heading in the user's unit: C with CelsiusSuffix,
// F as Trunc(x x 1.8 + 32) " F", K as x + 273 " K".
QString TemperatureHeading(int Celsius, int TempUnit, const QString &CelsiusSuffix);
// The eighteen temperature breakpoints -20, -10, .. 150 of the temperature tables.
std::vector<int> TemperatureBreakpoints();
QStringList AirTempHeadings(int TempUnit);
QStringList FuelTempHeadings(int TempUnit);
// The post-start tables' eight columns 0, 20, .. 140 and their headings -20 .. 120.
std::vector<int> PostStartBreakpoints();
QStringList PostStartHeadings(int TempUnit);
QStringList EthanolCompHeadings();
// The override curve's 24 pressures (kPa) and their headings in the user's unit. The
// wide list (to 900 kPa) serves the boost load types.
bool OverrideWide(uint16_t Version, uint8_t LoadType);
std::vector<int> OverridePressures(bool Wide);
QStringList OverrideHeadings(uint16_t Version, uint8_t LoadType, int PressUnit);
QStringList BaroHeadings(uint16_t Version);
QStringList BaroHeadingsAtCreation();
QStringList BatVoltHeadings();
// The cam temperature tables: 13 engine speeds 0 .. 12000 and nine temperature rows
// holding 160 (row 1) down to 0 (row 9).
std::vector<int> CamTempSpeeds();
std::vector<int> CamTempRows();

// Post-start cell limits: from firmware 9 both 255; before, 100 for the main table.
uint16_t PostStartUpperLimit(uint16_t Version, bool Ethanol);

// ---------------------------------------------------------------- staged injection

// "Calculate": the stage-1 injectors as a percentage of the primary ones,
// Trunc(stage 1 / primary x 100). Nothing when the primary size is not a number
// above 0 or the stage-1 size is not a number of 0 or more; held at 65535.
std::optional<uint16_t> StagedRatio(const QString &PrimarySize, const QString &Stage1Size);

} // namespace quillon::tuning
