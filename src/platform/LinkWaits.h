#pragma once
// What the program does while a link waits for its peer. A link's wait runs a local
// event loop (the anti-freeze wait), so timers and painting go on; every such wait is
// entered through TLinkWaitScope, and the waits that follow one another without the
// program's own event loop running in between are one wait for the user:
// - the user's input (keys, short-cuts, mouse buttons and wheel) that arrives meanwhile
//   is held, and is handed on in the order it came once the program's event loop runs
//   again, so nothing typed during a wait is lost or acts before what was typed first.
//   It acts as if typed after the wait: one held event is handed on per turn of
//   whichever event loop runs, so a form a held key opens (its own modal loop) takes
//   the keys held after that key, and Escape or Return there answers it; a key goes to
//   the window that has the keyboard then (a modal window opened since it was typed
//   takes it); a click goes to what was under it when it was made, or is dropped with
//   a notice when that has gone or a question now stands in front of it. Input that
//   comes while held input is still being handed on queues behind it;
// - a wait that lasts over WaitNoticeMs shows the wait cursor and says what it waits
//   for (OnNotice, with the elapsed time), until the wait ends; of waits inside one
//   another, the outermost's text (what the tuner's command waits for);
// - a message or question the program shows meanwhile takes its keys and clicks at
//   once: a modal window opened since the wait began, and any window the answer rule
//   (SetAnswerRule) names, such as a warning that the ECU went away. While one shows,
//   the wait cursor gives way to the usual one.
// A command that writes the ECU in several waits with work between them (a change of
// a map's rows or columns, a new map) holds input through a TLinkWaitScope of its own
// around the whole of it: the tuner's input waits for the whole change, never for
// half of it. This is the program's one way of holding input while the ECU is
// written.
// Main thread only.

#include <QPointF>
#include <QString>

class QEvent;
class QObject;

#include <functional>

namespace quillon {

class TLinkWaits
{
public:
    // A wait longer than this shows itself.
    static constexpr int WaitNoticeMs = 1000;

    // Told the notice's text when a long wait starts and as it goes on (once a
    // second), and an empty text when it ends. Unset: only the cursor shows it.
    static void SetOnNotice(std::function<void(const QString &Text)> OnNotice);
    // The notice shown now (empty while none shows).
    static QString NoticeText();
    // A wait of a link is running (its event loop), input of one is still held, or
    // their run has not ended yet (its cursor and notice still show).
    static bool Waiting();
    static int HeldEvents();
    // Which receivers of input are a message or question of the program that takes its
    // answer even while a wait holds input (the window a key or click goes to, or a
    // widget in it). Unset: only the modal windows opened since the wait began.
    static void SetAnswerRule(std::function<bool(QObject *Receiver)> Rule);

    // Where a held click or wheel turn goes (set by the widget layer; unset, to the
    // receiver it came to). Under: what is under the point At of Receiver (in its
    // coordinates) when it is made, with the point in that object's coordinates.
    // Deliver: hands Event on to Target at TargetAt now, false when it cannot (Target
    // gone, hidden, or behind a modal window).
    struct TPointerRoute
    {
        std::function<QObject *(QObject *Receiver, const QPointF &At, QPointF &TargetAt)> Under;
        std::function<bool(QObject *Receiver, QObject *Target, const QPointF &TargetAt, QEvent &Event)> Deliver;
    };
    static void SetPointerRoute(TPointerRoute Route);
    // Whether a route is set (both its parts).
    static bool PointerRouted();
    // What the notice says of a click dropped because what it was made on has gone.
    static QString DroppedClickText();

    // Runs Done once the tuner's action now running has ended: once an event loop turns
    // at the level it runs at now, or at a deeper one where no wait of a link runs and
    // no modal window is up. The action's own waits and the messages it shows run loops
    // of their own inside it, and do not end it. Done does not run once Context is gone.
    static void AtActionEnd(QObject *Context, std::function<void()> Done);

    // Used by TLinkWaitScope.
    static void Enter(const std::function<QString()> &What);
    static void Leave();
};

// Around every local event loop a link runs while it waits for its peer. What says
// what is awaited ("the ECU's answer to the write of FuelMap1 [3, 5]"), asked when
// the wait has gone on long enough to be shown.
class TLinkWaitScope
{
public:
    explicit TLinkWaitScope(const std::function<QString()> &What) { TLinkWaits::Enter(What); }
    ~TLinkWaitScope() { TLinkWaits::Leave(); }
    TLinkWaitScope(const TLinkWaitScope &) = delete;
    TLinkWaitScope &operator=(const TLinkWaitScope &) = delete;
};

} // namespace quillon
