/*
 * Runs one throttle calibration command at a time as a chain of clock-scheduled steps. Open, Close
 * and AutoSpan go through Start, which resets the running command's state, turns polling on and
 * calls WriteCommand. WriteCommand and Poll read and write the command word, and WhenFree puts
 * each link step off while another transaction runs. Poll hands its verdict to PollDone: failures
 * go to Fail, which clears the word and tells the user; an accepted open or close runs a per-motor
 * countdown that ends in a clear; a finished auto span schedules a re-read. Every scheduled step
 * checks the shared FAlive flag, so steps that fire after destruction do nothing.
 */
#include "AuxOutThrottle.h"

#include <algorithm>

namespace quillon::config {

// Maps a status to its outcome text. A status with no text, such as a working value like 5, gives
// an empty string, so the caller keeps "Auto Spanning" showing.
QString AutoSpanOutcome(uint32_t Status)
{
    switch (Status) {
    case 0: return QStringLiteral("Completed successfully");
    case 128: return QStringLiteral("No TPS Sensor Found");
    case 129: return QStringLiteral("TPS Sensor Not Linear");
    case 200: return QStringLiteral("Engine is running");
    case ThrottleStatusNoReply: return QStringLiteral("Un-determined Response");
    default: return {};
    }
}

QString ThrottleRefusalText(uint32_t Status)
{
    const QString known = AutoSpanOutcome(Status);
    // Status 0 is forced to the numeric form because this text only describes refusals. For
    // example, 128 gives "No TPS Sensor Found" and 150 gives "ECU status 150".
    return known.isEmpty() || Status == 0 ? QStringLiteral("ECU status %1").arg(Status) : known;
}

// ---------------------------------------------------------------- the sequence

TThrottleSequencer::TThrottleSequencer(TThrottleLink Link, TSequencerClock &Clock) : FLink(std::move(Link)), FClock(Clock) {}

// Clearing the flag first means any step the clock still fires finds the sequencer gone. The
// pending countdown ticks and the re-read are then cancelled outright.
TThrottleSequencer::~TThrottleSequencer()
{
    *FAlive = false;
    for (const TCountdown &c : FCountdown)
        if (c.Handle) FClock.Cancel(c.Handle);
    if (FReReadHandle) FClock.Cancel(FReReadHandle);
}

void TThrottleSequencer::Open(TMotor Motor) { Start(Motor, Motor == TMotor::A ? tcOpenA : tcOpenB, false); }

void TThrottleSequencer::Close(TMotor Motor) { Start(Motor, Motor == TMotor::A ? tcCloseA : tcCloseB, false); }

void TThrottleSequencer::AutoSpan(TMotor Motor) { Start(Motor, Motor == TMotor::A ? tcAutoSpanA : tcAutoSpanB, true); }

void TThrottleSequencer::Show(TMotor Motor, const QString &Text)
{
    if (OnStatus) OnStatus(Motor, Text);
}

void TThrottleSequencer::SetPolling(bool On)
{
    FPolling = On;
    if (OnPolling) OnPolling(On);
}

void TThrottleSequencer::Schedule(int Ms, std::function<void()> Step)
{
    // Only a weak reference goes into the step. The clock's handle is dropped here, so these steps
    // cannot be cancelled; the alive flag is the only thing that stops them.
    std::weak_ptr<bool> alive = FAlive;
    FClock.Schedule(Ms, [alive, Step = std::move(Step)] {
        if (const auto a = alive.lock(); a && *a) Step();
    });
}

void TThrottleSequencer::WhenFree(std::function<void()> Step)
{
    // The busy test repeats every LinkBusyRetryMs (20 ms) until the link is free. With no Busy
    // callback, Step runs at once.
    if (FLink.Busy && FLink.Busy()) {
        Schedule(LinkBusyRetryMs, [this, Step = std::move(Step)] { WhenFree(Step); });
        return;
    }
    Step();
}

void TThrottleSequencer::StopCountdown(TMotor Motor)
{
    TCountdown &c = FCountdown[size_t(Motor)];
    // A zero handle means no tick is pending, so there is nothing to stop and the status line is
    // left alone.
    if (!c.Handle) return;
    FClock.Cancel(c.Handle);
    c.Handle = 0;
    c.Count = 0;
    Show(Motor, QString());
}

void TThrottleSequencer::Start(TMotor Motor, uint32_t Command, bool AutoSpan)
{
    // Ignored while polling. A countdown may still be running, though, and the new command ends
    // both motors' countdowns.
    if (FPolling) return;
    // One command at a time: the last one's countdown ends here.
    StopCountdown(TMotor::A);
    StopCountdown(TMotor::B);
    FMotor = Motor;
    FCommand = Command;
    FAutoSpan = AutoSpan;
    FPolls = 0;
    FReplies = 0;
    FEchoUnsure = false;
    // Poll starts each read from FStatus, so it must not hold the last command's status.
    FStatus = ThrottleStatusNoReply;
    Show(Motor, AutoSpan ? QLatin1String(AutoSpanningText) : QString());
    SetPolling(true);
    WriteCommand();
}

void TThrottleSequencer::WriteCommand()
{
    WhenFree([this] {
        int wait = 0;
        // With no WriteCommand callback the write counts as echoed. NewCommand is true here; Clear
        // passes false.
        const TCommandEcho echo = FLink.WriteCommand ? FLink.WriteCommand(FCommand, true, wait) : TCommandEcho::Echoed;
        switch (echo) {
        case TCommandEcho::NotYet:
            // Every way of reading the word was asked too lately: a status read now could
            // be answered by a reply from before the command. It goes once one is free.
            Schedule(std::max(wait, CommandRetryMs), [this] { WriteCommand(); });
            return;
        case TCommandEcho::NoReply: PollDone(TEnd::NoAnswer); return;
        case TCommandEcho::NotProof: FEchoUnsure = true; break;
        case TCommandEcho::Echoed: break;
        }
        // Opening A asks at once; the others wait a poll first.
        if (FCommand == tcOpenA) Poll();
        else Schedule(FAutoSpan ? AutoSpanPollMs : OpenClosePollMs, [this] { Poll(); });
    });
}

QString TThrottleSequencer::Action() const
{
    const QString throttle = FMotor == TMotor::A ? QStringLiteral("throttle A") : QStringLiteral("throttle B");
    // Every command that is neither an open nor a close is described as an auto span.
    switch (FCommand) {
    case tcOpenA:
    case tcOpenB: return QStringLiteral("open ") + throttle;
    case tcCloseA:
    case tcCloseB: return QStringLiteral("close ") + throttle;
    default: return QStringLiteral("auto span ") + throttle;
    }
}

void TThrottleSequencer::Poll()
{
    WhenFree([this] {
        uint32_t value = FStatus;
        // FPolls counts every attempt and FReplies only answered ones. This lets a silent ECU
        // (NoAnswer) be told apart from one that went quiet (StoppedAnswering).
        ++FPolls;
        // The link has already asked again before it gives up: no reply here means
        // the ECU is not answering.
        if (FLink.ReadCommand && !FLink.ReadCommand(value)) {
            PollDone(FReplies == 0 ? TEnd::NoAnswer : TEnd::StoppedAnswering);
            return;
        }
        ++FReplies;
        FStatus = value;
        // An echo that may have been the last identical command's: a working, done-with
        // or refusing word shows the ECU took this one; the word still cleared does not.
        if (FEchoUnsure) {
            FEchoUnsure = false;
            // This check runs on the first reply only, since the flag is reset just above.
            if (FStatus == tcClear) {
                PollDone(TEnd::NotShown);
                return;
            }
        }
        // The ECU took an open or close command: the user may read the positions.
        if (!FAutoSpan && FStatus <= 127 && !CountingDown(FMotor)) StartCountdown();
        // 0 means done and above 127 means refused. Values 1 to 127 mean the ECU is still working,
        // so polling goes on.
        const bool ended = FStatus == 0 || FStatus > 127;
        // Open and close poll 10 times at 500 ms, about 5 s. An auto span polls 20 times at 750
        // ms, 15 s.
        const int polls = FAutoSpan ? AutoSpanPolls : OpenClosePolls;
        if (ended) {
            PollDone(TEnd::Answered);
        } else if (FPolls >= polls) {
            // An open or close that is still working when its polls run out counts as answered,
            // because its countdown is already running. An auto span in that state has not
            // finished.
            const TEnd end = FAutoSpan ? TEnd::Unfinished : TEnd::Answered;
            // Opening A pauses after its last read as after every other.
            if (FCommand == tcOpenA) Schedule(OpenClosePollMs, [this, end] { PollDone(end); });
            else PollDone(end);
        } else {
            Schedule(FAutoSpan ? AutoSpanPollMs : OpenClosePollMs, [this] { Poll(); });
        }
    });
}

bool TThrottleSequencer::Clear()
{
    // Without a WriteCommand callback the clear counts as confirmed. Likewise, a NotProof echo
    // with no ReadCommand counts as confirmed.
    if (!FLink.WriteCommand) return true;
    int wait = 0;
    switch (FLink.WriteCommand(tcClear, false, wait)) {
    case TCommandEcho::Echoed: return true;
    case TCommandEcho::NotProof: {
        // The echo may be an earlier clear's: the word shows whether this one went.
        uint32_t value = ThrottleStatusNoReply;
        return !FLink.ReadCommand || (FLink.ReadCommand(value) && value == tcClear);
    }
    case TCommandEcho::NoReply:
    case TCommandEcho::NotYet: break;
    }
    return false;
}

void TThrottleSequencer::Fail(const QString &Status, const QString &Message, const QString &Cleared)
{
    // Only the running motor's countdown stops. The status line shows at once, but the clear waits
    // for a free link, so the message is built after it.
    StopCountdown(FMotor);
    Show(FMotor, Status);
    WhenFree([this, Message, Cleared] {
        // The Cleared sentence is appended only when the ECU confirmed the clear.
        const QString told = Clear() ? Message + Cleared
                                     : Message + QStringLiteral(" The command could not be cleared: the ECU did not "
                                                                "confirm it and may still be running it.");
        if (OnFailure) OnFailure(told);
    });
}

void TThrottleSequencer::PollDone(TEnd End)
{
    // Polling ends before any branch, so the command buttons come back on even when Fail follows.
    SetPolling(false);
    const QString cleared = QStringLiteral(" The command was cleared.");
    switch (End) {
    case TEnd::NoAnswer:
        Fail(AutoSpanOutcome(ThrottleStatusNoReply), QStringLiteral("The ECU did not answer the command to %1.").arg(Action()),
             cleared);
        return;
    case TEnd::NotShown:
        Fail(AutoSpanOutcome(ThrottleStatusNoReply),
             QStringLiteral("The ECU did not show that it took the command to %1: its command word still reads 0.")
                 .arg(Action()),
             cleared);
        return;
    case TEnd::StoppedAnswering:
        Fail(FAutoSpan ? QLatin1String(AutoSpanUnfinishedText) : AutoSpanOutcome(ThrottleStatusNoReply),
             QStringLiteral("The ECU stopped answering while it was asked to %1.").arg(Action()),
             cleared + (FAutoSpan ? QStringLiteral(" The span did not finish.") : QString()));
        return;
    case TEnd::Unfinished:
        Fail(QLatin1String(AutoSpanUnfinishedText),
             QStringLiteral("The ECU was still working after %1 seconds when asked to %2 (status %3). The span did not "
                            "finish.")
                 .arg(AutoSpanPolls * AutoSpanPollMs / 1000)
                 .arg(Action())
                 .arg(FStatus),
             cleared);
        return;
    case TEnd::Answered: break;
    }
    if (FStatus > 127) {
        // The status line and the message share the refusal text, for example "The ECU refused to
        // auto span throttle B: No TPS Sensor Found." An empty Cleared adds nothing when the clear
        // is confirmed.
        Fail(ThrottleRefusalText(FStatus), QStringLiteral("The ECU refused to %1: %2.").arg(Action(), ThrottleRefusalText(FStatus)),
             QString());
        return;
    }
    // An accepted open or close: its countdown runs on.
    if (!FAutoSpan) return;
    Show(FMotor, AutoSpanOutcome(0));
    // Only one re-read is pending at a time: a later successful span replaces the earlier one's.
    if (FReReadHandle) FClock.Cancel(FReReadHandle);
    std::weak_ptr<bool> alive = FAlive;
    FReReadHandle = FClock.Schedule(ReReadDelayMs, [this, alive] {
        const auto a = alive.lock();
        if (!a || !*a) return;
        // The handle is zeroed before the deferred step, so a new span's PollDone does not cancel
        // an already-fired timer.
        FReReadHandle = 0;
        WhenFree([this] {
            if (OnReRead) OnReRead();
            Show(TMotor::A, QString());
            Show(TMotor::B, QString());
        });
    });
}

void TThrottleSequencer::StartCountdown()
{
    // Each motor's countdown counts alone.
    TCountdown &c = FCountdown[size_t(FMotor)];
    c.Count = CountdownStart;
    // The prompt is chosen once, when the countdown starts, from whether the command opened or
    // closed.
    c.Prompt = QLatin1String(FCommand == tcOpenA || FCommand == tcOpenB ? ThrottleOpenWaitMessage : ThrottleWaitMessage);
    const TMotor motor = FMotor;
    std::weak_ptr<bool> alive = FAlive;
    c.Handle = FClock.Schedule(CountdownTickMs, [this, alive, motor] {
        if (const auto a = alive.lock(); a && *a) Tick(motor);
    });
}

// Shows the prompt with the count from 10 down to 1, one tick per second, starting 1 s after the
// start. The tick after count 1 (at 11 s) blanks the line and clears the word, and only a failed
// clear is reported. The handle is zeroed first, so CountingDown reads false during that final
// step.
void TThrottleSequencer::Tick(TMotor Motor)
{
    TCountdown &c = FCountdown[size_t(Motor)];
    c.Handle = 0;
    if (c.Count <= 0) {
        Show(Motor, QString());
        WhenFree([this] {
            if (!Clear() && OnFailure)
                OnFailure(QStringLiteral("The command to %1 could not be cleared: the ECU did not confirm it and may "
                                         "still be running it.")
                              .arg(Action()));
        });
        return;
    }
    Show(Motor, c.Prompt + QString::number(c.Count));
    --c.Count;
    std::weak_ptr<bool> alive = FAlive;
    c.Handle = FClock.Schedule(CountdownTickMs, [this, alive, Motor] {
        if (const auto a = alive.lock(); a && *a) Tick(Motor);
    });
}

} // namespace quillon::config
