#include "InjectionChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    update();
    return true;
}

int TInjectionChart::TitleHeight() const { return fontMetrics().height() + 8; }

int TInjectionChart::LegendHeight() const { return 3 * (fontMetrics().height() + 2) + 8; }

QRect TInjectionChart::ChartArea() const
{
    return rect().adjusted(6, TitleHeight(), -6, -LegendHeight());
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

void DrawRing(QPainter &P, const QPointF &Centre, double Outer, double Inner, const TCycleRing &Ring,
              const QColor &Colour)
{
    const double total = Ring.Closed + Ring.Open;
    if (!(total > 0)) return;
    const double closed = 360.0 * Ring.Closed / total;
    const double open = 360.0 * Ring.Open / total;
    P.setPen(QPen(QColor(128, 128, 128), 1));
    P.setBrush(Qt::white);
    P.drawPath(RingPart(Centre, Outer, Inner, Ring.Rotation, closed));
    P.setBrush(Colour);
    P.drawPath(RingPart(Centre, Outer, Inner, Ring.Rotation + closed, open));
}

} // namespace

void TInjectionChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect area = ChartArea();
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics fm = fontMetrics();

    // Title.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 2, width(), TitleHeight() - 2), Qt::AlignCenter, Title());
    p.setFont(font());

    // The rings, outside in: inlet, injector, exhaust; room left for the texts.
    const QPointF centre = QRectF(area).center();
    const double outer = std::max(10.0, std::min(area.width(), area.height()) / 2.0 - fm.height() - 8);
    const double band = outer / 5;
    const TCycleRing *rings[] = {&FChart.Inlet, &FChart.Injector, &FChart.Exhaust};
    for (int i = 0; i < 3; ++i) {
        const double o = outer - i * (band + 3);
        DrawRing(p, centre, o, o - band, *rings[i], Series()[size_t(i)].Colour);
    }

    // The cross and the strokes' texts.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    const int cx = (area.left() + area.right()) / 2;
    const int cy = (area.top() + area.bottom()) / 2;
    p.drawLine(cx, area.top(), cx, area.bottom());
    p.drawLine(area.left(), cy, area.right(), cy);
    // The texts lie over the rings: a pale backing keeps them readable.
    const QStringList texts = StrokeTexts();
    const auto text = [&](int X, int Baseline, const QString &Text) {
        const QRect box(X - 1, Baseline - fm.ascent(), fm.horizontalAdvance(Text) + 2, fm.height());
        p.fillRect(box, QColor(255, 255, 255, 200));
        p.drawText(X, Baseline, Text);
    };
    text(cx + 3, area.top() + fm.ascent(), texts[0]);
    text(area.right() - fm.horizontalAdvance(texts[1]), cy + 3 + fm.ascent(), texts[1]);
    text(cx - 2 - fm.horizontalAdvance(texts[2]), area.bottom() - 3 - fm.descent(), texts[2]);
    text(area.left() + 2, cy - fm.height() - 6 + fm.ascent(), texts[3]);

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
}
