#pragma once
// Copying a widget's cached picture to the screen under a paint event's region.
//
// The raster engine hands a blit of many rows to its thread pool; for the strips and
// small areas that live data repaints, waking the pool costs far more than the copy,
// so the cache is copied in bands of a few rows.

#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>

namespace quillon::bound {

// Draws Cache (widget-sized, at its own device pixel ratio) under Region.
inline void DrawCacheInBands(QPainter &Painter, const QRegion &Region, const QPixmap &Cache)
{
    constexpr int band = 48;
    const qreal ratio = Cache.devicePixelRatio();
    for (const QRect &r : Region)
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const QRectF part(r.x(), y, r.width(), std::min(band, r.bottom() - y + 1));
            Painter.drawPixmap(part, Cache, QRectF(part.topLeft() * ratio, part.size() * ratio));
        }
}

} // namespace quillon::bound
