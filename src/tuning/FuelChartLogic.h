#pragma once
// The fuel screen's 3-D chart decisions, apart from the widgets: the palette and the
// value axis of the surface by the grid it shows, the sign of its values, the format
// of its load labels, and the live read-outs the chart and the cam page carry.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace quillon::tuning {

// The grids the chart treats apart; any other grid keeps the chart's palette and axis.
enum class TChartGrid { LoadGrid, LoadGrid2, ActualGrid, AutoTuneGrid, ThrottleGrid, MainETC, EthanolETC, Other };

// Start (lowest value) and end (highest) colours; nothing: keep the last ones.
std::optional<std::pair<QColor, QColor>> FuelChartPalette(TChartGrid Grid);

struct TFuelChartAxisInput
{
    TChartGrid Grid = TChartGrid::Other;
    bool Milliseconds = false; // the grid shows converted values
    int32_t MAPUnits = 0;
    int32_t MAPUnits2 = 0;
    uint8_t InjectorScale1 = 0; // map 1's scale byte; map 2's milliseconds use it too
    // The mixture unit's ratios of the richest (raw 250) and leanest (raw 80) codes
    // the air/fuel surfaces span.
    double RichRatio = 25;
    double LeanRatio = 8;
};
// Minimum and maximum of the value axis; nothing: keep the last ones. An axis whose
// maximum would not lie above its minimum gets minimum + 10.
std::optional<std::pair<double, double>> FuelChartValueAxis(const TFuelChartAxisInput &In);

// The air/fuel maps show their ratios negated (the richest mixture on top).
double FuelChartSign(TChartGrid Grid);
// Load labels: four decimals in bar, two otherwise.
QString FuelChartLoadFormat(int PressUnit);

// The chart's read-outs of the cursor cell.
QString LoadPointText(const QString &CellText);
QString TargetAfrText(const QString &TargetCellText);
// A cam position channel as the cam page shows it.
QString CamReadOut(double Value);

} // namespace quillon::tuning
