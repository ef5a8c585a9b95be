/*
 * Installs a single application-wide event filter that watches every Show event of an ordinary
 * top-level window. On each show it hands the window to KeepFrameOnScreen, deferred until the
 * window's own show handling has run. On a window's first show it also registers a callback
 * through ReplaceWhenFramed, marked by a dynamic property so the registration happens once per
 * window. QPointer guards make deferred calls skip deleted windows, and KeepNow skips hidden,
 * minimized, maximized and full-screen ones.
 */
#include "WindowKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ScreenProtocol.h"

namespace quillon::shell {

namespace {

const char *const KeptProperty = "quillonFrameKept";

bool KeptKind(const QWidget &W)
{
    if (!W.isWindow()) return false;
    const Qt::WindowType type = W.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

void KeepNow(QWidget *W)
{
    if (W && W->isVisible() && W->isWindow() && !W->isMinimized() && !W->isMaximized() && !W->isFullScreen())
        KeepFrameOnScreen(*W);
}

class TWindowKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::Show || !Watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(Watched);
        if (!KeptKind(*w)) return false;
        if (!w->property(KeptProperty).toBool()) {
            w->setProperty(KeptProperty, true);
            QPointer<QWidget> guard(w);
            ReplaceWhenFramed(*w, [guard] { KeepNow(guard); });
        }
        // After the window's own show handling has placed it.
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard] { KeepNow(guard); });
        return false;
    }
};

} // namespace

void KeepWindowsOnScreen()
{
    // The static guard means repeated calls install only one filter, parented to qApp. Nothing is
    // installed before the application exists.
    static QPointer<QObject> keeper;
    if (keeper || !qApp) return;
    keeper = new TWindowKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace quillon::shell
