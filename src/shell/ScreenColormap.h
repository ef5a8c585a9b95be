#pragma once
// Every window the program opens on an X server (the main window, the screens, each
// dialog, menu, drop-down list and tooltip) takes its screen's default colormap,
// the one the window manager's frames and the desktop have, where it is drawn with
// the screen's default visual. The xcb platform otherwise gives the program's
// windows a colormap of their own. A whole-screen picture (a screenshot, a remote
// desktop's copy) that honours colormaps reads the screen window by window in groups
// of one visual and colormap, and reads a window of the program that lies within
// another of the same group, as a dialog lies over its screen, through the window
// beneath it: where the X server gives that window's hidden part as black, the
// dialog, menu or tooltip came out black, though the screen showed it. With one
// colormap the picture is read from the screen in one piece.

namespace quillon::shell {

// Installs the rule on the application (once; later calls do nothing). Nothing
// outside the xcb platform.
void UseScreenColormaps();

} // namespace quillon::shell
