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

// The pointer event last answered and the control whose help answered it: the same
// event passed on to an enclosing control is known by its kind, time and place.
struct TAnswered
{
    QEvent::Type Type = QEvent::None;
    quint64 Time = 0;
    QPointF Global;
    QPointer<QWidget> By;
};
TAnswered g_answered;

// Watches one control (and its viewport) for the help calls.
class THelpWatcher : public QObject
{
public:
    THelpWatcher(QWidget *Control, const QString &Screen, const QString &Context, bool Lock)
        : QObject(Control), m_screen(Screen), m_context(Context), m_lock(Lock)
    {
        Watch(Control);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(Control)) Watch(area->viewport());
        WatchInside(Control);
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
        switch (Event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        if (!Answers(static_cast<QWidget *>(Watched), Event)) return false;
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

    // The parts inside a control (a spin edit's text field, a combo's field) and the
    // controls inside a group take the mouse over most of it: without tracking they
    // would swallow the moves the help needs. A part with help of its own answers for
    // itself and what lies inside it.
    void WatchInside(QWidget *W)
    {
        for (QObject *o : W->children()) {
            auto *child = qobject_cast<QWidget *>(o);
            if (!child || child->isWindow() || WatcherOf(child)) continue;
            Watch(child);
            WatchInside(child);
        }
    }

    // A part or control inside answers to the nearest help around it: inside a group
    // with help of its own that lies in this control, the group's help shows. A move a
    // control inside has answered already passes on to this control unanswered, so the
    // inner help stays shown.
    bool Answers(QWidget *Watched, QEvent *Event) const
    {
        const auto *input = static_cast<QInputEvent *>(Event);
        const QPointF global = Event->type() == QEvent::ContextMenu
                                   ? QPointF(static_cast<QContextMenuEvent *>(Event)->globalPos())
                                   : static_cast<QMouseEvent *>(Event)->globalPosition();
        auto *control = static_cast<QWidget *>(parent());
        bool answers = false;
        if (Watched == control) {
            const bool passedOn = g_answered.By && g_answered.By != control && control->isAncestorOf(g_answered.By)
                                  && g_answered.Type == Event->type() && g_answered.Time == input->timestamp()
                                  && g_answered.Global == global;
            answers = !passedOn;
        } else {
            for (QWidget *w = Watched; w; w = w->parentWidget()) {
                if (THelpWatcher *owner = WatcherOf(w)) {
                    answers = owner == this;
                    break;
                }
                if (w->isWindow()) break;
            }
        }
        if (answers) g_answered = {Event->type(), input->timestamp(), global, control};
        return answers;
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
