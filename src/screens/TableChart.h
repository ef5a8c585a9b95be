#pragma once
// TTableChart: the line chart of a one-row table on the map screens (compensation
// curves over temperature, pressure or ethanol share, the override curve). A
// chart-kit chart made the table's display chart: every refresh of the table's cells
// redraws its row over the column headings, and for a table with a live line the
// marker follows the live column (only the marker's layer is redrawn).
//
//     auto *chart = new TTableChart(*IgnAirTempGrid, {"Air Temperature", "Comp %"}, page);
//     ... per live datagram, after the table's own Refresh():
//     chart->FollowLive();

#include <QColor>
#include <QString>

#include <optional>
#include <utility>

#include "ChartKit.h"

class TVykGrid;

namespace quillon::screens {

struct TTableChartLook
{
    QString XTitle;
    QString YTitle;
    // A fixed value axis in shown units; nothing: the axis follows the curve.
    std::optional<std::pair<double, double>> Range{};
    QColor Colour = QColor(0, 90, 200);
};

class TTableChart : public quillon::chart::TChartKit
{
    Q_OBJECT
public:
    TTableChart(TVykGrid &Table, const TTableChartLook &Look, QWidget *Parent = nullptr);

    TVykGrid &Table() const { return FTable; }
    // The marker to where the table's live line stands (between points when the live
    // value lies between breakpoints), on the curve; hidden while the table shows no
    // vertical live line.
    void FollowLive();
    // Where the live line stands as a point index (fractional); nothing without one.
    std::optional<double> LiveIndex() const;

private:
    TVykGrid &FTable;
};

} // namespace quillon::screens
