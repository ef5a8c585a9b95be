#include "LinkWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
    // The modal window that was up when it came: it is handed on only while no other
    // (newer) one is.
    QPointer<QWindow> Modal;
};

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
    }

    int Depth = 0;
    bool Running = false;   // waits follow one another without the program's loop between
    bool Filtering = false;
    bool Replaying = false;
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
        if (Depth == 0) return false;
        if ((Event->type() == QEvent::Show || Event->type() == QEvent::Hide) && Watched->isWindowType())
            QueueCursorCheck();
        if (!IsUserInput(Event->type())) return false;
        // A question raised during the wait (a modal window opened since it began: the
        // write's own refusal, a timer's message) takes its answer: only it can be
        // answered, and the wait goes on behind it. So does a message the program
        // shows without blocking the rest (the answer rule's), wherever it opened.
        const QWindow *modal = CurrentModal();
        if (modal && modal != ModalAtStart) return false;
        if (AnswerRule && AnswerRule(Watched)) return false;
        Held.push_back({Watched, std::unique_ptr<QEvent>(Event->clone()), CurrentModal()});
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
        Text = QStringLiteral("Waiting for %1 (%2 s)").arg(What ? What() : QStringLiteral("the ECU")).arg(seconds);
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
        if (Filtering && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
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
        if (Replaying) return;
        Replaying = true;
        while (!Held.empty() && Depth == 0) {
            THeldEvent &next = Held.front();
            // A modal window opened since (a message a handed-on key raised): the rest
            // waits until it has gone.
            QWindow *modal = CurrentModal();
            if (modal && modal != next.Modal) {
                QTimer::singleShot(50, this, [this] { Replay(); });
                break;
            }
            THeldEvent event = std::move(next);
            Held.pop_front();
            if (event.Receiver) QCoreApplication::sendEvent(event.Receiver, event.Event.get());
        }
        Replaying = false;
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
    return State().Depth > 0 || !State().Held.empty() || State().Running || State().FlushQueued;
}

int TLinkWaits::HeldEvents() { return int(State().Held.size()); }

void TLinkWaits::SetAnswerRule(std::function<bool(QObject *Receiver)> Rule) { State().AnswerRule = std::move(Rule); }

void TLinkWaits::Enter(const std::function<QString()> &What) { State().Enter(What); }

void TLinkWaits::Leave() { State().Leave(); }

} // namespace quillon
