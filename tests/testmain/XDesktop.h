#pragma once
// A real X server with a window manager for the window tests that must see what the
// X server shows (the offscreen platform paints every window whatever happens): an
// Xvfb of its own on a free display number, 1280x800, an openbox on it (both with a
// home, XDG folders and working folder of their own, their output kept for a failure's
// message), and the test process's QApplication on the xcb platform there. Started by
// the first test that asks, ended (with only the processes it started) when the test
// program ends.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::test {

// Starts the desktop once; empty when it runs. A test skips with Reason when Xvfb or
// openbox is not installed (SkipReason), and fails with it on any other reason.
QString StartXDesktop();
// Why the desktop cannot be had on this machine at all (a program not installed:
// Xvfb, openbox, or xwd for CaptureScreen); empty when all are there.
QString XDesktopSkipReason();
// One more X server, started as the desktop's own is (the desktop started first), on
// a display number above Display (set to it), for checks of the server itself; empty
// when it runs. Program stands in for Xvfb where given (it takes Xvfb's arguments).
// Ended by StopSpareServer.
QString StartSpareServer(int &Display, pid_t &Server, const QString &Program = {});
void StopSpareServer(pid_t &Server);
// Ends the application, openbox and the X server (the test main calls it).
void EndXDesktop();
// The pixels the X server shows in Rect (global coordinates), read from the server.
QImage GrabFromXServer(const QRect &Rect);
// The whole screen as a screenshot takes it: xwd -root, which reads the screen window
// by window where windows differ in visual or colormap (a window lying within another
// of its group is read through the lower one), as ImageMagick's import and other
// capture tools do; a null image when xwd fails (its message in Error).
QImage CaptureScreen(QString *Error = nullptr);
// Input as a user gives it, through the X server (its test extension): the key of
// KeySym pressed and released (the keys of Held, such as Control 0xffe3, Shift 0xffe1
// or Alt 0xffe9, held down around it), or a click
// of the left button at Global (the pointer moved there first). Where it goes is the
// server's and the window manager's to say. False when the server did not take it.
bool PressKey(uint32_t KeySym, const std::vector<uint32_t> &Held = {});
bool ClickAt(const QPoint &Global);
// Where the X server has the top-left corner of the window Window (a native window
// id) now, in root coordinates; nothing when the server does not know the window. The
// program's own idea of it lags while a window manager still places the window.
std::optional<QPoint> WindowOriginOnServer(quintptr Window);
// Where the server shows the window Window now: its top-left corner in root
// coordinates while it is viewable (mapped, and its frame too), nothing while it is not.
std::optional<QPoint> ShownOriginOnServer(quintptr Window);
// The window that has the keyboard on the server now (the window manager gives it).
quintptr InputFocusOnServer();
// True when Image is all one colour.
bool OneFlatColour(const QImage &Image);
// The share of pixels (0-100) that are the same colour in A and B; 0 where their sizes
// differ.
int SharePercent(const QImage &A, const QImage &B);

} // namespace quillon::test
