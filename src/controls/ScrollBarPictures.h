#pragma once
// A scroll bar repainted from pictures of the states it has shown.
//
// A live cursor that scrolls a map moves its scroll bars several times a second. The
// style draws a bar with lines its whole length, which the raster engine hands to its
// thread pool, and a bar that does not declare itself opaque makes every widget under
// it (frame, pages, splitter, window) paint that area first. Here a bar is drawn once
// per state (range, position, size, look) into a picture, and a repaint copies the
// picture in bands of rows. When the pictures cover the bar (the style draws no
// see-through pixel), the bar is marked opaque, so nothing under it paints; a style
// that leaves pixels see-through draws the bar as usual.
//
// The mouse's looks (hover, pressed parts) are not kept: while the mouse is over the
// bar or a button is down, the style draws the bar as usual.

#include <QObject>
#include <QPixmap>
#include <QSize>

#include <vector>

class QScrollBar;

namespace quillon::bound {

class TScrollBarPictures : public QObject
{
public:
    // Watches Bar's paint events; owned by Bar.
    explicit TScrollBarPictures(QScrollBar *Bar);

    // Pictures drawn by the style so far (a measure for tests).
    int PicturesDrawn() const { return FDrawn; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // What the style's picture of the bar depends on.
    struct TKey
    {
        QSize Size;
        qreal Ratio = 1;
        int State = 0;
        int Direction = 0;
        qint64 Palette = 0;
        const void *Style = nullptr;
        int Minimum = 0, Maximum = 0, Position = 0, Value = 0, SingleStep = 0, PageStep = 0;
        bool UpsideDown = false;
        int Orientation = 0;
        bool operator==(const TKey &) const = default;
    };
    struct TPicture
    {
        TKey Key;
        QPixmap Pixmap;
    };

    bool Paint(const QRegion &Region);
    const QPixmap *Picture();

    QScrollBar *FBar;
    std::vector<TPicture> FPictures;
    size_t FNext = 0;  // the picture a new state replaces once the list is full
    bool FSeeThrough = false;
    int FDrawn = 0;
};

} // namespace quillon::bound
