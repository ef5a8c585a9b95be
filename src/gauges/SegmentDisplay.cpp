/*
 * Turns a value into one symbol and point flag per seven-segment cell and paints each cell's
 * segments lit or dimmed. SegmentCells formats and lays out the text, SegmentMask picks the
 * segments for a symbol, and TSegmentDisplay keeps the cells, recomputing them on a new value or
 * props and repainting only when they differ.
 */
#include "SegmentDisplay.h"

#include "NumberFormat.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace quillon::gauges {

std::vector<TSegmentCell> SegmentCells(const TSegmentProps &P, double Value)
{
    // Cells are whole digits then decimals; negative counts count as zero.
    const int digits = std::max(P.Digits, 0), decimals = std::max(P.Decimals, 0);
    std::vector<TSegmentCell> cells(size_t(digits + decimals));
    if (cells.empty()) return cells;
    QString pattern = QStringLiteral("0");
    if (decimals > 0) pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    const QString text = FormatFloat(pattern, Value, FormatSettings{QLatin1Char('.')});
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString body = negative ? text.mid(1) : text;
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? body : body.left(dot);
    const QString fraction = dot < 0 ? QString() : body.mid(dot + 1);
    // With no whole cells a zero whole part is dropped, so 0.5 still fits in decimal cells only.
    if (digits == 0 && whole == QLatin1String("0")) whole.clear();
    if (decimals > 0 && digits > 0) cells[size_t(digits - 1)].Point = true;
    // A whole part too wide for the cells, sign included, shows all dashes: 123 on two digits
    // gives "--".
    if (whole.size() + (negative ? 1 : 0) > digits) {
        for (auto &c : cells) c.Symbol = '-';
        return cells;
    }
    // With Digits 3, Decimals 1 and text "-2.5": whole "2" becomes " -2", plus "5", giving ' ',
    // '-', '2', '5' with the point on cell 2; with leading zeros the whole part is padded to "02"
    // first, giving "-025".
    QString shown = whole;
    if (P.LeadingZeros) shown = shown.rightJustified(digits - (negative ? 1 : 0), QLatin1Char('0'));
    if (negative) shown.prepend(QLatin1Char('-'));
    shown = shown.rightJustified(digits, QLatin1Char(' ')) + fraction;
    for (size_t i = 0; i < cells.size(); ++i) cells[i].Symbol = char(shown.at(qsizetype(i)).toLatin1());
    return cells;
}

uint8_t SegmentMask(char Symbol)
{
    // Bits: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
    static const uint8_t digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Bit order matches the segments drawn in paintEvent; any other symbol, such as a space,
    // lights nothing.
    if (Symbol >= '0' && Symbol <= '9') return digits[Symbol - '0'];
    if (Symbol == '-') return 0x40;
    return 0;
}

} // namespace quillon::gauges

using namespace quillon;
using namespace quillon::gauges;

namespace {

bool SameCells(const std::vector<TSegmentCell> &a, const std::vector<TSegmentCell> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TSegmentCell &x, const TSegmentCell &y) {
        return x.Symbol == y.Symbol && x.Point == y.Point;
    });
}

// One segment as a six-sided bar from P0 to P1 of thickness T.
QPolygonF SegmentBar(QPointF P0, QPointF P1, double T)
{
    const bool horizontal = P0.y() == P1.y();
    const double h = T / 2;
    if (horizontal)
        return QPolygonF({P0, {P0.x() + h, P0.y() - h}, {P1.x() - h, P1.y() - h}, P1, {P1.x() - h, P1.y() + h},
                          {P0.x() + h, P0.y() + h}});
    // Any non-horizontal bar is treated as vertical; both ends are points and the sides are inset
    // by half the thickness.
    return QPolygonF({P0, {P0.x() + h, P0.y() + h}, {P1.x() + h, P1.y() - h}, P1, {P1.x() - h, P1.y() - h},
                      {P0.x() - h, P0.y() + h}});
}

} // namespace

TSegmentDisplay::TSegmentDisplay(QWidget *AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FCells = SegmentCells(F, FValue);
}

void TSegmentDisplay::SetProps(const TSegmentProps &P)
{
    F = P;
    FCells = SegmentCells(F, FValue);
    update();
}

void TSegmentDisplay::SetColours(TColor On, TColor Off, TColor Outline)
{
    if (F.OnColour == On && F.OffColour == Off && F.OutlineColour == Outline) return;
    F.OnColour = On;
    F.OffColour = Off;
    F.OutlineColour = Outline;
    update();
}

void TSegmentDisplay::SetValue(double Value)
{
    if (Value == FValue) return;
    FValue = Value;
    std::vector<TSegmentCell> cells = SegmentCells(F, FValue);
    // Values whose text is the same, such as two that round alike, leave the cells unchanged and
    // skip the repaint.
    if (SameCells(cells, FCells)) return;
    FCells = std::move(cells);
    update();
}

void TSegmentDisplay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(F.BackColour));
    const int n = int(FCells.size());
    if (n == 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    // Digits 1 : 2 wide to high at most, centred, with a slant-free classic layout.
    const double margin = 4;
    // Each cell is at most 0.55 as wide as high: a 200 by 60 widget with four cells gets min(48,
    // 28.6) = 28.6 wide and 52 high, centred.
    const double cellW = std::min((width() - 2 * margin) / n, (height() - 2 * margin) * 0.55);
    const double cellH = std::min(height() - 2 * margin, cellW / 0.55);
    if (cellW <= 2 || cellH <= 2) return;
    const double x0 = (width() - cellW * n) / 2, y0 = (height() - cellH) / 2;
    const double t = std::max(1.0, cellW * 0.14);   // segment thickness
    const QPen outline(ColorToQColor(F.OutlineColour), 1);
    const QColor on = ColorToQColor(F.OnColour), off = ColorToQColor(F.OffColour);
    for (int i = 0; i < n; ++i) {
        // The right edge is pulled in by 1.6 thicknesses to leave room for the point drawn past
        // it.
        const double l = x0 + i * cellW + t, r = x0 + (i + 1) * cellW - t * 1.6;
        const double top = y0 + t, bottom = y0 + cellH - t, mid = (top + bottom) / 2;
        const QPolygonF segs[7] = {
            SegmentBar({l, top}, {r, top}, t),       SegmentBar({r, top}, {r, mid}, t),
            SegmentBar({r, mid}, {r, bottom}, t),    SegmentBar({l, bottom}, {r, bottom}, t),
            SegmentBar({l, mid}, {l, bottom}, t),    SegmentBar({l, top}, {l, mid}, t),
            SegmentBar({l, mid}, {r, mid}, t),
        };
        const uint8_t mask = SegmentMask(FCells[size_t(i)].Symbol);
        p.setPen(outline);
        for (int s = 0; s < 7; ++s) {
            // Segment s takes bit s of the mask; unlit segments are still drawn in the off colour.
            p.setBrush((mask >> s) & 1 ? on : off);
            p.drawPolygon(segs[s]);
        }
        p.setBrush(FCells[size_t(i)].Point ? on : off);
        p.drawEllipse(QPointF(r + t * 0.9, bottom), t * 0.45, t * 0.45);
    }
}

#include "moc_SegmentDisplay.cpp"
