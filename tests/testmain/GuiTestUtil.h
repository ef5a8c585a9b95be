#pragma once
// Helpers for tests that build windows (QT_QPA_PLATFORM=offscreen).

#include <QImage>
#include <QString>

class QWidget;

namespace quillon::test {

// Saves a PNG of the widget as drawn into $QUILLON_SNAPSHOT_DIR/<Name>.png when that
// variable is set, so anyone can run the suite and look at every window. Returns the
// file written, or an empty string when snapshots are off. The widget is laid out
// (shown offscreen) first if it was not yet.
QString SaveSnapshot(QWidget *Widget, const QString &Name);

// The widget as drawn, laid out (shown offscreen) first if it was not yet.
QImage Grab(QWidget *Widget);
// The widget's pixels as last painted on its window (what the user sees, partial
// repaints included), for comparing with Grab's full drawing. Both in Format_RGB32.
QImage OnScreen(QWidget *Widget);
// The widget drawn whole, as Grab, in Format_RGB32.
QImage GrabRgb(QWidget *Widget);
// True when the image shows at least Colours different colours: a window that drew
// nothing, or only its background, has one.
bool HasContent(const QImage &Image, int Colours = 3);

} // namespace quillon::test
