/*
 * Places a chart-kit line chart where a screen reserved room for it and ties it to a grid, so the
 * grid's refreshes redraw it. For a table with a live line, LiveIndex turns the grid's live pixel
 * into a fractional point index, and FollowLive sets the marker there, interpolated between the
 * neighbouring points.
 */
#include "TableChart.h"

#include <algorithm>
#include <cmath>

#include <QLayout>
#include <QWidget>

#include "VykGrid.h"

namespace quillon::screens {

QWidget *ReplacePlaceholder(QWidget *Placeholder, QWidget *Widget)
{
    QWidget *parent = Placeholder->parentWidget();
    Widget->setParent(parent);
    Widget->setObjectName(Placeholder->objectName());
    // replaceWidget hands back the layout item that held the placeholder, and that item is deleted
    // here; without a parent or a layout, the widget is only reparented.
    if (QLayout *l = parent ? parent->layout() : nullptr) delete l->replaceWidget(Placeholder, Widget);
    delete Placeholder;
    return Widget;
}

quillon::chart::TChartKit *PlaceTableChart(QWidget *Placeholder, TVykGrid &Grid, const QString &XTitle,
                                           const QString &YTitle)
{
    auto *chart = new quillon::chart::TChartKit;
    ReplacePlaceholder(Placeholder, chart);
    chart->SetStyle(quillon::chart::TChartStyle::LineAndPoints);
    chart->SetAxisTitles(XTitle, YTitle);
    quillon::chart::AttachChart(Grid, *chart);
    return chart;
}

TTableChart::TTableChart(TVykGrid &Table, const TTableChartLook &Look, QWidget *Parent)
    : TChartKit(Parent), FTable(Table)
{
    SetAxisTitles(Look.XTitle, Look.YTitle);
    SetStyle(quillon::chart::TChartStyle::LineAndPoints);
    SetColours(Look.Colour, QColor(220, 30, 30));
    if (Look.Range) SetValueRange(Look.Range->first, Look.Range->second);
    quillon::chart::AttachChart(FTable, *this);
}

std::optional<double> TTableChart::LiveIndex() const
{
    const quillon::bound::TLivePoint &p = FTable.LivePoint();
    const int width = FTable.DefaultColWidth();
    if (!p.Shown || !p.Vertical || width <= 0 || PointCount() == 0) return std::nullopt;
    // The live pixel counts from the left edge of the first data cell; point k stands
    // for that cell's centre.
    const double index = double(p.X) / width - 0.5;
    // E.g. column width 40 and live pixel 100 give 100 / 40 - 0.5 = 2.0, the centre of point 2; a
    // negative index clamps to 0.
    return std::clamp(index, 0.0, double(PointCount() - 1));
}

void TTableChart::FollowLive()
{
    const std::optional<double> index = LiveIndex();
    if (!index) {
        if (MarkerVisible()) HideMarker();
        return;
    }
    const int below = int(std::floor(*index));
    // Held to the last index so that a clamped index on the last point reads no further; share is
    // 0 there.
    const int above = std::min(below + 1, PointCount() - 1);
    const double share = *index - below;
    const double value = PointValue(below) + (PointValue(above) - PointValue(below)) * share;
    if (MarkerVisible() && MarkerX() == *index && MarkerY() == value) return;
    SetMarker(*index, value);
}

} // namespace quillon::screens

#include "moc_TableChart.cpp"
