/*
 * On the xcb platform, an application-wide event filter catches each native window as it is
 * created. When the window uses the screen's root visual but has a different colormap, the filter
 * gives it the screen's default colormap. UseScreenColormaps installs the filter once and treats
 * windows that already have a native handle the same way.
 */
#include "ScreenColormap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quillon::shell {

namespace {

xcb_connection_t *XcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The screen whose root window is Root.
const xcb_screen_t *ScreenOfRoot(xcb_connection_t *Connection, xcb_window_t Root)
{
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(Connection)); s.rem; xcb_screen_next(&s))
        if (s.data->root == Root) return s.data;
    return nullptr;
}

void TakeScreenColormap(xcb_connection_t *Connection, xcb_window_t Window)
{
    // Both requests go out before either reply is awaited, so the two share one round trip. A
    // failed request gives a null reply, and free accepts null.
    const xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(Connection, Window);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(Connection, Window);
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(Connection, attributes, nullptr);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(Connection, geometry, nullptr);
    if (a && g) {
        // Another visual (a translucent window's) needs a colormap of its own.
        const xcb_screen_t *screen = ScreenOfRoot(Connection, g->root);
        // Windows on any other visual are left alone, and a window already on the default colormap
        // gets no change request.
        if (screen && a->visual == screen->root_visual && a->colormap != screen->default_colormap) {
            const uint32_t colormap = screen->default_colormap;
            xcb_change_window_attributes(Connection, Window, XCB_CW_COLORMAP, &colormap);
            xcb_flush(Connection);
        }
    }
    free(a);
    free(g);
}

class TScreenColormaps : public QObject
{
public:
    explicit TScreenColormaps(xcb_connection_t *Connection, QObject *Parent) : QObject(Parent), FConnection(Connection)
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Each native window as soon as it is made, before it is first shown.
        if (Event->type() == QEvent::PlatformSurface && Watched->isWindowType()
            && static_cast<QPlatformSurfaceEvent *>(Event)->surfaceEventType()
                   == QPlatformSurfaceEvent::SurfaceCreated)
            TakeScreenColormap(FConnection, xcb_window_t(static_cast<QWindow *>(Watched)->winId()));
        // Returning false lets every event continue to its window.
        return false;
    }

private:
    xcb_connection_t *FConnection;
};

} // namespace

void UseScreenColormaps()
{
    // The QPointer clears itself when the filter, a child of qApp, is destroyed with the
    // application, so a later application gets a filter of its own.
    static QPointer<QObject> rule;
    if (rule || !qApp) return;
    xcb_connection_t *connection = XcbConnection();
    if (!connection) return;
    rule = new TScreenColormaps(connection, qApp);
    qApp->installEventFilter(rule);
    // The windows made before (none, where the program installs it first).
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle()) TakeScreenColormap(connection, xcb_window_t(w->winId()));
}

} // namespace quillon::shell
