#include "LinkWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <memory>
#include <vector>

namespace quillon {

namespace {

// Input the user gave while a link waited, to be handed on in order.
struct THeldEvent
{
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
    // The modal window that was up when it came: a newer one takes the keys.
    QPointer<QWindow> Modal;
    // A click's or wheel turn's: what was under it when it was made (with the point in
    // its coordinates), where the widget layer tells.
    QPointer<QObject> Target;
    QPointF TargetAt;
    bool Routed = false;
};

bool IsPointer(QEvent::Type Type)
{
    return Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonRelease ||
           Type == QEvent::MouseButtonDblClick || Type == QEvent::Wheel;
}

bool IsUserInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

class TWaitState : public QObject
{
public:
    explicit TWaitState(QObject *Parent) : QObject(Parent)
    {
        Notice.setSingleShot(true);
        connect(&Notice, &QTimer::timeout, this, [this] { ShowNotice(); });
        DroppedNotice.setSingleShot(true);
        connect(&DroppedNotice, &QTimer::timeout, this, [this] {
            if (Running || Text != TLinkWaits::DroppedClickText()) return;
            Text.clear();
            if (OnNotice) OnNotice(QString());
        });
    }

    int Depth = 0;
    bool Running = false;   // waits follow one another without the program's loop between
    bool Filtering = false;
    bool FlushQueued = false;
    bool CursorSet = false;
    QElapsedTimer Clock;
    std::function<QString()> What;
    // What the waits around the running one wait for, the outermost first.
    std::vector<std::function<QString()>> Outer;
    std::function<bool(QObject *)> AnswerRule;
    bool CursorCheckQueued = false;
    std::deque<THeldEvent> Held;
    QString Text;
    std::function<void(const QString &)> OnNotice;
    QTimer Notice;
    QPointer<QWindow> ModalAtStart;
    TLinkWaits::TPointerRoute Route;
    // The held event being handed on: what it sends on (to a widget under a window)
    // passes; input a modal window it opened takes meanwhile is held behind the rest.
    bool Delivering = false;
    int DeliveringDepth = 0;
    QPointer<QWindow> DeliveringModal;
    bool StepQueued = false;
    QTimer DroppedNotice;
    static constexpr QEvent::Type StepEvent = QEvent::Type(QEvent::User + 0x51a);

    static QWindow *CurrentModal()
    {
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::modalWindow() : nullptr;
    }

    void Enter(const std::function<QString()> &WhatNow)
    {
        if (Depth > 0) Outer.push_back(What);
        What = WhatNow;
        if (!Running) {
            Running = true;
            Clock.start();
            Notice.start(TLinkWaits::WaitNoticeMs);
        }
        if (Depth == 0) ModalAtStart = CurrentModal();
        if (Depth++ == 0 && QCoreApplication::instance()) {
            // In front of every other filter: input is held before anything acts on it.
            QCoreApplication::instance()->removeEventFilter(this);
            QCoreApplication::instance()->installEventFilter(this);
            Filtering = true;
            if (Text == TLinkWaits::DroppedClickText()) Text.clear();
        }
    }

    void Leave()
    {
        if (Depth > 0) --Depth;
        // The wait around this one is what is awaited again.
        if (Depth > 0 && !Outer.empty()) {
            What = std::move(Outer.back());
            Outer.pop_back();
        }
        // No wait runs now: what the last one waited for is not asked again. Its link
        // may be gone before the run ends (the run ends once an event loop turns, and a
        // notice due by then would ask a link destroyed meanwhile what it waits for).
        if (Depth == 0) {
            What = nullptr;
            Outer.clear();
        }
        if (Depth == 0 && !FlushQueued) {
            FlushQueued = true;
            // Runs once the program's own event loop (or a later wait's) turns.
            QTimer::singleShot(0, this, [this] { Flush(); });
        }
    }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Depth == 0 && Held.empty()) return false;
        if (Depth > 0 && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide) && Watched->isWindowType())
            QueueCursorCheck();
        if (!IsUserInput(Event->type())) return false;
        // What a held event being handed on sends on goes through (a window hands a key
        // to its focus widget, a click to the widget under it); what the tuner gives in a
        // form it opened waits behind what he gave before.
        if (Delivering && Depth == DeliveringDepth && CurrentModal() == DeliveringModal) return false;
        if (Depth > 0) {
            // A question raised during the wait (a modal window opened since it began:
            // the write's own refusal, a timer's message) takes its answer: only it can
            // be answered, and the wait goes on behind it. So does a message the program
            // shows without blocking the rest (the answer rule's), wherever it opened.
            const QWindow *modal = CurrentModal();
            if (modal && modal != ModalAtStart) return false;
            if (AnswerRule && AnswerRule(Watched)) return false;
        }
        THeldEvent held{Watched, std::unique_ptr<QEvent>(Event->clone()), CurrentModal(), nullptr, {}, false};
        if (IsPointer(Event->type()) && Route.Under) {
            const auto *pointer = static_cast<const QSinglePointEvent *>(Event);
            held.Target = Route.Under(Watched, pointer->position(), held.TargetAt);
            held.Routed = true;
        }
        Held.push_back(std::move(held));
        return true;
    }

private:
    // A message or question of the program shows: the tuner is asked, and the pointer
    // over it is the usual one.
    bool QuestionShows() const
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
        const QWindow *modal = CurrentModal();
        if (modal && modal != ModalAtStart) return true;
        if (!AnswerRule) return false;
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && AnswerRule(w)) return true;
        return false;
    }

    void SetCursor(bool Wait)
    {
        if (Wait == CursorSet || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
        if (Wait) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else QGuiApplication::restoreOverrideCursor();
        CursorSet = Wait;
    }

    void QueueCursorCheck()
    {
        if (CursorCheckQueued) return;
        CursorCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            CursorCheckQueued = false;
            if (Running && (CursorSet || QuestionShows())) ShowNotice();
        });
    }

    void ShowNotice()
    {
        if (!Running) return;
        // While the tuner is asked something the program waits for the answer, not the
        // ECU: no notice, no wait cursor.
        if (QuestionShows()) {
            SetCursor(false);
            if (!Text.isEmpty()) {
                Text.clear();
                if (OnNotice) OnNotice(QString());
            }
            Notice.start(1000);
            return;
        }
        SetCursor(true);
        const qint64 seconds = Clock.elapsed() / 1000;
        // A wait inside another is a step of it: the outermost says what the tuner waits
        // for (a command holding input around its own writes, such as a change of the
        // maps' axes, is waited for whole, whichever request of it runs now).
        const std::function<QString()> &what = Outer.empty() ? What : Outer.front();
        Text = QStringLiteral("Waiting for %1 (%2 s)").arg(what ? what() : QStringLiteral("the ECU")).arg(seconds);
        if (OnNotice) OnNotice(Text);
        Notice.start(1000);
    }

    void EndRun()
    {
        Running = false;
        Notice.stop();
        SetCursor(false);
        Outer.clear();
        if (!Text.isEmpty()) {
            Text.clear();
            if (OnNotice) OnNotice(QString());
        }
        StopFilteringWhenDone();
    }

    void StopFilteringWhenDone()
    {
        if (Depth > 0 || !Held.empty() || !Filtering) return;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        Filtering = false;
    }

    void Flush()
    {
        FlushQueued = false;
        // A later wait of the same run has begun: its end flushes.
        if (Depth > 0) return;
        EndRun();
        Replay();
    }

    void Replay()
    {
        if (Held.empty()) {
            StopFilteringWhenDone();
            return;
        }
        QueueStep();
    }

    // The next held event is handed on by the event loop that runs next: the
    // program's, or the one of a form the event before it opened.
    void QueueStep()
    {
        if (StepQueued || !QCoreApplication::instance()) return;
        StepQueued = true;
        QCoreApplication::postEvent(this, new QEvent(StepEvent));
    }

    bool event(QEvent *Event) override
    {
        if (Event->type() != StepEvent) return QObject::event(Event);
        StepQueued = false;
        ReplayOne();
        return true;
    }

    void ReplayOne()
    {
        // A wait begun since holds on; its end hands on the rest.
        if (Depth > 0 || Held.empty()) {
            StopFilteringWhenDone();
            return;
        }
        THeldEvent next = std::move(Held.front());
        Held.pop_front();
        // Queued before this one acts, so it runs inside a modal loop this one opens.
        if (!Held.empty()) QueueStep();
        const bool saved = Delivering;
        const int savedDepth = DeliveringDepth;
        const QPointer<QWindow> savedModal = DeliveringModal;
        Delivering = true;
        DeliveringDepth = Depth;
        DeliveringModal = CurrentModal();
        Deliver(next);
        Delivering = saved;
        DeliveringDepth = savedDepth;
        DeliveringModal = savedModal;
        StopFilteringWhenDone();
    }

    void Deliver(THeldEvent &Next)
    {
        QEvent &event = *Next.Event;
        QWindow *modal = CurrentModal();
        // A modal window opened since the event came (a form an earlier held key
        // opened) stands in front of the window it came to.
        const bool newModal = modal && modal != Next.Modal;
        switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // A key goes where the keyboard is now: a form opened since takes it.
            if (newModal) QCoreApplication::sendEvent(modal, &event);
            else if (Next.Receiver) QCoreApplication::sendEvent(Next.Receiver, &event);
            return;
        case QEvent::Shortcut:
            // A short-cut of a window a form now covers would not have fired: the form
            // takes its key instead.
            if (newModal) {
                const QKeyCombination key = static_cast<QShortcutEvent &>(event).key()[0];
                const Qt::KeyboardModifiers mods = key.keyboardModifiers();
                const bool plain = (mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) == Qt::KeyboardModifiers();
                const QString text = plain && key.key() < 0x100 ? QString(QChar(char16_t(key.key()))) : QString();
                QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
                QCoreApplication::sendEvent(modal, &press);
                QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
                QCoreApplication::sendEvent(modal, &release);
            } else if (Next.Receiver) {
                QCoreApplication::sendEvent(Next.Receiver, &event);
            }
            return;
        default: break;
        }
        if (Next.Routed && Route.Deliver) {
            if (!Next.Target || !Route.Deliver(Next.Receiver, Next.Target, Next.TargetAt, event)) Dropped(event);
            return;
        }
        if (Next.Receiver) QCoreApplication::sendEvent(Next.Receiver, &event);
    }

    // A click whose widget has gone (or is now behind a question) is not handed to
    // whatever took its place: it is dropped, and the notice says so for a while.
    void Dropped(const QEvent &Event)
    {
        if (Event.type() != QEvent::MouseButtonPress && Event.type() != QEvent::MouseButtonDblClick) return;
        Text = TLinkWaits::DroppedClickText();
        if (OnNotice) OnNotice(Text);
        DroppedNotice.start(4000);
    }
};

TWaitState &State()
{
    static QPointer<TWaitState> state;
    if (!state) state = new TWaitState(QCoreApplication::instance());
    return *state;
}

} // namespace

void TLinkWaits::SetOnNotice(std::function<void(const QString &Text)> OnNotice) { State().OnNotice = std::move(OnNotice); }

QString TLinkWaits::NoticeText() { return State().Text; }

bool TLinkWaits::Waiting()
{
    // Until the run has ended (its cursor and notice gone), not only its last wait.
    return State().Depth > 0 || !State().Held.empty() || State().Running || State().FlushQueued || State().StepQueued;
}

int TLinkWaits::HeldEvents() { return int(State().Held.size()); }

void TLinkWaits::SetAnswerRule(std::function<bool(QObject *Receiver)> Rule) { State().AnswerRule = std::move(Rule); }

void TLinkWaits::SetPointerRoute(TPointerRoute Route) { State().Route = std::move(Route); }

bool TLinkWaits::PointerRouted() { return State().Route.Under && State().Route.Deliver; }

QString TLinkWaits::DroppedClickText()
{
    return QStringLiteral("A click made while the program waited was dropped: what it was made on is gone or covered.");
}

namespace {
// The action that began at Level has ended once an event loop turns with none of its
// waits running (a wait's local loop turns at the action's own level, between two
// writes of one command) and, above that level, no message of its own up (a test gives
// commands outside any event loop and then runs loops of its own).
void RunAtLevel(QObject *Context, int Level, std::function<void()> Done, int DelayMs)
{
    const QPointer<QObject> context(Context);
    QTimer::singleShot(DelayMs, Context, [context, Level, Done = std::move(Done)]() mutable {
        if (!context) return;
        const bool within = State().Depth > 0 ||
                            (QThread::currentThread()->loopLevel() > Level && TWaitState::CurrentModal() != nullptr);
        if (within) RunAtLevel(context, Level, std::move(Done), 5);
        else Done();
    });
}
} // namespace

void TLinkWaits::AtActionEnd(QObject *Context, std::function<void()> Done)
{
    if (!Context) return;
    RunAtLevel(Context, QThread::currentThread()->loopLevel(), std::move(Done), 0);
}

void TLinkWaits::Enter(const std::function<QString()> &What) { State().Enter(What); }

void TLinkWaits::Leave() { State().Leave(); }

} // namespace quillon
