/*
 * Grab and SaveSnapshot show an unshown widget and process pending events before drawing, so
 * layouts have settled. OnScreen instead copies the widget's rectangle from its top-level window's
 * last painted pixels. HasContent samples pixels for distinct colours.
 */
#include "GuiTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace quillon::test {

QImage Grab(QWidget *Widget)
{
    if (!Widget) return {};
    if (!Widget->isVisible()) Widget->show();
    QApplication::processEvents();
    return Widget->grab().toImage();
}

QImage OnScreen(QWidget *Widget)
{
    if (!Widget) return {};
    QWidget *top = Widget->window();
    QApplication::processEvents();
    // grabWindow takes coordinates in the top-level window, so the widget's offset inside it is
    // needed.
    const QPoint at = Widget->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), Widget->width(), Widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage GrabRgb(QWidget *Widget) { return Grab(Widget).convertToFormat(QImage::Format_RGB32); }

bool HasContent(const QImage &Image, int Colours)
{
    QSet<QRgb> seen;
    // Only every second pixel of every second row is read, e.g. 2500 of a 100x100 image; it stops
    // once Colours distinct values are seen.
    for (int y = 0; y < Image.height(); y += 2)
        for (int x = 0; x < Image.width(); x += 2) {
            seen.insert(Image.pixel(x, y));
            if (seen.size() >= Colours) return true;
        }
    return false;
}

QString SaveSnapshot(QWidget *Widget, const QString &Name)
{
    if (!Widget) return {};
    if (!Widget->isVisible()) Widget->show();
    QApplication::processEvents();
    // The layout check runs before the directory test, so it applies even with snapshots off.
    ExpectLaidOut(Widget, Name);
    const QString dir = qEnvironmentVariable("QUILLON_SNAPSHOT_DIR");
    if (dir.isEmpty()) return {};
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(Name + QStringLiteral(".png"));
    if (!Widget->grab().save(file, "PNG")) return {};
    return file;
}

} // namespace quillon::test
