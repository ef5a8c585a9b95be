#pragma once
// The ignition screen's decisions, apart from its widgets: the cell conversions of
// the maps and tables (advance in degrees from the raw bytes and back), how the
// load axis of the three maps follows the firmware and the load bytes
// (ComputeIgnGridDisplay, the table behind SetGridDisplay), the static timing's
// wrap and text, the folding of a global trim into its map, the new-grid ranges
// and end breakpoints, and the heading editor's limits. The load and engine-speed
// heading conversions are the fuel screen's (FuelScreenLogic.h) with the ignition
// load type. TfrmIgnitionTune applies them.

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "FuelScreenLogic.h"
#include "ScreenRows.h"
#include "link/accessors/AccessorRow.h"

namespace quillon::tuning {

// Parameter image locations the ignition screen reads.
inline constexpr uint32_t LocSyncPulse = accessors::RowOf(accessors::row_SyncPulse).Location;
inline constexpr uint32_t LocIgniters = accessors::RowOf(accessors::row_NumberOfIgniters).Location;
inline constexpr uint32_t LocIgnLoadType = accessors::RowOf(accessors::row_LoadSource2).Location;

// Live channels of the temperature tables' cursors.
inline constexpr int AirTempChannel = 3;

// The global trims' item for no trim, and the cylinder trims' item for 0 degrees.
inline constexpr int NoIgnTrimItem = 100;
inline constexpr int NoIgnCylinderTrimItem = 50;

// ---------------------------------------------------------------- cells

// Maps 1 and 2: a quarter degree a count, raw 23 is 0 degrees. The typed value is
// divided first and truncated after the offset is added (-1.1 gives 18).
double IgnMapShown(uint16_t Raw);
int64_t IgnMapRaw(double Shown);
// Map 2 under flex fuel: the ethanol share's advance, a quarter degree a count from 0.
double IgnFlexShown(uint16_t Raw);
int64_t IgnFlexRaw(double Shown);
// The anti-lag map: half a degree a count, raw 127 is 0; held at raw 2..190.
inline constexpr uint16_t AntiLagLower = 2;
inline constexpr uint16_t AntiLagUpper = 190;
double AntiLagShown(uint16_t Raw);
uint16_t AntiLagRaw(double Shown);
// A typed or computed retard as raw, not held to the map's limits: the grid refuses
// a typed value outside them and holds a computed one to them.
int64_t AntiLagTypedRaw(double Shown);
// The temperature and override tables: percent, raw 100 is 0.
double IgnCompShown(uint16_t Raw);
int64_t IgnCompRaw(double Shown);
// The ethanol table: a quarter degree a count, raw 50 is 0.
double EthanolAdvanceShown(uint16_t Raw);
int64_t EthanolAdvanceRaw(double Shown);

// A map's conversion pair (the shown advance of a raw cell, and back).
struct TCellConversion
{
    std::function<double(uint16_t)> Shown;
    std::function<int64_t(double)> Raw;
};
// Map 1's, or map 2's with the flex-fuel switch on or off.
TCellConversion IgnMapConversion(bool Flex);

// ---------------------------------------------------------------- load axis

struct TIgnGridDisplayInput
{
    uint16_t Version = 0;      // the link's firmware version
    uint8_t IgnLoadType = 0;   // ignition load type (location 3508), firmware above 14
    uint8_t FuelLoadType = 0;  // fuel load source (location 3507), firmware 14 and below
    int32_t LoadSource = 0;    // the link's load source, firmware 14 and below
    int PressUnit = puKPa;
};

// What SetGridDisplay sets on the three maps. A value left empty keeps what the
// grids had.
struct TIgnGridDisplay
{
    bool Translation = false;        // maps 1 and 2 take the load translation table
    std::optional<uint16_t> RowMax;  // raw row maximum
    std::optional<QString> RowFormat;
    std::optional<double> RowStep;
    std::optional<int> LoadChannel;  // live load channel of the maps' cursors
    bool operator==(const TIgnGridDisplay &) const = default;
};
TIgnGridDisplay ComputeIgnGridDisplay(const TIgnGridDisplayInput &In);

// The load heading conversion's view of the ignition axis: the fuel screen's with the
// ignition load type.
TLoadAxis IgnLoadAxis(uint16_t Version, uint8_t IgnLoadType, int32_t LoadSource, double Step, uint16_t RowMax);

// ---------------------------------------------------------------- trims

// The 101 cylinder trims: -12.5 .. 12.5 degrees in quarter degrees, valued 0..100.
quillon::screens::TItemsBuilder IgnCylinderTrimItems();

// Folding a global trim into its map: every cell's shown advance times (item / 100),
// back through the map's conversion. A cell that would leave 0..255 refuses the whole
// fold; Cells is then empty and Refusal the message.
struct TTrimFold
{
    std::vector<uint16_t> Cells;
    QString Refusal;
};
TTrimFold FoldTrim(const std::vector<uint16_t> &Cells, int TrimItem, const TCellConversion &Conversion);
inline const QString LowerTimingLimitText() { return QStringLiteral("You have reached the lower timing limit"); }
inline const QString UpperTimingLimitText() { return QStringLiteral("You have reached the upper timing limit"); }

// ---------------------------------------------------------------- static timing

// A changed static timing: the value after the wrap and the igniter rule, and the
// text beside it. 360-degree mode when the sync pulse is set or there are half as
// many igniters as cylinders, else 720; a value of 0 or below becomes the mode's
// full turn and one above it 0.1; with one igniter at most 30 degrees.
struct TStaticTiming
{
    double Value = 0;
    QString Label;
    bool operator==(const TStaticTiming &) const = default;
};
TStaticTiming StaticTimingChange(double Value, uint8_t SyncPulse, uint8_t Igniters, uint8_t Cylinders);

// Crank locking degrees are held at -5..50.
inline constexpr double LockDegMin = -5;
inline constexpr double LockDegMax = 50;
// Crank locking's degrees: two places before the point ("-01.00").
inline constexpr const char *LockDegFormat = "0#.00";

// ---------------------------------------------------------------- new grids and headings

// The row range the new-grid dialog offers (shown units), or nothing for a load type
// that has none (the dialog keeps the range it had).
std::optional<std::pair<double, double>> CreateGridRowRange(uint16_t Version, uint8_t IgnLoadType, int32_t LoadSource,
                                                             int PressUnit, double RowStep);

// The end breakpoints of a new grid from the dialog's maxima: the load by the
// heading conversion's inverse (so the shown end is the maximum asked for), the
// engine speed in rpm as the breakpoints count it (the dialog's column step is only
// its click step) held at the column maximum. Nothing when an axis to
// create would have breakpoints 0 apart.
struct TNewGridEnds
{
    uint16_t EndCol = 0;
    uint16_t EndRow = 0;
};
std::optional<TNewGridEnds> NewGridEnds(const TLoadAxis &Axis, double MaxRow, double MaxCol, uint16_t ColMax, int Cols, int Rows, bool CreateCols, bool CreateRows);
inline const QString NewGridTooSmallText()
{
    return QStringLiteral("The maximum values are too small for that many columns or rows");
}

// The limits of one heading in the heading editor: between its neighbours along
// the axis. Shown holds the axis' headings in grid order (position 1 first); on a
// descending axis position 1 holds the highest breakpoint. The ends of the axis
// are AxisMin and AxisMax.
struct THeadingLimits
{
    double Lower = 0;
    double Upper = 0;
    bool operator==(const THeadingLimits &) const = default;
};
THeadingLimits HeadingLimits(const std::vector<double> &Shown, int Position, bool Descending, double AxisMin,
                             double AxisMax);

} // namespace quillon::tuning

// ---------------------------------------------------------------- surface

namespace quillon::tuning {

// The palette of each map: map 1 red to white, map 2 yellow to white, anti-lag green
// to lime.
enum class TIgnMap : uint8_t { Map1, Map2, AntiLag };
std::pair<QColor, QColor> SurfacePalette(TIgnMap Map);

} // namespace quillon::tuning
