#include "AuxOutThrottle.h"

#include <QTimer>

namespace quillon::config {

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

// ---------------------------------------------------------------- the program's clock

TQtSequencerClock::TQtSequencerClock(QObject *Owner) : FOwner(Owner) {}

TQtSequencerClock::~TQtSequencerClock()
{
    for (auto &[handle, timer] : FTimers) delete timer;
}

int TQtSequencerClock::Schedule(int Ms, std::function<void()> Step)
{
    const int handle = FNext++;
    auto *timer = new QTimer(FOwner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    FTimers[handle] = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, Step = std::move(Step)] {
        // The timer goes before the step runs: the step may schedule the next one.
        const auto it = FTimers.find(handle);
        if (it == FTimers.end()) return;
        it->second->deleteLater();
        FTimers.erase(it);
        Step();
    });
    timer->start(Ms);
    return handle;
}

void TQtSequencerClock::Cancel(int Handle)
{
    const auto it = FTimers.find(Handle);
    if (it == FTimers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    FTimers.erase(it);
}

// ---------------------------------------------------------------- the sequence

TThrottleSequencer::TThrottleSequencer(TThrottleLink Link, TSequencerClock &Clock) : FLink(std::move(Link)), FClock(Clock) {}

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
    std::weak_ptr<bool> alive = FAlive;
    FClock.Schedule(Ms, [alive, Step = std::move(Step)] {
        if (const auto a = alive.lock(); a && *a) Step();
    });
}

void TThrottleSequencer::WhenFree(std::function<void()> Step)
{
    if (FLink.Busy && FLink.Busy()) {
        Schedule(LinkBusyRetryMs, [this, Step = std::move(Step)] { WhenFree(Step); });
        return;
    }
    Step();
}

void TThrottleSequencer::StopCountdown(TMotor Motor)
{
    TCountdown &c = FCountdown[size_t(Motor)];
    if (!c.Handle) return;
    FClock.Cancel(c.Handle);
    c.Handle = 0;
    c.Count = 0;
    Show(Motor, QString());
}

void TThrottleSequencer::Start(TMotor Motor, uint32_t Command, bool AutoSpan)
{
    if (FPolling) return;
    // One command at a time: the last one's countdown ends here.
    StopCountdown(TMotor::A);
    StopCountdown(TMotor::B);
    FMotor = Motor;
    FCommand = Command;
    FAutoSpan = AutoSpan;
    FPolls = 0;
    FStatus = ThrottleStatusNoReply;
    Show(Motor, AutoSpan ? QLatin1String(AutoSpanningText) : QString());
    SetPolling(true);
    WhenFree([this, Command] {
        if (FLink.WriteCommand) FLink.WriteCommand(Command);
        if (!FAutoSpan) {
            // Each motor's countdown counts alone.
            TCountdown &c = FCountdown[size_t(FMotor)];
            c.Count = CountdownStart;
            const TMotor motor = FMotor;
            std::weak_ptr<bool> alive = FAlive;
            c.Handle = FClock.Schedule(CountdownTickMs, [this, alive, motor] {
                if (const auto a = alive.lock(); a && *a) Tick(motor);
            });
        }
        // Opening A asks at once; the others wait a poll first.
        if (FCommand == tcOpenA) Poll();
        else Schedule(FAutoSpan ? AutoSpanPollMs : OpenClosePollMs, [this] { Poll(); });
    });
}

void TThrottleSequencer::Poll()
{
    WhenFree([this] {
        uint32_t value = FStatus;
        // No reply leaves the status as it was.
        if (FLink.ReadCommand && FLink.ReadCommand(value)) FStatus = value;
        ++FPolls;
        const bool ended = FStatus == 0 || FStatus > 127;
        const int polls = FAutoSpan ? AutoSpanPolls : OpenClosePolls;
        if (ended) {
            PollDone();
        } else if (FPolls >= polls) {
            // Opening A pauses after its last read as after every other.
            if (FCommand == tcOpenA) Schedule(OpenClosePollMs, [this] { PollDone(); });
            else PollDone();
        } else {
            Schedule(FAutoSpan ? AutoSpanPollMs : OpenClosePollMs, [this] { Poll(); });
        }
    });
}

void TThrottleSequencer::PollDone()
{
    SetPolling(false);
    // A refused or unanswered command is cleared at once.
    const bool clear = FStatus > 127;
    if (FAutoSpan) {
        const QString outcome = AutoSpanOutcome(FStatus);
        if (!outcome.isEmpty()) Show(FMotor, outcome);
        if (FStatus == 0) {
            if (FReReadHandle) FClock.Cancel(FReReadHandle);
            std::weak_ptr<bool> alive = FAlive;
            FReReadHandle = FClock.Schedule(ReReadDelayMs, [this, alive] {
                const auto a = alive.lock();
                if (!a || !*a) return;
                FReReadHandle = 0;
                WhenFree([this] {
                    if (OnReRead) OnReRead();
                    Show(TMotor::A, QString());
                    Show(TMotor::B, QString());
                });
            });
        }
    }
    if (clear)
        WhenFree([this] {
            if (FLink.WriteCommand) FLink.WriteCommand(tcClear);
        });
}

void TThrottleSequencer::Tick(TMotor Motor)
{
    TCountdown &c = FCountdown[size_t(Motor)];
    c.Handle = 0;
    if (c.Count <= 0) {
        Show(Motor, QString());
        WhenFree([this] {
            if (FLink.WriteCommand) FLink.WriteCommand(tcClear);
        });
        return;
    }
    Show(Motor, QLatin1String(ThrottleWaitMessage) + QString::number(c.Count));
    --c.Count;
    std::weak_ptr<bool> alive = FAlive;
    c.Handle = FClock.Schedule(CountdownTickMs, [this, alive, Motor] {
        if (const auto a = alive.lock(); a && *a) Tick(Motor);
    });
}

} // namespace quillon::config
