#pragma once
// Moving and sizing a gauge window by its tool-window border: which part of the
// border a point hits, the window's new bounds for a drag, and the snap to the
// edges of the area that holds it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quillon::gauges {

enum class TSizeMoveHit { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Border and caption strip of a window that can be moved and sized.
inline constexpr int SizeMoveBorder = 4;
inline constexpr int SizeMoveCaption = 14;

// What a point in window coordinates hits on a Size window with that border and a
// caption strip under its top border.
TSizeMoveHit SizeMoveHitTest(QPoint Pos, QSize Size, int Border = SizeMoveBorder, int Caption = SizeMoveCaption);

// The bounds after dragging by Delta from Start; a window is never made smaller than
// Minimum (its opposite edge stays where it was).
QRect SizeMoveBounds(TSizeMoveHit Hit, const QRect &Start, QPoint Delta, QSize Minimum = QSize(1, 1));

// A moved window within Distance of an edge of Area is put against that edge.
QRect SnapToEdges(const QRect &Bounds, const QRect &Area, int Distance = 10);

} // namespace quillon::gauges
