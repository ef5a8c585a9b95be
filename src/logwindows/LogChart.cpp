/*
 * Draws the analyser plan with QCustomPlot. One base axis rect carries the only visible key axis
 * at the bottom. Its inset layout holds one band per plan band, each an axis rect with its own
 * value axis, placed by percentages of the base's height. Draw matches the plan with what is drawn
 * by id: it adds and removes bands and graphs and restyles them only when their revision changes.
 * The bottom axis's range is copied to every band, so panning by drag and zooming by wheel move
 * all bands together. A vertical cursor line on its own buffered layer follows the mouse without a
 * full replot.
 */
#include "LogChart.h"

#include "AnalyserLogic.h"
#include "ChartSettings.h"

#include <algorithm>
#include <cmath>

namespace quillon::logwindows {

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);
// Room left of the plotting area for the bands' tick labels and titles, and below
// it for the bottom axis's labels.
constexpr int LeftRoom = 10 + 62;
constexpr int BottomRoom = 5 + 24;

// The grid is a separate item in QCustomPlot, so hiding an axis alone would leave its grid lines
// drawn.
void HideAxis(QCPAxis *a)
{
    a->setVisible(false);
    a->grid()->setVisible(false);
}

} // namespace

TLogChart::TLogChart(QWidget *Parent) : QCustomPlot(Parent)
{
    setObjectName(QStringLiteral("LogChart"));
    setBackground(QBrush(m_back));
    // QCustomPlot's own dragging, zooming and selection are switched off. The mouse and wheel
    // handlers below do the panning and zooming, along X only.
    setInteractions(QCP::Interactions());
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);
    setMouseTracking(true);
    // The base rect has fixed margins of 72 pixels left, 5 top, 12 right and 29 bottom. Bands
    // inside it line up whatever their labels are.
    m_base = axisRect(0);
    m_base->setAutoMargins(QCP::msNone);
    m_base->setMargins(QMargins(LeftRoom, 5, 2 + 10, BottomRoom));
    m_base->setBackground(Qt::NoBrush);
    HideAxis(m_base->axis(QCPAxis::atLeft));
    HideAxis(m_base->axis(QCPAxis::atTop));
    HideAxis(m_base->axis(QCPAxis::atRight));
    QCPAxis *x = BottomAxis();
    x->setTickLabelColor(Silver);
    x->setLabelColor(Silver);
    x->grid()->setVisible(true);
    x->grid()->setSubGridVisible(false);
    // The key axis starts at the range 0 to 1.
    x->setRange(0, 1);
    SetBottomGridColour(Qt::white);
    // Every key range change, whether from dragging, the wheel or a rescale, is copied to each
    // band's hidden key axis.
    connect(x, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this](const QCPRange &r) { SyncKeys(r); });

    // The cursor's own layer, drawn into a buffer of its own above everything else.
    addLayer(QStringLiteral("cursor"), layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    m_cursorLayer = layer(QStringLiteral("cursor"));
    m_cursorLayer->setMode(QCPLayer::lmBuffered);
    m_cursor = new QCPItemLine(this);
    m_cursor->setLayer(m_cursorLayer);
    m_cursor->setClipToAxisRect(false);
    m_cursor->setSelectable(false);
    // The ends are placed in widget pixels, not axis coordinates. Clipping is off so the line can
    // span the whole base rect, not just one band.
    m_cursor->start->setType(QCPItemPosition::ptAbsolute);
    m_cursor->end->setType(QCPItemPosition::ptAbsolute);
    m_cursor->setVisible(false);
    // This call sets the cursor's pen, so it must come after m_cursor exists.
    SetBackColour(m_back);
}

// ---- bands ----

void TLogChart::StyleBand(QCPAxisRect *Band, bool Overlay)
{
    // Bands have no margins of their own. Their value axis labels fall in the base's left room.
    Band->setAutoMargins(QCP::msNone);
    Band->setMargins(QMargins(0, 0, 0, 0));
    Band->setBackground(Qt::NoBrush);
    Band->setRangeDrag(Qt::Horizontal);
    Band->setRangeZoom(Qt::Horizontal);
    // Each band's bottom axis stays hidden and only carries the shared key range.
    HideAxis(Band->axis(QCPAxis::atBottom));
    HideAxis(Band->axis(QCPAxis::atTop));
    HideAxis(Band->axis(QCPAxis::atRight));
    QCPAxis *y = ValueAxis(Band);
    y->setVisible(true);
    y->grid()->setVisible(false);
    y->grid()->setSubGridVisible(false);
    y->setTickLabelColor(Silver);
    y->setLabelColor(Silver);
    y->setBasePen(QPen(Qt::white));
    y->setTickLabelPadding(3);
    y->setLabelPadding(2);
    QFont small = y->tickLabelFont();
    // Tick labels and titles on band axes use a 7.5-point font.
    small.setPointSizeF(7.5);
    y->setTickLabelFont(small);
    y->setLabelFont(small);
    // Overlaid axes sit on top of each other: only the values are drawn.
    y->setTicks(!Overlay);
    y->setTickLabels(!Overlay);
    if (Overlay) y->setBasePen(Qt::NoPen);
    // A new band starts at the chart's current key range instead of its own default.
    Band->axis(QCPAxis::atBottom)->setRange(BottomAxis()->range());
}

QCPAxisRect *TLogChart::AddBand(const QString &Title, bool Overlay)
{
    // The band's rect starts at the full size of the base until PlaceBand gives it its share.
    auto *band = new QCPAxisRect(this, true);
    StyleBand(band, Overlay);
    QCPAxis *y = ValueAxis(band);
    y->setLabel(Title);
    // An overlaid band's title is transparent so stacked titles do not overprint each other.
    if (Overlay) y->setLabelColor(Qt::transparent);
    m_base->insetLayout()->addElement(band, QRectF(0, 0, 1, 1));
    // m_bands feeds SyncKeys and FitTickCounts.
    m_bands.push_back(band);
    return band;
}

void TLogChart::RemoveBand(QCPAxisRect *Band)
{
    // A null band is ignored. Its graphs are removed first, then its entry and any dead pointers
    // leave m_bands. Removing it from the inset layout also deletes it.
    if (!Band) return;
    for (QCPGraph *g : Band->graphs()) removeGraph(g);
    std::erase_if(m_bands, [Band](const QPointer<QCPAxisRect> &b) { return b.isNull() || b == Band; });
    m_base->insetLayout()->remove(Band);
}

// Start and End are percentages of the base's height measured from the top. Start 25 and End 75
// give the inset rect (0, 0.25, 1, 0.5). A band not in the layout is left unplaced.
void TLogChart::PlaceBand(QCPAxisRect *Band, double Start, double End)
{
    QCPLayoutInset *inset = m_base->insetLayout();
    for (int i = 0; i < inset->elementCount(); ++i)
        if (inset->elementAt(i) == Band) inset->setInsetRect(i, QRectF(0, Start / 100.0, 1, (End - Start) / 100.0));
}

// This is the inverse of PlaceBand: an inset rect from 0.25 to 0.75 gives {25, 75}. A band that is
// not found gives {0, 0}.
std::pair<double, double> TLogChart::BandExtent(QCPAxisRect *Band) const
{
    QCPLayoutInset *inset = m_base->insetLayout();
    for (int i = 0; i < inset->elementCount(); ++i)
        if (inset->elementAt(i) == Band) {
            const QRectF r = inset->insetRect(i);
            return {r.top() * 100.0, r.bottom() * 100.0};
        }
    return {0, 0};
}

// ---- graphs ----

QCPGraph *TLogChart::AddSeries(QCPAxisRect *Band)
{
    // The graph is drawn against the band's hidden key axis and its value axis. Clicks are
    // resolved by GraphAt, not by selection.
    QCPGraph *g = addGraph(Band->axis(QCPAxis::atBottom), ValueAxis(Band));
    g->setSelectable(QCP::stNone);
    // Long logs: a few points per pixel column, drawn without smoothing.
    g->setAdaptiveSampling(true);
    g->setAntialiased(false);
    g->setAntialiasedScatters(false);
    return g;
}


void TLogChart::RescaleKeys()
{
    // The key range is the union of all graphs' key ranges. Graphs with no data are skipped, and
    // with none at all the range is left alone.
    bool any = false;
    QCPRange all;
    for (int i = 0; i < graphCount(); ++i) {
        bool found = false;
        const QCPRange r = graph(i)->getKeyRange(found);
        if (!found) continue;
        all = any ? QCPRange(std::min(all.lower, r.lower), std::max(all.upper, r.upper)) : r;
        any = true;
    }
    if (!any) return;
    // A zero-width union is widened by half a unit each way: a single key 10 becomes 9.5 to 10.5.
    if (all.size() <= 0) all = QCPRange(all.lower - 0.5, all.upper + 0.5);
    BottomAxis()->setRange(all);
}

void TLogChart::RescaleValues(QCPAxisRect *Band)
{
    QCPAxis *y = ValueAxis(Band);
    bool any = false;
    QCPRange all;
    for (QCPGraph *g : Band->graphs()) {
        bool found = false;
        const QCPRange r = g->getValueRange(found);
        if (!found) continue;
        all = any ? QCPRange(std::min(all.lower, r.lower), std::max(all.upper, r.upper)) : r;
        any = true;
    }
    if (!any) return;
    // A flat band is widened by one unit each way: values all at 5 give 4 to 6.
    if (all.size() <= 0) all = QCPRange(all.lower - 1, all.upper + 1);
    y->setRange(all);
}

void TLogChart::SyncKeys(const QCPRange &Range)
{
    // Bands whose axis rect is already gone are skipped.
    for (const auto &b : m_bands)
        if (b) b->axis(QCPAxis::atBottom)->setRange(Range);
}

// ---- drawn from the plan ----

namespace {

// Ticks every Step along an axis, but never more than the grid allows: a range
// far wider than the step (a zoomed-out axis, a hand-made settings file) takes a
// multiple of the step instead of millions of ticks.
QSharedPointer<QCPAxisTickerFixed> BoundedFixedTicker(double Step)
{
    auto t = QSharedPointer<QCPAxisTickerFixed>::create();
    t->setTickStep(Step);
    // With multiples allowed, the ticker may use a multiple of Step to keep the tick count near
    // MaxGridDivisions.
    t->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    t->setTickCount(int(MaxGridDivisions));
    return t;
}

} // namespace

std::vector<int> TLogChart::Draw(const TAnalyserPlan &Plan)
{
    // What the plan no longer has goes: a band with its graphs, then single graphs.
    std::erase_if(m_drawnBands, [&](const auto &d) {
        const bool kept = std::any_of(Plan.Bands().begin(), Plan.Bands().end(),
                                      [&](const TPlanBand &b) { return b.Id == d.first; });
        if (!kept) RemoveBand(d.second.View);
        return !kept;
    });
    std::erase_if(m_drawnSeries, [&](const auto &d) {
        // A series is kept only while its graph is alive and the plan still has its id. Graphs
        // deleted with a removed band leave null pointers and are dropped here without a second
        // removeGraph.
        const bool kept = d.second.View && Plan.SeriesById(d.first);
        if (!kept && d.second.View) removeGraph(d.second.View);
        return !kept;
    });
    std::vector<int> added;
    for (const TPlanBand &b : Plan.Bands()) {
        // A new band id gets an empty entry here, and its view is created just below.
        TDrawnBand &band = m_drawnBands[b.Id];
        if (!band.View) band.View = AddBand(b.Channel, b.Overlay);
        // Placement runs on every call, so a new Start or End takes effect without a revision
        // change.
        PlaceBand(band.View, b.Start, b.End);
        if (band.Revision != b.Revision) {
            ApplyScale(band.View, b);
            band.Revision = b.Revision;
            // Fixed is recorded so RefreshData leaves fixed scales alone.
            band.Fixed = b.Scale.Fixed;
        }
        for (const TPlanSeries &s : b.Series) {
            TDrawnSeries &series = m_drawnSeries[s.Id];
            if (!series.View) {
                series.View = AddSeries(band.View);
                // The ids of newly created graphs are returned in plan order.
                added.push_back(s.Id);
            }
            if (series.Revision != s.Revision) {
                ApplyLooks(series.View, s);
                series.Revision = s.Revision;
            }
        }
    }
    if (m_lookRevision != Plan.Look().Revision) {
        ApplyLook(Plan.Look());
        m_lookRevision = Plan.Look().Revision;
    }
    // With no log left the chart is as new: the last log's keys and their grid go.
    if (Plan.Bands().empty()) {
        BottomAxis()->setRange(0, 1);
        HideCursor();
    }
    // The band count may have changed, so the tick counts are fitted again.
    FitTickCounts();
    return added;
}

QCPAxisRect *TLogChart::BandView(int Id) const
{
    const auto it = m_drawnBands.find(Id);
    // A missing id or an already deleted view both give null.
    return it == m_drawnBands.end() ? nullptr : it->second.View.data();
}

QCPGraph *TLogChart::SeriesView(int Id) const
{
    const auto it = m_drawnSeries.find(Id);
    return it == m_drawnSeries.end() ? nullptr : it->second.View.data();
}

int TLogChart::SeriesIdOf(const QCPGraph *Graph) const
{
    for (const auto &[id, drawn] : m_drawnSeries)
        if (Graph && drawn.View == Graph) return id;
    return 0;
}

void TLogChart::ApplyScale(QCPAxisRect *Band, const TPlanBand &Plan)
{
    QCPAxis *y = ValueAxis(Band);
    const TPlanScale &s = Plan.Scale;
    y->setTickLabelColor(s.AxisColour);
    // Overlaid axes keep their title and line hidden.
    if (!Plan.Overlay) {
        y->setLabelColor(s.AxisColour);
        y->setBasePen(QPen(s.AxisColour));
    }
    y->setTickPen(QPen(s.GridColour));
    y->setSubTickPen(QPen(s.GridColour));
    y->grid()->setPen(QPen(s.GridColour, 0, Qt::DotLine));
    y->grid()->setVisible(s.Grid);
    // Only a fixed scale sets the range. Otherwise RefreshData fits the range to the data.
    if (s.Fixed) y->setRange(s.Min, s.Max);
    const double inc = AxisIncrement(s.Min, s.Max, s.Divisions);
    // A positive increment gives a bounded fixed-step ticker. Otherwise a fixed ticker from before
    // gives way to a default one, and any other ticker stays.
    if (inc > 0) y->setTicker(BoundedFixedTicker(inc));
    else if (y->ticker().dynamicCast<QCPAxisTickerFixed>()) y->setTicker(QSharedPointer<QCPAxisTicker>::create());
}

void TLogChart::ApplyLooks(QCPGraph *Graph, const TPlanSeries &Plan)
{
    // A scatter series has no line and 4-pixel discs. A line series uses a 2-pixel pen.
    if (Plan.Scatter) {
        Graph->setLineStyle(QCPGraph::lsNone);
        Graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Plan.Colour, 4));
        Graph->setPen(QPen(Plan.Colour, 1));
    } else {
        Graph->setLineStyle(QCPGraph::lsLine);
        Graph->setPen(QPen(Plan.Colour, 2));
    }
}

void TLogChart::ApplyLook(const TPlanLook &Look)
{
    BottomAxis()->setVisible(Look.BottomAxis);
    SetBackColour(Look.BackColour);
    SetBottomGridColour(Look.BottomGridColour);
    // With no label colour in the look, the bottom labels keep their current colour.
    if (Look.BottomLabelColour) BottomAxis()->setTickLabelColor(*Look.BottomLabelColour);
}

// ---- looks ----

void TLogChart::SetBackColour(const QColor &C)
{
    m_back = C;
    setBackground(QBrush(C));
    // The cursor stands out from the background as the inverse of silver on it.
    const QRgb rgb = C.rgb() ^ 0xC0C0C0;
    m_cursor->setPen(QPen(QColor(rgb | 0xFF000000u), 1));
}

void TLogChart::SetBottomGridColour(const QColor &C)
{
    m_gridColour = C;
    QCPAxis *x = BottomAxis();
    QPen dotted(C, 0, Qt::DotLine);
    // Grid lines are dotted, while ticks and the axis line are solid in the same colour.
    x->grid()->setPen(dotted);
    x->setTickPen(QPen(C));
    x->setSubTickPen(QPen(C));
    x->setBasePen(QPen(C));
}


// ---- cursor ----

void TLogChart::ShowCursorAt(int X)
{
    // X is in widget pixels. The line spans the base rect from top to bottom, and only the cursor
    // layer is redrawn.
    const QRect r = m_base->rect();
    m_cursorX = X;
    m_cursor->start->setCoords(X, r.top());
    m_cursor->end->setCoords(X, r.bottom());
    m_cursor->setVisible(true);
    m_cursorLayer->replot();
}

void TLogChart::HideCursor()
{
    // The stored position is always cleared, but the layer is redrawn only if the line was
    // showing.
    m_cursorX = -1;
    if (!m_cursor->visible()) return;
    m_cursor->setVisible(false);
    m_cursorLayer->replot();
}

bool TLogChart::CursorShown() const { return m_cursor->visible(); }

void TLogChart::RefreshData()
{
    // Bands with a fixed scale keep their range, and the rest are fitted to their data before a
    // full replot.
    for (const auto &[id, drawn] : m_drawnBands)
        if (drawn.View && !drawn.Fixed) RescaleValues(drawn.View);
    replot();
}

// ---- mouse ----

QCPGraph *TLogChart::GraphAt(const QPointF &Pos, int &Point) const
{
    QCPGraph *best = nullptr;
    // The nearest graph within the selection tolerance wins. The test ignores selectability, so
    // unselectable graphs still count. Point is the first data index found and is left untouched
    // when no graph is near.
    double bestDistance = selectionTolerance();
    for (int i = 0; i < graphCount(); ++i) {
        QCPGraph *g = graph(i);
        QVariant details;
        const double d = g->selectTest(Pos, false, &details);
        if (d < 0 || d > bestDistance) continue;
        const QCPDataSelection s = details.value<QCPDataSelection>();
        if (s.isEmpty()) continue;
        best = g;
        bestDistance = d;
        Point = s.dataRange().begin();
    }
    return best;
}

void TLogChart::mousePressEvent(QMouseEvent *Event)
{
    // Any press hides the cursor. A left press reports a series under the mouse, then starts a
    // drag only inside the base rect and remembers where it began.
    m_buttonDown = true;
    HideCursor();
    if (Event->button() == Qt::LeftButton) {
        int point = -1;
        if (QCPGraph *g = GraphAt(Event->position(), point); g && OnSeriesClick) OnSeriesClick(g, point, Event->modifiers());
        m_dragging = m_base->rect().contains(Event->position().toPoint());
        m_dragFrom = Event->position();
        m_dragRange = BottomAxis()->range();
    }
    Event->accept();
}

void TLogChart::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint p = Event->position().toPoint();
    if (Event->buttons() == Qt::NoButton) {
        // The cursor follows the mouse strictly inside the plotting area.
        const QRect r = m_base->rect();
        // The comparisons are strict, so the rect's edge pixels do not move the cursor.
        if (p.x() > r.left() && p.x() < r.right() && p.y() > r.top() && p.y() < r.bottom()) {
            ShowCursorAt(p.x());
            if (OnCursorMove) OnCursorMove(KeyAt(p.x()));
        }
    } else if (m_dragging && (Event->buttons() & Qt::LeftButton)) {
        // Pan along X only.
        QCPAxis *x = BottomAxis();
        // The shift is measured in key units from the previous mouse position. Moving right gives
        // a negative shift, so the data follows the mouse.
        const double shift = x->pixelToCoord(m_dragFrom.x()) - x->pixelToCoord(Event->position().x());
        x->setRange(m_dragRange.lower + shift, m_dragRange.upper + shift);
        // The start point and range are updated on each move, so the shifts add up step by step.
        m_dragRange = x->range();
        m_dragFrom = Event->position();
        // A queued replot merges many moves into one redraw.
        replot(rpQueuedReplot);
    }
    Event->accept();
}

void TLogChart::mouseReleaseEvent(QMouseEvent *Event)
{
    m_buttonDown = false;
    m_dragging = false;
    if (OnMouseUp) OnMouseUp();
    Event->accept();
}

void TLogChart::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (OnDoubleClick) OnDoubleClick();
    Event->accept();
}

void TLogChart::wheelEvent(QWheelEvent *Event)
{
    // Zoom along X only, about the key under the mouse.
    const double steps = Event->angleDelta().y() / 120.0;
    if (steps != 0) {
        BottomAxis()->scaleRange(std::pow(0.85, steps), KeyAt(int(Event->position().x())));
        replot(rpQueuedReplot);
    }
    Event->accept();
}

void TLogChart::FitTickCounts()
{
    // About one label per 100 pixels across and per 40 pixels up a band.
    BottomAxis()->ticker()->setTickCount(std::clamp(width() / 100, 2, 10));
    // With no bands the divisor is 1. For example, a height of 600 over 3 bands gives 600/3/40 = 5
    // ticks per band.
    const int bands = std::max(int(m_bands.size()), 1);
    // An axis with a fixed step keeps its step (its tick count only bounds the ticks).
    for (const auto &b : m_bands)
        if (b && !ValueAxis(b)->ticker().dynamicCast<QCPAxisTickerFixed>())
            ValueAxis(b)->ticker()->setTickCount(std::clamp(height() / bands / 40, 2, 8));
}

void TLogChart::resizeEvent(QResizeEvent *Event)
{
    // Tick counts are fitted to the new size before the base class handles the resize.
    FitTickCounts();
    QCustomPlot::resizeEvent(Event);
    // The old cursor position means nothing in the new size.
    m_cursorX = -1;
    m_cursor->setVisible(false);
}

} // namespace quillon::logwindows

#include "moc_LogChart.cpp"
