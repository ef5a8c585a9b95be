#pragma once
// Helpers for tests that build windows (QT_QPA_PLATFORM=offscreen).

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillon::test {

// Saves a PNG of the widget as drawn into $QUILLON_SNAPSHOT_DIR/<Name>.png when that
// variable is set, so anyone can run the suite and look at every window. Returns the
// file written, or an empty string when snapshots are off. The widget is laid out
// (shown offscreen) first if it was not yet. Whether snapshots are on or off, what it
// shows is held to ExpectLaidOut.
QString SaveSnapshot(QWidget *Widget, const QString &Name);

// What the widget shows that cannot be read, one line per fault naming the widgets
// and their rectangles in the widget's coordinates: a shown child not wholly inside
// its parent, two shown siblings over each other, a child over a group box's title,
// a label, button, check box or group box title with less room than its text needs.
// Empty when every control has its room.
QStringList LayoutFaults(QWidget *Window);
// Fails the running test (not fatally) when the widget, once its layouts have settled,
// still has LayoutFaults; the failure names the window, Name and every fault.
void ExpectLaidOut(QWidget *Window, const QString &Name);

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
