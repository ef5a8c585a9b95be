#include "HelpHook.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace quillon::help {

namespace {

THelpTarget *g_target = nullptr;

// Watches one control (and its viewport) for the help calls.
class THelpWatcher : public QObject
{
public:
    THelpWatcher(QWidget *Control, const QString &Screen, const QString &Context, bool Lock)
        : QObject(Control), m_screen(Screen), m_context(Context), m_lock(Lock)
    {
        Watch(Control);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(Control)) Watch(area->viewport());
        // The parts inside a control (a spin edit's text field, a combo's field) take
        // the mouse over most of it; a part with help of its own answers for itself.
        for (QWidget *child : Control->findChildren<QWidget *>()) {
            if (child->isWindow() || WatcherOf(child)) continue;
            Watch(child);
        }
    }

    static THelpWatcher *WatcherOf(QWidget *W)
    {
        for (QObject *child : W->children())
            if (auto *w = dynamic_cast<THelpWatcher *>(child)) return w;
        return nullptr;
    }

    void SetContext(const QString &Screen, const QString &Context, bool Lock)
    {
        m_screen = Screen;
        m_context = Context;
        m_lock = Lock;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        (void)Watched;
        switch (Event->type()) {
        case QEvent::MouseMove:
            HelpSetText(m_screen, m_context);
            break;
        case QEvent::MouseButtonRelease:
            if (m_lock && static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton) HelpLockHelp();
            break;
        case QEvent::ContextMenu:
            // Where a right click opens the control's menu on the press, the menu
            // takes the release: the click locks the help before the menu shows.
            if (m_lock && static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Mouse) HelpLockHelp();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Watch(QWidget *W)
    {
        W->setMouseTracking(true);
        W->installEventFilter(this);
    }

    QString m_screen;
    QString m_context;
    bool m_lock;
};

} // namespace

THelpTarget *HelpTarget() { return g_target; }

void SetHelpTarget(THelpTarget *Target) { g_target = Target; }

void ClearHelpTarget(THelpTarget *Target)
{
    if (g_target == Target) g_target = nullptr;
}

void HelpSetText(const QString &Screen, const QString &Context)
{
    if (g_target) g_target->SetText(Screen, Context);
}

void HelpLockHelp()
{
    if (g_target) g_target->LockHelp();
}

QObject *AttachHelp(QWidget *Control, const QString &Screen, const QString &Context, bool LockOnRightRelease)
{
    if (!Control) return nullptr;
    // Attaching again gives the control its new context.
    if (THelpWatcher *old = THelpWatcher::WatcherOf(Control)) {
        old->SetContext(Screen, Context, LockOnRightRelease);
        return old;
    }
    return new THelpWatcher(Control, Screen, Context, LockOnRightRelease);
}

} // namespace quillon::help
