/*
 * Wraps a QCustomPlot in a widget with one graph, filled either as labelled points at keys 0, 1, 2
 * … (ClearSeries, AddPoint) or as a numeric series (SetPoints); FLabelled records which. Setters
 * mark the axes dirty and queue a replot, and the plot's beforeReplot signal then runs
 * PrepareAxes, which builds the bottom axis and the value range from the series. The marker, and
 * on request the series, sit on buffered layers of their own, so moving the marker or replacing a
 * series of unchanged extent redraws that layer alone. Counters record each kind of draw.
 */
#include "ChartKit.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace quillon::chart {

namespace {

constexpr double kValueMargin = 0.08;  // of the value span, above and below the data
constexpr int kLabelGap = 8;           // pixels between two bottom-axis labels

} // namespace

TChartKit::TChartKit(QWidget *Parent) : QWidget(Parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPlot = new QCustomPlot(this);
    FPlot->setObjectName(QStringLiteral("ChartKitPlot"));
    layout->addWidget(FPlot);

    // Graph 0 is the kit's own series; windows that add graphs of their own leave it at that
    // index.
    FSeries = FPlot->addGraph();
    FSeries->setAdaptiveSampling(true);

    // The marker draws into a buffer of its own above everything, so moving it
    // repaints that buffer alone. Every other layer shares one buffer: a full draw
    // clears and copies each buffer whole, so two cost half as much as four.
    QCPLayer *overlay = FPlot->layer(QStringLiteral("overlay"));
    overlay->setMode(QCPLayer::lmLogical);
    FPlot->addLayer(QStringLiteral("marker"), overlay, QCustomPlot::limAbove);
    FMarkerLayer = FPlot->layer(QStringLiteral("marker"));
    FMarkerLayer->setMode(QCPLayer::lmBuffered);
    FMarkerLine = new QCPItemStraightLine(FPlot);
    FMarkerLine->setLayer(FMarkerLayer);
    FMarker = new QCPItemTracer(FPlot);
    FMarker->setLayer(FMarkerLayer);
    FMarker->setStyle(QCPItemTracer::tsCircle);
    FMarker->setSize(10);
    // A straight line through (x, 0) and (x, 1) is vertical at x whatever the value range;
    // SetMarker moves both points together.
    FMarkerLine->point1->setCoords(0, 0);
    FMarkerLine->point2->setCoords(0, 1);
    FMarker->setVisible(false);
    FMarkerLine->setVisible(false);

    // Every full draw, queued or immediate, is counted and lays out the axes first, so the ranges
    // match the series being drawn.
    connect(FPlot, &QCustomPlot::beforeReplot, this, [this] {
        ++FFullReplots;
        PrepareAxes();
    });
    ApplyStyle();
}

TChartKit::~TChartKit() = default;

void TChartKit::SetStyle(TChartStyle Style)
{
    FStyle = Style;
    ApplyStyle();
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartKit::SetAxisTitles(const QString &X, const QString &Y)
{
    FPlot->xAxis->setLabel(X);
    FPlot->yAxis->setLabel(Y);
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartKit::SetColours(const QColor &Series, const QColor &Marker)
{
    FSeriesColour = Series;
    FMarkerColour = Marker;
    ApplyStyle();
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartKit::SetValueRange(double Min, double Max)
{
    FValueMin = Min;
    FValueMax = Max;
    SeriesChanged();
}

void TChartKit::SetEmptyKeyRange(double Min, double Max)
{
    FEmptyKeyMin = Min;
    FEmptyKeyMax = Max;
    SeriesChanged();
}

void TChartKit::ApplyStyle()
{
    QPen pen(FSeriesColour, 2);
    FSeries->setPen(pen);
    // Points drops the line and draws 7-pixel discs, LineAndPoints keeps the line with 5-pixel
    // discs, and Line draws no discs.
    FSeries->setLineStyle(FStyle == TChartStyle::Points ? QCPGraph::lsNone : QCPGraph::lsLine);
    if (FStyle == TChartStyle::Line) FSeries->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    else
        FSeries->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssDisc, FSeriesColour, FSeriesColour, FStyle == TChartStyle::Points ? 7 : 5));
    FMarker->setPen(QPen(FMarkerColour, 2));
    FMarker->setBrush(Qt::NoBrush);
    FMarkerLine->setPen(QPen(FMarkerColour, 1, Qt::DashLine));
}

void TChartKit::ClearSeries()
{
    FSeries->data()->clear();
    FLabels.clear();
    // Clearing always returns to a labelled series, so the next draw puts text labels on the
    // bottom axis again.
    FLabelled = true;
    SeriesChanged();
}

void TChartKit::AddPoint(double Value, const QString &Label)
{
    // A labelled point added to a numeric series first empties it, so each key equals its label's
    // index.
    if (!FLabelled) ClearSeries();
    // The key is the number of labels so far: after three points the next one sits at x = 3.
    FSeries->addData(double(FLabels.size()), Value);
    FLabels.push_back(Label);
    SeriesChanged();
}

void TChartKit::SetPoints(const QVector<double> &X, const QVector<double> &Y)
{
    // Only the shorter of X and Y is used: with 5 keys and 4 values, 4 points are set.
    const qsizetype n = std::min(X.size(), Y.size());
    // The axes were drawn for the series as it is and would come out the same.
    const bool axesKept = FSeriesLayer && !FLabelled && !FAxesDirty && FValueMax > FValueMin && n > 0 &&
                          n == PointCount() && X.first() == PointX(0) && X[n - 1] == PointX(int(n) - 1);
    FLabels.clear();
    FLabelled = false;
    FSeries->setData(X.first(n), Y.first(n));
    if (!axesKept) {
        SeriesChanged();
        return;
    }
    // The axes stay as drawn, so only the series layer is redrawn, at once; axesKept already
    // required that this layer exists.
    ++FSeriesReplots;
    FSeriesLayer->replot();
}

int TChartKit::PointCount() const { return FSeries->dataCount(); }

double TChartKit::PointX(int Index) const
{
    // Indexes outside the data give NaN; in a labelled series the point at index i has key i.
    return Index >= 0 && Index < PointCount() ? (FSeries->data()->constBegin() + Index)->key : qQNaN();
}

double TChartKit::PointValue(int Index) const
{
    return Index >= 0 && Index < PointCount() ? (FSeries->data()->constBegin() + Index)->value : qQNaN();
}

QString TChartKit::PointLabel(int Index) const
{
    return FLabelled && Index >= 0 && Index < FLabels.size() ? FLabels[Index] : QString();
}

void TChartKit::SetSeriesVisible(bool Visible)
{
    FSeries->setVisible(Visible);
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartKit::SetSeriesLayered(bool Own)
{
    // Asking for the state already in place does nothing.
    if (Own == (FSeriesLayer != nullptr)) return;
    if (Own) {
        FPlot->addLayer(QStringLiteral("series"), FPlot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
        FSeriesLayer = FPlot->layer(QStringLiteral("series"));
        FSeriesLayer->setMode(QCPLayer::lmBuffered);
        FSeries->setLayer(FSeriesLayer);
    } else {
        FSeries->setLayer(QStringLiteral("main"));
        // The graph leaves the layer before it is removed, and the cleared pointer makes SetPoints
        // fall back to queued full draws.
        FPlot->removeLayer(FSeriesLayer);
        FSeriesLayer = nullptr;
    }
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartKit::SeriesChanged()
{
    FAxesDirty = true;
    // However many points a refresh adds, the chart is drawn once, when the event
    // loop next runs.
    FPlot->replot(QCustomPlot::rpQueuedReplot);
}

// The labelled branch rebuilds its ticks and range on every full draw, as the number of labels
// that fit depends on the present width; the numeric x range and the value range are recomputed
// only while FAxesDirty is set.
void TChartKit::PrepareAxes()
{
    QCPAxis *x = FPlot->xAxis;
    QCPAxis *y = FPlot->yAxis;
    if (FLabelled) {
        // The labels at the point indexes, every k-th one so that none overlaps.
        const int n = int(FLabels.size());
        // A grid's refresh adds the same headings again: they are measured once.
        if (FLabels != FMeasuredLabels || x->tickLabelFont() != FMeasuredFont) {
            const QFontMetrics metrics(x->tickLabelFont());
            FWidestLabel = 1;
            for (const QString &l : std::as_const(FLabels)) FWidestLabel = std::max(FWidestLabel, metrics.horizontalAdvance(l));
            FMeasuredLabels = FLabels;
            FMeasuredFont = x->tickLabelFont();
        }
        const int widest = FWidestLabel;
        // The room the axis will have after this drawing's layout: the plot's present
        // size less the margins of the last layout (the axis rectangle itself still
        // has the size of the last drawing, which may have been before any layout).
        const QMargins m = FPlot->axisRect()->margins();
        // Before the first layout the margins are zero, so 80 pixels are assumed.
        const int margins = m.left() + m.right() > 0 ? m.left() + m.right() : 80;
        const int width = std::max(1, FPlot->viewport().width() - margins);
        const int fit = std::max(1, width / (widest + kLabelGap));
        // E.g. width 400 and widest label 42: fit = 400 / 50 = 8; with 20 points every = (20 + 7)
        // / 8 = 3, so ticks sit at 0, 3, …, 18.
        const int every = std::max(1, (n + fit - 1) / fit);
        // A text ticker already on the axis is reused and cleared; otherwise a new one replaces
        // the numeric ticker.
        auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(x->ticker());
        if (!ticker) {
            ticker = QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText);
            x->setTicker(ticker);
        }
        ticker->clear();
        for (int i = 0; i < n; i += every) ticker->addTick(i, FLabels[i]);
        // Half a step of room around the first and last index keeps the end points off the edges;
        // with no points the axis shows 0 to 1.
        if (n == 0) x->setRange(0, 1);
        else x->setRange(-0.5, n - 0.5);
    } else if (FAxesDirty) {
        // A numeric series replaces a text ticker left from labelled points with a numeric one.
        if (qSharedPointerDynamicCast<QCPAxisTickerText>(x->ticker()))
            x->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        bool found = false;
        const QCPRange keys = FSeries->getKeyRange(found);
        // Keys that are all equal give a range of size zero, widened by one on each side: keys all
        // 5 show 4 to 6.
        if (found && keys.size() > 0) x->setRange(keys);
        else if (found) x->setRange(keys.lower - 1, keys.upper + 1);
        else x->setRange(FEmptyKeyMin, FEmptyKeyMax);
    }
    if (!FAxesDirty) return;
    FAxesDirty = false;
    // A fixed range applies only while Max exceeds Min; Min >= Max follows the data.
    if (FValueMax > FValueMin) {
        y->setRange(FValueMin, FValueMax);
        return;
    }
    bool found = false;
    const QCPRange values = FSeries->getValueRange(found);
    if (!found) y->setRange(0, 1);
    else if (values.size() <= 0) y->setRange(values.lower - 1, values.upper + 1);
    else {
        // E.g. values 10 to 60: margin = 50 × 0.08 = 4, axis from 6 to 64.
        const double margin = values.size() * kValueMargin;
        y->setRange(values.lower - margin, values.upper + margin);
    }
}

void TChartKit::SetMarker(double X, double Y)
{
    FMarker->position->setCoords(X, Y);
    FMarkerLine->point1->setCoords(X, 0);
    FMarkerLine->point2->setCoords(X, 1);
    FMarker->setVisible(true);
    FMarkerLine->setVisible(true);
    ++FMarkerReplots;
    FMarkerLayer->replot();
}

void TChartKit::HideMarker()
{
    // Hiding a marker that is already hidden skips both the draw and the count.
    if (!FMarker->visible()) return;
    FMarker->setVisible(false);
    FMarkerLine->setVisible(false);
    ++FMarkerReplots;
    FMarkerLayer->replot();
}

bool TChartKit::MarkerVisible() const { return FMarker->visible(); }

double TChartKit::MarkerX() const { return FMarker->position->key(); }

double TChartKit::MarkerY() const { return FMarker->position->value(); }

// The axes are marked dirty even if the owner changed nothing, and the draw happens at once
// instead of being queued.
void TChartKit::RefreshData()
{
    if (OnRefreshData) OnRefreshData(*this);
    FAxesDirty = true;
    Replot();
}

void TChartKit::Replot() { FPlot->replot(QCustomPlot::rpImmediateRefresh); }

} // namespace quillon::chart

#include "moc_ChartKit.cpp"
