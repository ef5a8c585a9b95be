#include "MapSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "CacheBlit.h"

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

// The area a mark drawn over Rect may touch: antialiased edges and pens reach a
// little beyond their geometry.
QRect MarkFootprint(const QRectF &Rect, double Grow) { return Rect.adjusted(-Grow, -Grow, Grow, Grow).toAlignedRect(); }

} // namespace

TMapSurface::TMapSurface(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("MapSurface"));
    setAutoFillBackground(true);
    // Every paint copies the cached surface over the whole update region first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (!FPlaced || !CacheUsable() || !isVisible()) {
        // The next paint draws everything and places the marks then.
        FPlaced.reset();
        update();
        return;
    }
    // Only what the old and the new marks cover is drawn again, with the axis texts
    // that the read-outs hid or uncovered.
    TPlacedMarks now = PlaceMarks(BuildSurfaceScene(FGrid, FOptions, FMarks, FProjection, false, false));
    QRegion dirty = FPlaced->Area + now.Area;
    for (size_t i = 0; i < FLabels.size(); ++i)
        if (FPlaced->LabelShown[i] != now.LabelShown[i]) dirty += MarkFootprint(FLabels[i].Rect, 2);
    FPlaced = std::move(now);
    update(dirty);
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
    FPlaced.reset();
}

void TMapSurface::Invalidate()
{
    FCacheValid = false;
    FPlaced.reset();
    update();
}

bool TMapSurface::CacheUsable() const { return FCacheValid && FCache.size() == size() * devicePixelRatioF(); }

void TMapSurface::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    // The texts' places and the background depend on the font and the palette.
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::PaletteChange) Invalidate();
}

QFont TMapSurface::LabelFont() const
{
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    return small;
}

QFont TMapSurface::ReadOutFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

TMapSurface::TPlacedMarks TMapSurface::PlaceMarks(const TSurfaceScene &S) const
{
    TPlacedMarks m;
    // Axis texts stay clear of the dot's read-outs and of each other (they crowd when
    // the surface is small or seen edge-on); the read-outs are placed first.
    const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
    std::vector<QRectF> taken;
    if (S.Dot) {
        const QFontMetrics bold(ReadOutFont(), this);
        for (const TSurfaceText &t : S.DotTexts)
            if (!t.Text.isEmpty()) {
                m.ReadOuts.push_back(TextRect(bold, t, inside));
                taken.push_back(m.ReadOuts.back());
                m.Area += MarkFootprint(taken.back(), 2);
            }
        m.Area += MarkFootprint(QRectF(*S.Dot, QSizeF()), DotRadius + 2);
        for (const TSurfaceLine &l : S.DotTicks) m.Area += MarkFootprint(QRectF(l.From, l.To).normalized(), 2);
    }
    for (const QPointF &c : S.Spheres) m.Area += MarkFootprint(QRectF(c, QSizeF()), SphereRadius + 2);
    m.LabelShown.reserve(FLabels.size());
    for (const TPlacedText &l : FLabels) {
        const bool clear = std::none_of(taken.begin(), taken.end(), [&l](const QRectF &t) { return t.intersects(l.Rect); });
        m.LabelShown.push_back(clear);
        if (clear) taken.push_back(l.Rect);
    }
    return m;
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

void TMapSurface::paintEvent(QPaintEvent *Event)
{
    const qreal ratio = devicePixelRatioF();
    const bool cached = CacheUsable();
    const TSurfaceScene s = BuildSurfaceScene(FGrid, FOptions, FMarks, FProjection, !cached, !cached);
    if (!cached) {
        FCache = QPixmap(size() * ratio);
        FCache.setDevicePixelRatio(ratio);
        FCache.fill(palette().color(QPalette::Window));
        QPainter c(&FCache);
        PaintSurface(c, s);
        FCacheValid = true;
        const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QFontMetrics small(LabelFont(), this);
        FLabels.clear();
        for (const auto *list : {&s.XLabels, &s.ZLabels, &s.ValueLabels})
            for (const TSurfaceText &t : *list) FLabels.push_back({TextRect(small, t, inside), t.Text});
        FPlaced.reset();
    }
    if (!FPlaced) FPlaced = PlaceMarks(s);

    // The cache under the update region only.
    const QRegion &region = Event->region();
    QPainter p(this);
    quillon::bound::DrawCacheInBands(p, region, FCache);
    p.setRenderHint(QPainter::Antialiasing);

    // Axis texts, clear of the dot's read-outs and of each other.
    p.setFont(LabelFont());
    p.setPen(Qt::black);
    for (size_t i = 0; i < FLabels.size(); ++i)
        if (FPlaced->LabelShown[i] && region.intersects(MarkFootprint(FLabels[i].Rect, 2)))
            p.drawText(FLabels[i].Rect, Qt::AlignCenter, FLabels[i].Text);

    // Marks are drawn only where they meet the region: a paint for a moved dot or for
    // a child's see-through repaint covers a small part of the widget, and the
    // antialiased outlines cost far more than the clipped-away pixels.
    const auto meets = [&region](const QRectF &Rect, double Grow) { return region.intersects(MarkFootprint(Rect, Grow)); };

    // The selected cells.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::black);
    for (const QPointF &c : s.Spheres)
        if (meets(QRectF(c, QSizeF()), SphereRadius + 2)) p.drawEllipse(c, SphereRadius, SphereRadius);

    // The dot, its ticks on the ground axes and its read-outs.
    if (s.Dot) {
        p.setPen(QPen(Qt::black, 1));
        for (const TSurfaceLine &l : s.DotTicks)
            if (meets(QRectF(l.From, l.To).normalized(), 2)) p.drawLine(l.From, l.To);
        p.setBrush(Qt::red);
        if (meets(QRectF(*s.Dot, QSizeF()), DotRadius + 2)) p.drawEllipse(*s.Dot, DotRadius, DotRadius);
        p.setFont(ReadOutFont());
        size_t k = 0;
        for (const TSurfaceText &t : s.DotTexts) {
            if (t.Text.isEmpty() || k >= FPlaced->ReadOuts.size()) continue;
            const QRectF r = FPlaced->ReadOuts[k++];
            if (!meets(r, 2)) continue;
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, t.Text);
        }
    }
}
