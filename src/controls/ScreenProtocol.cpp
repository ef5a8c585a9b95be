#include "ScreenProtocol.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

TScreenPlacement LayOutBesideMain(const QRect &Window, const TMainWindowGeometry &Main)
{
    TScreenPlacement p;
    if (!Main.Visible) {
        p.Geometry = Main.WorkArea;
        p.FillWorkArea = true;
        return p;
    }
    QRect r = Window;
    if (r.left() < Main.Width) r.moveLeft(Main.Width);
    if (Main.DisplayWidth - Main.Width < r.width()) r.setWidth(Main.DisplayWidth - Main.Width);
    const QRect &area = Main.WorkArea;
    if (area.isValid()) {
        if (r.height() > area.height()) r.setHeight(area.height());
        if (r.top() < area.top()) r.moveTop(area.top());
        if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    }
    p.Geometry = r;
    return p;
}

QMargins FrameMarginsOf(const QWidget &Window, const QMargins &Fallback)
{
    if (const QWindow *w = Window.windowHandle(); w && Window.isVisible()) {
        const QMargins m = w->frameMargins();
        if (!m.isNull()) return m;
    }
    return Fallback;
}

QRect FrameRectOf(const QWidget &Window, const QMargins &Fallback)
{
    return Window.geometry().marginsAdded(FrameMarginsOf(Window, Fallback));
}

void PlaceFrame(QWidget &Window, const QRect &Frame, const QMargins &Fallback)
{
    const QRect client = Frame.marginsRemoved(FrameMarginsOf(Window, Fallback));
    if (client != Window.geometry()) Window.setGeometry(client);
}

void KeepFrameOnScreen(QWidget &Window)
{
    const QScreen *screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = FrameRectOf(Window, QMargins());
    if (frame.width() > area.width()) frame.setWidth(area.width());
    if (frame.height() > area.height()) frame.setHeight(area.height());
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    if (frame != FrameRectOf(Window, QMargins())) PlaceFrame(Window, frame, QMargins());
}
