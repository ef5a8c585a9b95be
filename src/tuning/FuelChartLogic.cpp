/*
 * Maps a chart grid kind to its colours, its value-axis span and its sign, and builds the chart's
 * read-out texts. The fuel screen calls these while it redraws, and an empty result leaves its
 * current setting as it is.
 */
#include "FuelChartLogic.h"

#include "FuelScreenLogic.h"
#include "NumberFormat.h"

namespace quillon::tuning {

std::optional<std::pair<QColor, QColor>> FuelChartPalette(TChartGrid Grid)
{
    switch (Grid) {
    case TChartGrid::LoadGrid: return std::pair{QColor(0, 0, 255), QColor(255, 255, 255)};
    case TChartGrid::LoadGrid2: return std::pair{QColor(255, 0, 255), QColor(128, 0, 0)};
    case TChartGrid::ActualGrid: return std::pair{QColor(0, 128, 0), QColor(0, 255, 0)};
    case TChartGrid::AutoTuneGrid: return std::pair{QColor(0, 0, 128), QColor(0, 128, 128)};
    case TChartGrid::ThrottleGrid: return std::pair{QColor(0, 255, 255), QColor(255, 255, 255)};
    case TChartGrid::MainETC: return std::pair{QColor(0, 255, 255), QColor(0, 128, 0)};
    case TChartGrid::EthanolETC: return std::pair{QColor(0, 128, 0), QColor(255, 255, 0)};
    case TChartGrid::Other: break;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> FuelChartValueAxis(const TFuelChartAxisInput &In)
{
    // The scale byte is in tenths, times four: a byte of 25 gives a 10 ms axis. A byte of 0 gives
    // 0, which atLeast10 turns into 0..10.
    const double scaleMs = In.InjectorScale1 / 10.0 * 4;
    const auto atLeast10 = [](double Min, double Max) { return std::pair{Min, Max > Min ? Max : Min + 10}; };
    switch (In.Grid) {
    case TChartGrid::ActualGrid:
    // The ratios are negated, so with the defaults the axis runs -25..-8, and the values
    // FuelChartSign negates fall inside it.
    case TChartGrid::AutoTuneGrid: return std::pair{-In.RichRatio, -In.LeanRatio};
    case TChartGrid::LoadGrid: {
        double m = 255;
        // The axis is raw 0..255 unless the grid shows converted values. In that case unit 2 spans
        // 0..150, and any unit other than 1 or 2 stays at 255.
        if (In.Milliseconds) m = In.MAPUnits == 1 ? scaleMs : In.MAPUnits == 2 ? 150 : 255;
        return atLeast10(0, m);
    }
    case TChartGrid::LoadGrid2: return atLeast10(0, In.Milliseconds && In.MAPUnits2 == 1 ? scaleMs : 255);
    case TChartGrid::ThrottleGrid: return std::pair{-100.0, 150.0};
    default: break;
    }
    return std::nullopt;
}

double FuelChartSign(TChartGrid Grid)
{
    return Grid == TChartGrid::ActualGrid || Grid == TChartGrid::AutoTuneGrid ? -1.0 : 1.0;
}

QString FuelChartLoadFormat(int PressUnit)
{
    return PressUnit == puBar ? QStringLiteral("0.0000") : QStringLiteral("##0.00");
}

QString LoadPointText(const QString &CellText) { return QStringLiteral("LOAD POINT: ") + CellText; }
QString TargetAfrText(const QString &TargetCellText) { return QStringLiteral("TRGT AFR: ") + TargetCellText; }
QString CamReadOut(double Value) { return quillon::FormatFloat(QStringLiteral("00#.0"), Value); }

} // namespace quillon::tuning
