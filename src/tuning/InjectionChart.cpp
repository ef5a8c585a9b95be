/*
 * Draws three concentric timing rings over a white chart area and caches everything that does not
 * move in pixmaps. BuildLayers paints the background, title, legend, white rings and stroke-text
 * pictures into FStatic. It also paints each ring fully open in its colour into FOpenRings.
 * paintEvent rebuilds these layers when the size, font or pixel ratio changed, blits FStatic, and
 * shows each coloured ring only through a wedge over its open arc. SetChart compares old and new
 * open arcs and asks for a repaint only of the sectors their ends swept. Angles are sixteenths of
 * a degree, anticlockwise from three o'clock, as QPainter's arcs use.
 */
#include "InjectionChart.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CacheBlit.h"

using quillon::tuning::TCycleChart;
using quillon::tuning::TCycleRing;

TInjectionChart::TInjectionChart(QWidget *Parent) : QWidget(Parent)
{
    // paintEvent lays FStatic, which covers the whole widget, under everything else, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

const std::array<TInjectionChart::TSeries, 3> &TInjectionChart::Series()
{
    // Built once, on the first call. The order (inlet, injector, exhaust) is the ring index 0 to 2
    // used by SetChart, BuildLayers and paintEvent.
    static const std::array<TSeries, 3> series = {{
        {QStringLiteral("Inlet Valve Timing"), QColor(0, 160, 0), QStringLiteral("Inlet Closed"),
         QStringLiteral("Inlet Open")},
        {QStringLiteral("Injector timing"), QColor(0, 0, 255), QStringLiteral("Injector Closed"),
         QStringLiteral("Injector Open")},
        {QStringLiteral("Exhaust Valve Timing"), QColor(220, 0, 0), QStringLiteral("Exhaust Closed"),
         QStringLiteral("Exhaust open")},
    }};
    return series;
}

QStringList TInjectionChart::StrokeTexts()
{
    // Order is top, right, bottom, left, matching the positions BuildLayers gives the text
    // pictures.
    return {QStringLiteral("Combustion - 0/720 Deg"), QStringLiteral("Exhaust - 180 Deg"),
            QStringLiteral("Intake - 360 Deg"), QStringLiteral("Compression - 540 Deg")};
}

bool TInjectionChart::SetChart(const TCycleChart &Chart)
{
    // An equal chart queues no repaint and returns false, so feeding the same data again paints
    // nothing.
    if (Chart == FChart) return false;
    // Only the rings change, and of a ring only the sectors its open part's ends swept
    // (a live datagram moves them a little): the title, the legend, the cross and the
    // rest of the rings stay.
    const TCycleRing *before[] = {&FChart.Inlet, &FChart.Injector, &FChart.Exhaust};
    const TCycleRing *after[] = {&Chart.Inlet, &Chart.Injector, &Chart.Exhaust};
    // One full turn is 5760 sixteenths.
    constexpr int turn = 360 * 16;
    // The way from one angle to another, the short way round.
    const auto swept = [](int From, int To) {
        // Example: swept(5700, 60) gives d = -5640, which is at most -2880, so 5760 is added to
        // give 120: the short way across zero.
        int d = (To - From) % turn;
        if (d > turn / 2) d -= turn;
        if (d <= -turn / 2) d += turn;
        return d;
    };
    QRegion dirty;
    for (int i = 0; i < 3; ++i) {
        const std::optional<TOpenArc> a = OpenArc(*before[i]), b = OpenArc(*after[i]);
        // Equal arcs, or both absent, need no repaint for this ring.
        if (a == b) continue;
        // A ring that appears, vanishes or is open all round has no two ends to track, so the
        // whole ring is repainted.
        if (!a || !b || a->Span >= turn || b->Span >= turn) {
            dirty += SectorRect(i, 0, turn);
            continue;
        }
        const int startMoved = swept(a->Start, b->Start);
        const int endMoved = swept(a->Start + a->Span, b->Start + b->Span);
        // An end moving more than a quarter turn (1440) counts as a jump and repaints the whole
        // ring.
        if (std::abs(startMoved) > turn / 4 || std::abs(endMoved) > turn / 4) {
            dirty += SectorRect(i, 0, turn);
            continue;
        }
        // A sector from the old start over the signed move covers both the old and the new start.
        // Example: 1000 to 1040 gives SectorRect(i, 1000, 40).
        dirty += SectorRect(i, a->Start, startMoved);
        dirty += SectorRect(i, a->Start + a->Span, endMoved);
    }
    // The dirty rects were taken from the old arcs, so the new chart is stored only after them,
    // before the queued paint reads it.
    FChart = Chart;
    // dirty can be empty when the charts differ without moving any arc; true is still returned.
    update(dirty);
    return true;
}

std::optional<TInjectionChart::TOpenArc> TInjectionChart::OpenArc(const TCycleRing &Ring)
{
    const double total = Ring.Closed + Ring.Open;
    // The negated comparisons also reject NaN. A non-positive total or open part means the ring is
    // closed all round.
    if (!(total > 0) || !(Ring.Open > 0)) return std::nullopt;
    const double closed = 360.0 * Ring.Closed / total;
    const double open = 360.0 * Ring.Open / total;
    // The open part follows the closed part from Rotation. Example: Closed 270, Open 90, Rotation
    // 0 gives Start 4320 and Span 1440. The span is at least 1, so a tiny open part still yields
    // an arc.
    return TOpenArc{int(std::lround((Ring.Rotation + closed) * 16)), std::max(1, int(std::lround(open * 16)))};
}

int TInjectionChart::TitleHeight() const { return fontMetrics().height() + 8; }

// Three legend rows of text height plus 2, the same row height BuildLayers uses, plus an 8 px
// margin.
int TInjectionChart::LegendHeight() const { return 3 * (fontMetrics().height() + 2) + 8; }

QRect TInjectionChart::ChartArea() const
{
    return rect().adjusted(6, TitleHeight(), -6, -LegendHeight());
}

TInjectionChart::TRingGeometry TInjectionChart::Geometry() const
{
    const QRect area = ChartArea();
    TRingGeometry g;
    g.Centre = QRectF(area).center();
    // Leaves a text line plus 8 px between the rings and the area's edge for the stroke texts, and
    // never goes below 10. Example: a 400x300 area with 16 px text gives 150 - 16 - 8 = 126.
    g.Outer = std::max(10.0, std::min(area.width(), area.height()) / 2.0 - fontMetrics().height() - 8);
    g.Band = g.Outer / 5;
    return g;
}

QRect TInjectionChart::SectorRect(int Index, int From, int Span) const
{
    const TRingGeometry g = Geometry();
    // The outer radius steps in by Band + 3 per ring, as in BuildLayers. It is padded 2 px outward
    // and the band plus 4 px inward so that pen and antialiased edges fall inside; inner is
    // clamped at 0.
    const double outer = g.Outer - Index * (g.Band + 3) + 2, inner = std::max(0.0, outer - g.Band - 4);
    const QPointF &c = g.Centre;
    // A whole turn is the bounding square of the ring's circle, grown by 1 px.
    if (std::abs(Span) >= 360 * 16)
        return QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer).toAlignedRect().adjusted(-1, -1, 1, 1);
    // lo and hi order the two ends, so a negative Span works the same.
    const int lo = std::min(From, From + Span), hi = std::max(From, From + Span);
    // y is subtracted because screen y grows downward while the angles run anticlockwise.
    const auto at = [&c](double Radius, double Sixteenths) {
        const double a = Sixteenths / 16.0 * std::numbers::pi / 180.0;
        return QPointF(c.x() + Radius * std::cos(a), c.y() - Radius * std::sin(a));
    };
    // The outer and inner points at both ends bound the sector except where it passes an axis.
    QRectF r(at(outer, lo), at(inner, lo));
    r = r.normalized() | QRectF(at(outer, hi), at(inner, hi)).normalized();
    // The sector reaches further where it crosses a quarter of the turn.
    const int firstQuarter = int(std::ceil(lo / (90.0 * 16)));
    for (int q = firstQuarter; q * 90 * 16 <= hi; ++q) {
        const QPointF p = at(outer, q * 90 * 16);
        r |= QRectF(p, QSizeF(0.01, 0.01));
    }
    return r.toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRect TInjectionChart::RingsRect() const
{
    const TRingGeometry g = Geometry();
    return QRectF(g.Centre.x() - g.Outer - 2, g.Centre.y() - g.Outer - 2, 2 * g.Outer + 4, 2 * g.Outer + 4)
        .toAlignedRect();
}

namespace {

// One part of a ring: Span degrees from Start, anticlockwise from three o'clock.
QPainterPath RingPart(const QPointF &Centre, double Outer, double Inner, double Start, double Span)
{
    // Bounding squares of the two circles, as the arc calls take them.
    const QRectF out(Centre.x() - Outer, Centre.y() - Outer, 2 * Outer, 2 * Outer);
    const QRectF in(Centre.x() - Inner, Centre.y() - Inner, 2 * Inner, 2 * Inner);
    QPainterPath p;
    // arcMoveTo puts the start on the outer circle at Start without a line from the origin.
    p.arcMoveTo(out, Start);
    p.arcTo(out, Start, Span);
    // Returning along the inner arc in reverse and closing gives an annular sector. Angles here
    // are in degrees.
    p.arcTo(in, Start + Span, -Span);
    p.closeSubpath();
    return p;
}

// The wedge from the centre over an arc (sixteenths of a degree), reaching past Radius.
QPainterPath Wedge(const QPointF &Centre, double Radius, int Start, int Span)
{
    // Reaching well past Radius lets the wedge cover the outer ring and its pen whole.
    const double reach = Radius * 1.5 + 4;
    // Chords span at most 45 degrees, so at 1.5 R a chord's middle stays near 1.5 R * cos(22.5) ≈
    // 1.39 R, outside the rings. A zero span still takes one step.
    const int steps = std::max(1, int(std::ceil(std::abs(Span) / (45.0 * 16))));
    QPainterPath p(Centre);
    for (int k = 0; k <= steps; ++k) {
        const double a = (Start + Span * double(k) / steps) / 16.0 * std::numbers::pi / 180.0;
        p.lineTo(Centre.x() + reach * std::cos(a), Centre.y() - reach * std::sin(a));
    }
    p.closeSubpath();
    return p;
}

// A text with a pale backing, so that it reads over the rings.
QPixmap TextLabel(const QFont &Font, const QString &Text, qreal Ratio)
{
    const QFontMetrics fm(Font);
    QPixmap pm(QSize(fm.horizontalAdvance(Text) + 2, fm.height()) * Ratio);
    pm.setDevicePixelRatio(Ratio);
    // The translucent white (alpha 200) lets the rings show faintly behind the text.
    pm.fill(QColor(255, 255, 255, 200));
    QPainter p(&pm);
    p.setFont(Font);
    p.setPen(Qt::black);
    // 1 px left pad, with the baseline at the ascent.
    p.drawText(1, fm.ascent(), Text);
    return pm;
}

} // namespace

void TInjectionChart::BuildLayers()
{
    // Every layer is made at the device pixel ratio, so it stays sharp on high-density screens.
    const qreal ratio = devicePixelRatioF();
    FStatic = QPixmap(size() * ratio);
    FStatic.setDevicePixelRatio(ratio);
    QPainter p(&FStatic);
    // Window colour for the title and legend bands; only the chart area is white.
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect area = ChartArea();
    p.fillRect(area, Qt::white);
    const QFontMetrics fm = fontMetrics();

    // Title.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 2, width(), TitleHeight() - 2), Qt::AlignCenter, Title());
    p.setFont(font());

    // The rings closed all round (white); the open parts are drawn over them.
    p.setRenderHint(QPainter::Antialiasing, true);
    const TRingGeometry g = Geometry();
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        const double o = g.Outer - i * (g.Band + 3);
        // RingPart takes degrees: each ring is drawn white all round with a grey outline, and the
        // open parts are shown over it at paint time.
        p.drawPath(RingPart(g.Centre, o, o - g.Band, 0, 360));
    }
    // Antialiasing is switched off again for the legend boxes and text drawn with p.
    p.setRenderHint(QPainter::Antialiasing, false);

    // Each ring open all round in its colour.
    for (int i = 0; i < 3; ++i) {
        QPixmap &open = FOpenRings[size_t(i)];
        open = QPixmap(size() * ratio);
        open.setDevicePixelRatio(ratio);
        // Transparent, so only the coloured band shows when this layer is blitted.
        open.fill(Qt::transparent);
        QPainter o(&open);
        // A pen Band wide with flat caps, centred on the middle radius, fills exactly the band
        // from o down to o - Band.
        const double mid = g.Outer - i * (g.Band + 3) - g.Band / 2;
        o.setPen(QPen(Series()[size_t(i)].Colour, g.Band, Qt::SolidLine, Qt::FlatCap));
        o.drawArc(QRectF(g.Centre.x() - mid, g.Centre.y() - mid, 2 * mid, 2 * mid), 0, 360 * 16);
    }

    // The legend, a row a series: its open part in its colour and its closed part in
    // white, behind the series' title where the width allows.
    const int rowHeight = fm.height() + 2;
    const int box = fm.height() - 4;
    // The legend starts 6 px below the chart area.
    int y = area.bottom() + 6;
    int widest = 0;
    // The widest row holds the title, both names and two boxes with their 4 px and 12 px gaps.
    for (const TSeries &s : Series())
        widest = std::max(widest, fm.horizontalAdvance(s.Title + QStringLiteral(": ") + s.OpenName + s.ClosedName) +
                                      2 * (box + 16));
    // Titles are drawn only if the widest row fits with 20 px to spare; otherwise the rows show
    // only the boxes and names.
    const bool titled = widest + 20 <= width();
    for (const TSeries &s : Series()) {
        const QString title = s.Title + QStringLiteral(": ");
        int x = 10;
        p.setPen(Qt::black);
        if (titled) {
            p.drawText(x, y + fm.ascent(), title);
            x += fm.horizontalAdvance(title);
        }
        // The open part comes first in the series colour, then the closed part in white.
        for (const auto &[fill, name] : {std::pair{s.Colour, s.OpenName}, std::pair{QColor(Qt::white), s.ClosedName}}) {
            p.setPen(QColor(96, 96, 96));
            p.setBrush(fill);
            p.drawRect(x, y + 2, box, box);
            p.setPen(Qt::black);
            p.drawText(x + box + 4, y + fm.ascent(), name);
            x += box + 4 + fm.horizontalAdvance(name) + 12;
        }
        y += rowHeight;
    }

    // The stroke texts as small pictures, placed over the rings at each paint.
    const QStringList texts = StrokeTexts();
    const int cx = (area.left() + area.right()) / 2;
    const int cy = (area.top() + area.bottom()) / 2;
    FTexts.clear();
    // Top, right, bottom and left of the cross centre, in StrokeTexts' order.
    const QPoint at[] = {{cx + 3, area.top()},
                         {area.right() - fm.horizontalAdvance(texts[1]), cy + 3},
                         {cx - 2 - fm.horizontalAdvance(texts[2]), area.bottom() - 3 - fm.height()},
                         {area.left() + 2, cy - fm.height() - 6}};
    // Shifted 1 px left to offset the left pad inside TextLabel.
    for (int i = 0; i < 4; ++i) FTexts.push_back({at[i] - QPoint(1, 0), TextLabel(font(), texts[i], ratio)});
    // The size and font the layers were built for, checked by paintEvent.
    FLayersFor = size();
    FLayersFont = font();
}

void TInjectionChart::paintEvent(QPaintEvent *Event)
{
    // Rebuilds when the size, the font or the screen's pixel ratio no longer matches the cached
    // layers.
    if (FLayersFor != size() || FLayersFont != font() || FStatic.devicePixelRatio() != devicePixelRatioF())
        BuildLayers();
    QPainter p(this);
    quillon::bound::DrawCacheInBands(p, Event->region(), FStatic);

    // The open part of each ring, outside in: inlet, injector, exhaust; each its
    // coloured ring seen through the wedge of its open part.
    const TRingGeometry g = Geometry();
    const TCycleRing *rings[] = {&FChart.Inlet, &FChart.Injector, &FChart.Exhaust};
    for (int i = 0; i < 3; ++i) {
        // Without an arc the ring stays as drawn in FStatic, white all round.
        const std::optional<TOpenArc> arc = OpenArc(*rings[i]);
        if (!arc) continue;
        // Only the part of the damaged region within this ring's bounds is drawn.
        const QRegion under = Event->region() & SectorRect(i, 0, 360 * 16);
        if (under.isEmpty()) continue;
        // An open part of a whole turn skips the clip and shows the full coloured ring.
        if (arc->Span < 360 * 16) p.setClipPath(Wedge(g.Centre, g.Outer, arc->Start, arc->Span));
        quillon::bound::DrawCacheInBands(p, under, FOpenRings[size_t(i)]);
        // Clipping is cleared so the next ring and the cross are not cut by this wedge.
        p.setClipping(false);
    }

    // The cross through the chart area and the strokes' texts.
    const QRect area = ChartArea();
    const int cx = (area.left() + area.right()) / 2;
    const int cy = (area.top() + area.bottom()) / 2;
    p.setPen(QPen(Qt::black, 1));
    quillon::bound::DrawVerticalLineInBands(p, cx, area.top(), area.bottom());
    p.drawLine(area.left(), cy, area.right(), cy);
    // The texts go last so they read over the rings and the cross.
    for (const auto &[at, label] : FTexts) p.drawPixmap(at, label);
}

#include "moc_InjectionChart.cpp"
