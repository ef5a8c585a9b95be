#pragma once
// The program's 2-D chart kit, on QCustomPlot. Every 2-D chart of the screens is a
// TChartKit, so they all look alike, stay fast on big series (QCustomPlot's adaptive
// sampling) and draw the same on every platform.
//
// What it gives, in a few calls:
// - One series of a table or grid row: ClearSeries() then AddPoint(value, label) per
//   point (the grids' display-chart hook, TGridChart), or SetPoints(x, y) for a series
//   over a numeric axis. Labelled points sit at x = 0, 1, 2, ... and the bottom axis
//   shows their labels (thinned out so that they never overlap).
// - SetStyle (line, points or both), SetAxisTitles, SetColours, SetValueRange (a fixed
//   value axis; otherwise it follows the data with a margin).
// - A live marker (SetMarker / HideMarker) on a layer of its own: moving it redraws
//   that layer alone, so a marker that follows live data costs next to nothing.
// - RefreshData (TLogChartView): calls OnRefreshData, where the owner re-reads its
//   series, then redraws.
// - Plot(): the QCustomPlot itself, for a window that needs more than one series
//   (several axis rectangles, many graphs, cursors of its own). Such a window adds its
//   own graphs and layers and calls Replot(); the kit's own series is graph 0 and can
//   be hidden with SetSeriesVisible(false).
//
// Changes to the series are drawn once per turn of the event loop, however many
// points were added; Replot() draws at once (tests, snapshots, benchmarks).
//
// A grid's chart: AttachChart(grid, chart) makes the chart the grid's display chart
// until either of them goes, and draws the grid's row 1 in it.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

#include "StringGridLogic.h"
#include "logger/LogViews.h"

class QCustomPlot;
class QCPGraph;
class QCPLayer;
class QCPItemTracer;
class QCPItemStraightLine;

namespace quillon::chart {

enum class TChartStyle { Line, Points, LineAndPoints };

class TChartKit : public QWidget, public bound::TGridChart, public TLogChartView
{
    Q_OBJECT
public:
    explicit TChartKit(QWidget *Parent = nullptr);
    ~TChartKit() override;

    // ---- look ----
    void SetStyle(TChartStyle Style);
    TChartStyle Style() const { return FStyle; }
    void SetAxisTitles(const QString &X, const QString &Y);
    // The series' colour and the live marker's colour.
    void SetColours(const QColor &Series, const QColor &Marker);
    // A fixed value (left) axis; Min >= Max returns to following the data.
    void SetValueRange(double Min, double Max);
    // The bottom axis while the numeric series holds no point (else 0 to 1).
    void SetEmptyKeyRange(double Min, double Max);

    // ---- the series ----
    void ClearSeries() override;
    void AddPoint(double Value, const QString &Label) override;
    // The whole series over a numeric bottom axis (no labels). X and Y are as long.
    void SetPoints(const QVector<double> &X, const QVector<double> &Y);
    int PointCount() const;
    double PointX(int Index) const;      // NaN outside the series
    double PointValue(int Index) const;  // NaN outside the series
    QString PointLabel(int Index) const;  // empty for a numeric series
    void SetSeriesVisible(bool Visible);
    // Puts the series on a buffered layer of its own (above the grid, below the axes),
    // for a series replaced many times a second: SetPoints that leaves the axes as they
    // are (a fixed value axis, as many points from the same first to the same last key)
    // then draws that layer alone, at once, instead of the whole chart.
    void SetSeriesLayered(bool Own);

    // ---- the live marker ----
    // A cross at (X, Y) in the series' coordinates (the point's index for a labelled
    // series) with a vertical line through it. Only the marker's layer is redrawn.
    void SetMarker(double X, double Y);
    void HideMarker();
    bool MarkerVisible() const;
    double MarkerX() const;
    double MarkerY() const;

    // ---- log views ----
    std::function<void(TChartKit &)> OnRefreshData;
    void RefreshData() override;

    // ---- drawing ----
    QCustomPlot *Plot() const { return FPlot; }
    QCPGraph *Series() const { return FSeries; }
    QCPLayer *MarkerLayer() const { return FMarkerLayer; }
    // Draws everything now.
    void Replot();
    // How often the whole chart and the marker layer alone were drawn (tests check
    // that a marker move does not draw the whole chart).
    int FullReplots() const { return FFullReplots; }
    int MarkerReplots() const { return FMarkerReplots; }
    int SeriesReplots() const { return FSeriesReplots; }

    QSize sizeHint() const override { return {360, 240}; }

private:
    void SeriesChanged();
    void PrepareAxes();  // before each full draw: labels and ranges from the series
    void ApplyStyle();

    QCustomPlot *FPlot = nullptr;
    QCPGraph *FSeries = nullptr;
    QCPLayer *FMarkerLayer = nullptr;
    QCPLayer *FSeriesLayer = nullptr;  // while the series has a layer of its own
    QCPItemTracer *FMarker = nullptr;
    QCPItemStraightLine *FMarkerLine = nullptr;
    TChartStyle FStyle = TChartStyle::LineAndPoints;
    QColor FSeriesColour{0, 90, 200};
    QColor FMarkerColour{220, 30, 30};
    QVector<QString> FLabels;  // one per point of a labelled series
    // The widest of the labels as last measured, in the font they were measured in.
    QVector<QString> FMeasuredLabels;
    QFont FMeasuredFont;
    int FWidestLabel = 1;
    bool FLabelled = true;
    bool FAxesDirty = true;
    double FValueMin = 0, FValueMax = 0;
    double FEmptyKeyMin = 0, FEmptyKeyMax = 1;
    int FFullReplots = 0;
    int FMarkerReplots = 0;
    int FSeriesReplots = 0;
};

// Makes Chart the display chart of Grid (a map grid or a translation grid widget)
// until either of them is destroyed, and draws the grid's row 1 in it.
template <class TGrid>
void AttachChart(TGrid &Grid, TChartKit &Chart)
{
    Grid.SetDisplayChart(&Chart);
    QObject::connect(&Chart, &QObject::destroyed, &Grid, [&Grid] { Grid.SetDisplayChart(nullptr); });
    Grid.RefreshChart();
}

} // namespace quillon::chart
