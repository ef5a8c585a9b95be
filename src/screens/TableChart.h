#pragma once
// The line chart of a one-row table on a tuning screen's chart page: a chart-kit chart
// that takes the place a screen keeps for it (its object name and its place in the
// layout) and becomes the table's display chart, so every refresh of the table's
// row redraws it.

#include <QColor>
#include <QString>

#include <optional>
#include <utility>

#include "ChartKit.h"

class QWidget;
class TVykGrid;

namespace quillon::screens {

// Puts Widget where Placeholder is (same parent, same layout slot, same object name)
// and deletes the placeholder. Widget is returned.
QWidget *ReplacePlaceholder(QWidget *Placeholder, QWidget *Widget);

// A line chart of Grid's row 1 in the place of Placeholder, with its axis titles.
quillon::chart::TChartKit *PlaceTableChart(QWidget *Placeholder, TVykGrid &Grid, const QString &XTitle,
                                           const QString &YTitle);

// TTableChart: the same chart made by a screen that places it itself, for a table
// with a live line: the marker follows the live column (only the marker's layer is
// redrawn).
//
//     auto *chart = new TTableChart(*IgnAirTempGrid, {"Air Temperature", "Comp %"}, page);
//     ... per live datagram, after the table's own Refresh():
//     chart->FollowLive();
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
