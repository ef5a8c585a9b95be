#pragma once
// Drawing what live data repaints in bands of a few rows: a widget's cached picture
// copied under a paint event's region, and tall lines.
//
// The raster engine hands a blit or a line of many rows to its thread pool; for the
// strips and small areas that live data repaints, waking the pool costs far more than
// the drawing, so it is done a band of rows at a time.

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <utility>

namespace quillon::bound {

// Draws Cache (at its own device pixel ratio) under Region; the cache's top-left
// pixel shows the widget's point At (a widget-sized cache: the origin).
inline void DrawCacheInBands(QPainter &Painter, const QRegion &Region, const QPixmap &Cache, QPoint At = {})
{
    constexpr int band = 48;
    const qreal ratio = Cache.devicePixelRatio();
    for (const QRect &r : Region)
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const QRectF part(r.x(), y, r.width(), std::min(band, r.bottom() - y + 1));
            Painter.drawPixmap(part, Cache, QRectF((part.topLeft() - At) * ratio, part.size() * ratio));
        }
}

// A vertical line of one pixel from Top to Bottom, drawn in pieces of a few rows: a
// tall line is a span a row, and many spans go to the thread pool as a tall blit does.
inline void DrawVerticalLineInBands(QPainter &Painter, int X, int Top, int Bottom)
{
    constexpr int band = 48;
    if (Top > Bottom) std::swap(Top, Bottom);
    for (int y = Top; y <= Bottom; y += band) Painter.drawLine(X, y, X, std::min(y + band - 1, Bottom));
}

// The same one-pixel vertical line filled in bands: the pixels a one-pixel solid pen
// draws, without the line drawer's work per pixel.
inline void FillVerticalLineInBands(QPainter &Painter, int X, int Top, int Bottom, const QColor &Colour)
{
    constexpr int band = 48;
    if (Top > Bottom) std::swap(Top, Bottom);
    for (int y = Top; y <= Bottom; y += band) Painter.fillRect(X, y, 1, std::min(band, Bottom - y + 1), Colour);
}

} // namespace quillon::bound
