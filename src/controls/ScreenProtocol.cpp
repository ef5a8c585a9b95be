/*
 * Places top-level windows by their frame rectangle (title bar and borders) rather than their
 * client area, which is what Qt's setGeometry takes. FrameMarginsOf decides which margins to use:
 * told ones first, then the window system's once it reports them, then a caller's fallback.
 * PlaceFrame turns a frame rectangle into client geometry and keeps it inside a work area.
 * LayOutBesideMain, RestoredFrame, RestoreBounds, PlaceNear and KeepFrameOnScreen each work out a
 * frame rectangle and pass it to PlaceFrame. TFrameWatch re-runs a placement once real margins
 * arrive after the window shows.
 */
#include "ScreenProtocol.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// A hidden main window leaves the whole work area to the screen, so the rectangle passed in is
// ignored.
TScreenPlacement LayOutBesideMain(const QRect &Window, const TMainWindowGeometry &Main)
{
    TScreenPlacement p;
    if (!Main.Visible) {
        p.Geometry = Main.WorkArea;
        p.FillWorkArea = true;
        return p;
    }
    QRect r = Window;
    // For example, with Main.Width 400 and DisplayWidth 1920, a window whose left edge is at 100
    // moves to 400 and is cut to at most 1520 wide.
    if (r.left() < Main.Width) r.moveLeft(Main.Width);
    if (Main.DisplayWidth - Main.Width < r.width()) r.setWidth(Main.DisplayWidth - Main.Width);
    const QRect &area = Main.WorkArea;
    // With an invalid work area the vertical checks are skipped and only the horizontal ones
    // apply.
    if (area.isValid()) {
        // The height is capped first, so the top and bottom moves that follow can always fit the
        // window inside the area.
        if (r.height() > area.height()) r.setHeight(area.height());
        if (r.top() < area.top()) r.moveTop(area.top());
        if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    }
    p.Geometry = r;
    return p;
}

namespace {

std::optional<QMargins> &ToldFrameMargins()
{
    // A function-local static, set up on first use; while it is empty, margins come from the
    // window system.
    static std::optional<QMargins> m;
    return m;
}

bool HasWindowFrame(const QWidget &Window)
{
    const Qt::WindowType type = Window.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && !Window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Re-runs a placement once the window manager has framed the window: it reports the
// frame a little after the window shows, with no event of its own.
class TFrameWatch : public QObject
{
public:
    // Parented to the window, so the watch is deleted with it; the 40 ms timer stops after 75
    // ticks, about 3 seconds.
    TFrameWatch(QWidget &Window, std::function<void()> Place)
        : QObject(&Window), FWindow(Window), FPlace(std::move(Place))
    {
        FTimer.setInterval(40);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Check(); });
        Window.installEventFilter(this);
        // A window that is already visible sends no Show event, so the watch starts at once.
        if (Window.isVisible()) Start();
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == &FWindow) {
            if (Event->type() == QEvent::Show) Start();
            else if (Event->type() == QEvent::Move || Event->type() == QEvent::Resize) Check();
        }
        // Returning false lets the window receive every event it watches.
        return false;
    }

private:
    void Start()
    {
        FTicks = 0;
        FTimer.start();
    }
    void Check()
    {
        if (!FWindow.isVisible()) {
            FTimer.stop();
            return;
        }
        const QMargins now = FrameMarginsOf(FWindow, QMargins());
        // Null margins mean the window is not framed yet. FKnown is kept across hides and shows,
        // and Place runs only when the reported margins differ from it.
        if (now != FKnown && !now.isNull()) {
            FKnown = now;
            FPlace();
        }
        // A window that stays unframed (no window manager) is not watched for ever.
        if (!FKnown.isNull() || ++FTicks > 75) FTimer.stop();
    }
    QWidget &FWindow;
    std::function<void()> FPlace;
    QTimer FTimer;
    QMargins FKnown;
    int FTicks = 0;
};

} // namespace

void SetToldFrameMargins(const std::optional<QMargins> &Margins) { ToldFrameMargins() = Margins; }

QMargins FrameMarginsOf(const QWidget &Window, const QMargins &Fallback)
{
    if (ToldFrameMargins()) return HasWindowFrame(Window) ? *ToldFrameMargins() : QMargins();
    // Only a visible window with a native handle can report margins, and null margins fall through
    // to Fallback.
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

void PlaceFrame(QWidget &Window, const QRect &Frame, const QMargins &Fallback, const QRect &Area)
{
    const QMargins margins = FrameMarginsOf(Window, Fallback);
    // The layout is activated before the minimum size is read, so that size reflects the window's
    // current contents.
    QRect client = Frame.marginsRemoved(margins);
    // The window keeps its least size; its frame then may need moving back inside.
    if (QLayout *l = Window.layout()) l->activate();
    client.setSize(client.size().expandedTo(Window.minimumSize()).boundedTo(Window.maximumSize()));
    const QScreen *screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (Area.isValid() || screen) {
        const QRect area = Area.isValid() ? Area : screen->availableGeometry();
        QRect frame = client.marginsAdded(margins);
        // Right and bottom are checked before left and top, so a frame larger than the area ends
        // up with its top-left corner, where the title bar is, inside the area.
        if (frame.right() > area.right()) frame.moveRight(area.right());
        if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
        if (frame.left() < area.left()) frame.moveLeft(area.left());
        if (frame.top() < area.top()) frame.moveTop(area.top());
        client = frame.marginsRemoved(margins);
    }
    if (client != Window.geometry()) Window.setGeometry(client);
}

QRect RestoredFrame(qint64 Left, qint64 Top, qint64 Width, qint64 Height, const QMargins &Margins,
                    const QSize &Least, const QRect &Area)
{
    // In 64 bits: stored values near the ends of the 32-bit range must not wrap.
    const qint64 marginsW = qint64(Margins.left()) + Margins.right();
    const qint64 marginsH = qint64(Margins.top()) + Margins.bottom();
    const QSize least = Least.expandedTo(LeastRestoredSize);
    // For example, Width 1 becomes 240; with 8-pixel side margins the frame is 256 wide. The cap
    // at Area.width() keeps the clamp's upper bound at or above its lower bound.
    const qint64 frameW = std::min(std::max(Width, qint64(least.width())) + marginsW, qint64(Area.width()));
    const qint64 frameH = std::min(std::max(Height, qint64(least.height())) + marginsH, qint64(Area.height()));
    // With Area at x 0 and 1920 wide, Left -5000 becomes 0 and Left 9000 becomes 1664 (1920 -
    // 256).
    const qint64 left = std::clamp(Left, qint64(Area.left()), qint64(Area.left()) + Area.width() - frameW);
    const qint64 top = std::clamp(Top, qint64(Area.top()), qint64(Area.top()) + Area.height() - frameH);
    // Every value is now bounded by Area, so the narrowing to int cannot wrap.
    return QRect(int(left), int(top), int(frameW), int(frameH));
}

void RestoreBounds(QWidget &Window, qint64 Left, qint64 Top, qint64 Width, qint64 Height, const QMargins &Fallback,
                   const QRect &Area)
{
    QRect area = Area;
    if (!area.isValid()) {
        const QScreen *screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    if (QLayout *l = Window.layout()) l->activate();
    const QSize least = Window.minimumSize();
    const QMargins margins = FrameMarginsOf(Window, Fallback);
    // The same margins are added in RestoredFrame and removed in PlaceFrame, so the stored client
    // size comes back unchanged unless the area or minimum size limits it.
    PlaceFrame(Window, RestoredFrame(Left, Top, Width, Height, margins, least, area), Fallback, area);
}

void ReplaceWhenFramed(QWidget &Window, std::function<void()> Place)
{
    // The watch is owned by Window. Each call adds another watch.
    new TFrameWatch(Window, std::move(Place));
}

void PlaceNear(QWidget &Window, const QWidget &Opener)
{
    const QScreen *screen = Opener.screen() ? Opener.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (QLayout *l = Window.layout()) l->activate();
    // A window not yet sized by anyone opens at its preferred size.
    const QSize client = Window.testAttribute(Qt::WA_Resized)
                             ? Window.size()
                             : Window.sizeHint().expandedTo(Window.minimumSize()).boundedTo(Window.maximumSize());
    // An unframed dialog borrows the opener window's reported margins as its fallback.
    const QMargins margins = FrameMarginsOf(Window, FrameMarginsOf(*Opener.window(), QMargins()));
    QRect frame(QPoint(0, 0), client.grownBy(margins));
    // The size is capped before centring, so a dialog larger than the screen cannot spill past
    // both edges.
    frame.setSize(frame.size().boundedTo(area.size()));
    // The centre is taken in global coordinates, because the opener may be a child widget deep
    // inside its window.
    frame.moveCenter(QRect(Opener.mapToGlobal(QPoint(0, 0)), Opener.size()).center());
    PlaceFrame(Window, frame, margins, area);
}

void KeepFrameOnScreen(QWidget &Window)
{
    const QScreen *screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // With a zero fallback, an unframed window's frame is simply its client rectangle.
    QRect frame = FrameRectOf(Window, QMargins());
    if (frame.width() > area.width()) frame.setWidth(area.width());
    if (frame.height() > area.height()) frame.setHeight(area.height());
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    if (frame != FrameRectOf(Window, QMargins())) PlaceFrame(Window, frame, QMargins());
}

int TitleBarWidth(const QString &Title)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The icon and three buttons of a title bar, with the borders and gaps around them.
    constexpr int BarFurniture = 4 * 26 + 24;
    // The furniture adds 128 pixels to the bold title's advance.
    return QFontMetrics(bold).horizontalAdvance(Title) + BarFurniture;
}

int TitleBarLeastWidth(const QString &Title)
{
    // Window managers draw their titles small: an 8 point bold face of the desktop's
    // sans font, with the icon and the three buttons a title bar keeps whatever the
    // window asks, beside it.
    QFont bold = QApplication::font();
    bold.setPointSize(8);
    bold.setBold(true);
    constexpr int BarFurniture = 113;
    return QFontMetrics(bold).horizontalAdvance(Title) + BarFurniture;
}
