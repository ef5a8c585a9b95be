#include "MapSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <vector>

using namespace quillon::screens;

namespace {

// Room around the box for the axis texts.
constexpr int MarginX = 56;
constexpr int MarginY = 28;
constexpr double SphereRadius = 9;
constexpr double DotRadius = 3;

// Where a text centred on its anchor goes, kept inside the widget so a read-out near
// an edge stays readable.
QRectF TextRect(const QFontMetrics &Fm, const TSurfaceText &T, const QRectF &Inside)
{
    QRectF r(0, 0, Fm.horizontalAdvance(T.Text) + 6, Fm.height() + 2);
    r.moveCenter(T.Anchor);
    if (r.left() < Inside.left()) r.moveLeft(Inside.left());
    if (r.right() > Inside.right()) r.moveRight(Inside.right());
    if (r.top() < Inside.top()) r.moveTop(Inside.top());
    if (r.bottom() > Inside.bottom()) r.moveBottom(Inside.bottom());
    return r;
}

// Draws the text unless it would overlap one already placed (axis labels crowd
// when the surface is small or seen edge-on); the read-outs are placed first.
void DrawCentred(QPainter &P, const TSurfaceText &T, const QRectF &Inside, std::vector<QRectF> &Taken)
{
    const QRectF r = TextRect(P.fontMetrics(), T, Inside);
    for (const QRectF &t : Taken)
        if (t.intersects(r)) return;
    Taken.push_back(r);
    P.drawText(r, Qt::AlignCenter, T.Text);
}

} // namespace

TMapSurface::TMapSurface(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("MapSurface"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
    FProjection.SetRotation(-30);
    FProjection.SetElevation(25);
    UpdateViewport();
}

void TMapSurface::SetGrid(TSurfaceGrid Grid)
{
    FGrid = std::move(Grid);
    Invalidate();
}

void TMapSurface::SetOptions(const TSurfaceOptions &Options)
{
    if (Options == FOptions) return;
    FOptions = Options;
    Invalidate();
}

void TMapSurface::SetMarks(TSurfaceMarks Marks)
{
    if (Marks == FMarks) return;
    FMarks = std::move(Marks);
    update();
}

void TMapSurface::SetRotation(double Degrees)
{
    FProjection.SetRotation(Degrees);
    Invalidate();
}

void TMapSurface::SetElevation(double Degrees)
{
    FProjection.SetElevation(Degrees);
    Invalidate();
}

void TMapSurface::UpdateViewport()
{
    FProjection.SetViewport(QRectF(rect()).adjusted(MarginX, MarginY, -MarginX, -MarginY));
    FCacheValid = false;
}

void TMapSurface::Invalidate()
{
    FCacheValid = false;
    update();
}

TSurfaceScene TMapSurface::Scene() const { return BuildSurfaceScene(FGrid, FOptions, FMarks, FProjection); }

void TMapSurface::resizeEvent(QResizeEvent *Event)
{
    UpdateViewport();
    QWidget::resizeEvent(Event);
}

void TMapSurface::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
    FDragFrom = Event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void TMapSurface::mouseMoveEvent(QMouseEvent *Event)
{
    if (!FDragFrom || !(Event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(Event);
    const QPoint at = Event->position().toPoint();
    const QPoint d = at - *FDragFrom;
    FDragFrom = at;
    // Dragging right turns the near side right; dragging down tilts the top towards
    // the viewer (a higher view).
    FProjection.SetRotation(FProjection.Rotation() - d.x() * DegreesPerPixel);
    FProjection.SetElevation(FProjection.Elevation() + d.y() * DegreesPerPixel);
    Invalidate();
}

void TMapSurface::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(Event);
    FDragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

void TMapSurface::PaintSurface(QPainter &p, const TSurfaceScene &s) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // The ground and the axes.
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.setBrush(QColor(240, 240, 240));
    if (s.Floor.size() == 4) p.drawPolygon(s.Floor.data(), 4);
    p.setPen(QPen(Qt::black, 1));
    for (const TSurfaceLine &l : s.Axes) p.drawLine(l.From, l.To);

    // The surface, furthest quad first.
    const QColor edge(60, 60, 60, 110);
    for (const TSurfaceQuad &q : s.Quads) {
        p.setPen(QPen(edge, 0.6));
        p.setBrush(q.Fill);
        p.drawPolygon(q.Corners, 4);
    }
}

void TMapSurface::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const bool cached = FCacheValid && FCache.size() == size() * ratio;
    const TSurfaceScene s = BuildSurfaceScene(FGrid, FOptions, FMarks, FProjection, !cached);
    if (!cached) {
        FCache = QPixmap(size() * ratio);
        FCache.setDevicePixelRatio(ratio);
        FCache.fill(palette().color(QPalette::Window));
        QPainter c(&FCache);
        PaintSurface(c, s);
        FCacheValid = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, FCache);
    p.setRenderHint(QPainter::Antialiasing);

    // Axis texts, clear of the dot's read-outs and of each other.
    const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    std::vector<QRectF> taken;
    if (s.Dot)
        for (const TSurfaceText &t : s.DotTexts)
            if (!t.Text.isEmpty()) taken.push_back(TextRect(boldMetrics, t, inside));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    p.setFont(small);
    p.setPen(Qt::black);
    for (const auto *list : {&s.XLabels, &s.ZLabels, &s.ValueLabels})
        for (const TSurfaceText &t : *list) DrawCentred(p, t, inside, taken);

    // The selected cells.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::black);
    for (const QPointF &c : s.Spheres) p.drawEllipse(c, SphereRadius, SphereRadius);

    // The dot, its ticks on the ground axes and its read-outs.
    if (s.Dot) {
        p.setPen(QPen(Qt::black, 1));
        for (const TSurfaceLine &l : s.DotTicks) p.drawLine(l.From, l.To);
        p.setBrush(Qt::red);
        p.drawEllipse(*s.Dot, DotRadius, DotRadius);
        p.setFont(bold);
        for (const TSurfaceText &t : s.DotTexts) {
            if (t.Text.isEmpty()) continue;
            const QRectF r = TextRect(boldMetrics, t, inside);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, t.Text);
        }
    }
}
