/*
 * Runs each scheduled step on its own single-shot QTimer owned by FOwner and kept in FTimers under
 * a rising handle. A firing timer removes its entry before running its step, and Cancel removes it
 * unfired, so a handle's step runs at most once.
 */
#include "SequencerClock.h"

#include <QTimer>

namespace quillon::config {

TQtSequencerClock::TQtSequencerClock(QObject *Owner) : FOwner(Owner) {}

TQtSequencerClock::~TQtSequencerClock()
{
    for (auto &[handle, timer] : FTimers) delete timer;
}

int TQtSequencerClock::Schedule(int Ms, std::function<void()> Step)
{
    // Handles start at 1 and are not reused by this clock.
    const int handle = FNext++;
    auto *timer = new QTimer(FOwner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    FTimers[handle] = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, Step = std::move(Step)] {
        // The timer goes before the step runs: the step may schedule the next one.
        const auto it = FTimers.find(handle);
        // A cancelled step has no entry left, so a timeout that still arrives does nothing.
        if (it == FTimers.end()) return;
        // deleteLater, because this runs inside the timer's own timeout signal.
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

} // namespace quillon::config
