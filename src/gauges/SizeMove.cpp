/*
 * Works out how a gauge window is moved and sized by dragging its border. SizeMoveHitTest
 * classifies a point into a border part, a caption strip or nothing. SizeMoveBounds turns that
 * part and a drag delta into new bounds, keeping a minimum size. SnapToEdges then pulls the result
 * against nearby edges of the holding area without changing its size.
 */
#include "SizeMove.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::gauges {

TSizeMoveHit SizeMoveHitTest(QPoint Pos, QSize Size, int Border, int Caption)
{
    const int x = Pos.x(), y = Pos.y(), w = Size.width(), h = Size.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return TSizeMoveHit::None;
    // A point within Border of one edge and within three borders of the adjacent edge is a corner;
    // e.g. Border 4 and point (2,10) in a 200x100 window gives TopLeft.
    const int corner = Border * 3;
    const bool left = x < Border, right = x >= w - Border, top = y < Border, bottom = y >= h - Border;
    const bool nearLeft = x < corner, nearRight = x >= w - corner, nearTop = y < corner, nearBottom = y >= h - corner;
    // Corners are tested before the plain edges, so a point on both an edge strip and a corner
    // zone resolves to the corner.
    if ((top && nearLeft) || (left && nearTop)) return TSizeMoveHit::TopLeft;
    if ((top && nearRight) || (right && nearTop)) return TSizeMoveHit::TopRight;
    if ((bottom && nearLeft) || (left && nearBottom)) return TSizeMoveHit::BottomLeft;
    if ((bottom && nearRight) || (right && nearBottom)) return TSizeMoveHit::BottomRight;
    if (left) return TSizeMoveHit::Left;
    if (right) return TSizeMoveHit::Right;
    if (top) return TSizeMoveHit::Top;
    if (bottom) return TSizeMoveHit::Bottom;
    // With the defaults, rows 4 to 17 below the top border are the caption strip that moves the
    // window.
    if (y < Border + Caption) return TSizeMoveHit::Move;
    return TSizeMoveHit::None;
}

QRect SizeMoveBounds(TSizeMoveHit Hit, const QRect &Start, QPoint Delta, QSize Minimum)
{
    if (Hit == TSizeMoveHit::Move) return Start.translated(Delta);
    // r and b are exclusive (left plus width), not QRect::right(), which is one less.
    int l = Start.left(), t = Start.top(), r = Start.left() + Start.width(), b = Start.top() + Start.height();
    const bool moveLeft = Hit == TSizeMoveHit::Left || Hit == TSizeMoveHit::TopLeft || Hit == TSizeMoveHit::BottomLeft;
    const bool moveRight = Hit == TSizeMoveHit::Right || Hit == TSizeMoveHit::TopRight || Hit == TSizeMoveHit::BottomRight;
    const bool moveTop = Hit == TSizeMoveHit::Top || Hit == TSizeMoveHit::TopLeft || Hit == TSizeMoveHit::TopRight;
    const bool moveBottom = Hit == TSizeMoveHit::Bottom || Hit == TSizeMoveHit::BottomLeft || Hit == TSizeMoveHit::BottomRight;
    // The moving edge stops Minimum short of the fixed one; e.g. l 0, r 100, Delta.x 150, minimum
    // width 1 gives l 99.
    if (moveLeft) l = std::min(l + Delta.x(), r - Minimum.width());
    if (moveRight) r = std::max(r + Delta.x(), l + Minimum.width());
    if (moveTop) t = std::min(t + Delta.y(), b - Minimum.height());
    if (moveBottom) b = std::max(b + Delta.y(), t + Minimum.height());
    return QRect(l, t, r - l, b - t);
}

QRect SnapToEdges(const QRect &Bounds, const QRect &Area, int Distance)
{
    QRect r = Bounds;
    const int right = Area.left() + Area.width(), bottom = Area.top() + Area.height();
    // Left is tested before right, so in an area barely wider than the window the left edge wins;
    // only position changes, never size.
    if (std::abs(r.left() - Area.left()) <= Distance) r.moveLeft(Area.left());
    else if (std::abs(r.left() + r.width() - right) <= Distance) r.moveLeft(right - r.width());
    if (std::abs(r.top() - Area.top()) <= Distance) r.moveTop(Area.top());
    else if (std::abs(r.top() + r.height() - bottom) <= Distance) r.moveTop(bottom - r.height());
    return r;
}

} // namespace quillon::gauges
