#pragma once
// Time for the program's timed sequences (the throttle commands, the factory
// calibration run). A sequence never sleeps or spins the event loop: each pause is a
// step scheduled on a clock, so the window stays live between steps and tests drive
// the sequence by advancing a clock of their own instead of waiting.

#include <QObject>

#include <functional>
#include <map>

class QTimer;

namespace quillon::config {

// Time and one-shot timers. The program's runs on QTimer; tests drive a fake.
class TSequencerClock
{
public:
    virtual ~TSequencerClock() = default;
    // Calls Step once after Ms milliseconds; answers a handle for Cancel.
    virtual int Schedule(int Ms, std::function<void()> Step) = 0;
    virtual void Cancel(int Handle) = 0;
};

// The program's clock: one single-shot QTimer per scheduled step.
class TQtSequencerClock : public TSequencerClock
{
public:
    explicit TQtSequencerClock(QObject *Owner);
    ~TQtSequencerClock() override;
    int Schedule(int Ms, std::function<void()> Step) override;
    void Cancel(int Handle) override;

private:
    QObject *FOwner;
    int FNext = 1;
    std::map<int, QTimer *> FTimers;
};

} // namespace quillon::config
