#include "InjectionChart.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "CacheBlit.h"

using quillon::tuning::TCycleChart;
using quillon::tuning::TCycleRing;

TInjectionChart::TInjectionChart(QWidget *Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

const std::array<TInjectionChart::TSeries, 3> &TInjectionChart::Series()
{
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
    return {QStringLiteral("Combustion - 0/720 Deg"), QStringLiteral("Exhaust - 180 Deg"),
            QStringLiteral("Intake - 360 Deg"), QStringLiteral("Compression - 540 Deg")};
}

bool TInjectionChart::SetChart(const TCycleChart &Chart)
{
    if (Chart == FChart) return false;
    FChart = Chart;
    // Only the rings change: the title, the legend and the cross around them stay.
    update(RingsRect());
    return true;
}

int TInjectionChart::TitleHeight() const { return fontMetrics().height() + 8; }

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
    g.Outer = std::max(10.0, std::min(area.width(), area.height()) / 2.0 - fontMetrics().height() - 8);
    g.Band = g.Outer / 5;
    return g;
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
    const QRectF out(Centre.x() - Outer, Centre.y() - Outer, 2 * Outer, 2 * Outer);
    const QRectF in(Centre.x() - Inner, Centre.y() - Inner, 2 * Inner, 2 * Inner);
    QPainterPath p;
    p.arcMoveTo(out, Start);
    p.arcTo(out, Start, Span);
    p.arcTo(in, Start + Span, -Span);
    p.closeSubpath();
    return p;
}

// A text with a pale backing, so that it reads over the rings.
QPixmap TextLabel(const QFont &Font, const QString &Text, qreal Ratio)
{
    const QFontMetrics fm(Font);
    QPixmap pm(QSize(fm.horizontalAdvance(Text) + 2, fm.height()) * Ratio);
    pm.setDevicePixelRatio(Ratio);
    pm.fill(QColor(255, 255, 255, 200));
    QPainter p(&pm);
    p.setFont(Font);
    p.setPen(Qt::black);
    p.drawText(1, fm.ascent(), Text);
    return pm;
}

} // namespace

void TInjectionChart::BuildLayers()
{
    const qreal ratio = devicePixelRatioF();
    FStatic = QPixmap(size() * ratio);
    FStatic.setDevicePixelRatio(ratio);
    QPainter p(&FStatic);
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
        p.drawPath(RingPart(g.Centre, o, o - g.Band, 0, 360));
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // The legend, a row a series: its open part in its colour and its closed part in
    // white, behind the series' title where the width allows.
    const int rowHeight = fm.height() + 2;
    const int box = fm.height() - 4;
    int y = area.bottom() + 6;
    int widest = 0;
    for (const TSeries &s : Series())
        widest = std::max(widest, fm.horizontalAdvance(s.Title + QStringLiteral(": ") + s.OpenName + s.ClosedName) +
                                      2 * (box + 16));
    const bool titled = widest + 20 <= width();
    for (const TSeries &s : Series()) {
        const QString title = s.Title + QStringLiteral(": ");
        int x = 10;
        p.setPen(Qt::black);
        if (titled) {
            p.drawText(x, y + fm.ascent(), title);
            x += fm.horizontalAdvance(title);
        }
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
    const QPoint at[] = {{cx + 3, area.top()},
                         {area.right() - fm.horizontalAdvance(texts[1]), cy + 3},
                         {cx - 2 - fm.horizontalAdvance(texts[2]), area.bottom() - 3 - fm.height()},
                         {area.left() + 2, cy - fm.height() - 6}};
    for (int i = 0; i < 4; ++i) FTexts.push_back({at[i] - QPoint(1, 0), TextLabel(font(), texts[i], ratio)});
    FLayersFor = size();
    FLayersFont = font();
}

void TInjectionChart::paintEvent(QPaintEvent *Event)
{
    if (FLayersFor != size() || FLayersFont != font() || FStatic.devicePixelRatio() != devicePixelRatioF())
        BuildLayers();
    QPainter p(this);
    quillon::bound::DrawCacheInBands(p, Event->region(), FStatic);

    // The open part of each ring, outside in: inlet, injector, exhaust.
    const TRingGeometry g = Geometry();
    const TCycleRing *rings[] = {&FChart.Inlet, &FChart.Injector, &FChart.Exhaust};
    for (int i = 0; i < 3; ++i) {
        const TCycleRing &r = *rings[i];
        const double total = r.Closed + r.Open;
        if (!(total > 0) || !(r.Open > 0)) continue;
        const double closed = 360.0 * r.Closed / total;
        const double open = 360.0 * r.Open / total;
        const double mid = g.Outer - i * (g.Band + 3) - g.Band / 2;
        p.setPen(QPen(Series()[size_t(i)].Colour, g.Band, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(g.Centre.x() - mid, g.Centre.y() - mid, 2 * mid, 2 * mid),
                  int(std::lround((r.Rotation + closed) * 16)), std::max(1, int(std::lround(open * 16))));
    }

    // The cross through the chart area and the strokes' texts.
    const QRect area = ChartArea();
    const int cx = (area.left() + area.right()) / 2;
    const int cy = (area.top() + area.bottom()) / 2;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(cx, area.top(), cx, area.bottom());
    p.drawLine(area.left(), cy, area.right(), cy);
    for (const auto &[at, label] : FTexts) p.drawPixmap(at, label);
}
