#pragma once
// Every top-level window of the program keeps its frame, title bar and close box
// included, on the screen: each time one shows, and again once the window manager
// has framed it, a frame that passes the work area's edge is moved (or, taller or
// wider than the work area, shrunk) back inside it. Windows with a placement of their
// own (the main window, the screens beside it) apply it first; this is the last word.

class QObject;

namespace quillon::shell {

// Installs the keeper on the application (once; later calls do nothing).
void KeepWindowsOnScreen();

} // namespace quillon::shell
