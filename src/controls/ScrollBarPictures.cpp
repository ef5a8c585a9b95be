/*
 * Replaces a scroll bar's paint events with copies of cached pixmaps, one for each state the style
 * draws. Picture() builds a key from every input the style's drawing uses. It returns a stored
 * pixmap for that key, or draws a new one and keeps it if it is fully opaque. Paint uses a picture
 * only while the mouse is away, the slider is up and the style's bars are not transient, and
 * otherwise lets the bar paint itself. A style change or a see-through drawing clears the store
 * and the opaque flag.
 */
#include "ScrollBarPictures.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "CacheBlit.h"

namespace quillon::bound {

namespace {

// A map's bars show a few dozen positions; more states than this start over.
constexpr size_t MaxPictures = 64;

// The option the bar's own paint hands the style when the mouse is elsewhere.
QStyleOptionSlider BarOption(const QScrollBar &Bar)
{
    QStyleOptionSlider o;
    o.initFrom(&Bar);
    o.subControls = QStyle::SC_All;
    o.activeSubControls = QStyle::SC_None;
    o.orientation = Bar.orientation();
    o.minimum = Bar.minimum();
    o.maximum = Bar.maximum();
    o.sliderPosition = Bar.sliderPosition();
    o.sliderValue = Bar.value();
    o.singleStep = Bar.singleStep();
    o.pageStep = Bar.pageStep();
    o.upsideDown = Bar.invertedAppearance();
    // initFrom does not set the orientation flag, so a horizontal bar adds it as the bar's own
    // paint does.
    if (Bar.orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
    return o;
}

bool CoversEveryPixel(const QPixmap &Picture)
{
    // Converting to ARGB32 lets the alpha channel be read directly, whatever format the pixmap
    // holds.
    const QImage image = Picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

} // namespace

TScrollBarPictures::TScrollBarPictures(QScrollBar *Bar) : QObject(Bar), FBar(Bar) { Bar->installEventFilter(this); }

bool TScrollBarPictures::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FBar) {
        // Returning true swallows the paint event; false lets QScrollBar paint itself as usual.
        if (Event->type() == QEvent::Paint) return Paint(static_cast<QPaintEvent *>(Event)->region());
        if (Event->type() == QEvent::StyleChange) {
            // A new style may draw the bar see-through, or not.
            FPictures.clear();
            FSeeThrough = false;
            // The opaque flag stays off until a picture from the new style proves full coverage.
            FBar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
    }
    return QObject::eventFilter(Watched, Event);
}

bool TScrollBarPictures::Paint(const QRegion &Region)
{
    // A held mouse button anywhere, not only on the bar, also makes the bar paint normally.
    if (FSeeThrough || FBar->underMouse() || FBar->isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton ||
        FBar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, FBar))
        return false;
    const QPixmap *picture = Picture();
    if (!picture) return false;
    QPainter painter(FBar);
    DrawCacheInBands(painter, Region, *picture);
    return true;
}

const QPixmap *TScrollBarPictures::Picture()
{
    const QStyleOptionSlider option = BarOption(*FBar);
    TKey key;
    key.Size = FBar->size();
    key.Ratio = FBar->devicePixelRatioF();
    key.State = int(option.state);
    key.Direction = int(option.direction);
    // The palette's cache key changes whenever the palette does, so a new colour scheme gets new
    // pictures.
    key.Palette = option.palette.cacheKey();
    key.Style = FBar->style();
    key.Minimum = option.minimum;
    key.Maximum = option.maximum;
    key.Position = option.sliderPosition;
    key.Value = option.sliderValue;
    key.SingleStep = option.singleStep;
    key.PageStep = option.pageStep;
    key.UpsideDown = option.upsideDown;
    key.Orientation = int(option.orientation);
    for (const TPicture &p : FPictures)
        if (p.Key == key) return &p.Pixmap;
    // Every stored picture has the same size and pixel ratio, so after a resize or a move to a
    // screen with another ratio no stored picture can match again.
    if (!FPictures.empty() && (FPictures.front().Key.Size != key.Size || FPictures.front().Key.Ratio != key.Ratio)) {
        FPictures.clear();
        FNext = 0;
    }

    // Drawn as the bar's own paint draws it, on a painter set up as a widget's is.
    QPixmap pixmap(key.Size * key.Ratio);
    pixmap.setDevicePixelRatio(key.Ratio);
    // Pixels the style leaves unpainted stay transparent, so the coverage check catches them.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        const QPalette &palette = FBar->palette();
        painter.setPen(QPen(palette.brush(FBar->foregroundRole()), 1));
        painter.setBackground(palette.brush(FBar->backgroundRole()));
        painter.setFont(FBar->font());
        FBar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, FBar);
    }
    ++FDrawn;
    if (!CoversEveryPixel(pixmap)) {
        // What shows through is drawn by the widgets under the bar: keep no pictures.
        FSeeThrough = true;
        FPictures.clear();
        // The update repaints the bar with the widgets beneath drawing first again.
        if (FBar->testAttribute(Qt::WA_OpaquePaintEvent)) {
            FBar->setAttribute(Qt::WA_OpaquePaintEvent, false);
            FBar->update();
        }
        return nullptr;
    }
    FBar->setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (FPictures.size() < MaxPictures) {
        FPictures.push_back({key, std::move(pixmap)});
        return &FPictures.back().Pixmap;
    }
    TPicture &slot = FPictures[FNext];
    // Once 64 pictures are stored, new states replace slots 0, 1, 2 and so on, wrapping back to 0
    // after 63.
    FNext = (FNext + 1) % MaxPictures;
    slot = {key, std::move(pixmap)};
    return &slot.Pixmap;
}

} // namespace quillon::bound
