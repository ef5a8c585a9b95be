#pragma once
// A clock for the timed sequences that the test advances by hand: a sequence's
// pauses take no real time, and the test decides what happens inside each.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "SequencerClock.h"

namespace quillon::test {

// Steps run in time order; steps due at the same time run in the order they came.
class FakeSequencerClock : public quillon::config::TSequencerClock
{
public:
    int Schedule(int Ms, std::function<void()> Step) override
    {
        const int h = ++FNext;
        FSteps.emplace(std::make_pair(Now + Ms, h), std::move(Step));
        return h;
    }
    void Cancel(int Handle) override
    {
        for (auto it = FSteps.begin(); it != FSteps.end(); ++it)
            if (it->first.second == Handle) {
                FSteps.erase(it);
                return;
            }
    }
    void Advance(int64_t Ms)
    {
        const int64_t end = Now + Ms;
        while (!FSteps.empty() && FSteps.begin()->first.first <= end) RunNext();
        Now = end;
    }
    // The time the next step is due; only while a step is scheduled.
    int64_t NextDue() const { return FSteps.begin()->first.first; }
    // Moves the time to the next step and runs it; only while a step is scheduled.
    void RunNext()
    {
        auto it = FSteps.begin();
        Now = it->first.first;
        auto step = std::move(it->second);
        FSteps.erase(it);
        step();
    }
    bool Idle() const { return FSteps.empty(); }
    int64_t Now = 0;

private:
    int FNext = 0;
    std::map<std::pair<int64_t, int>, std::function<void()>> FSteps;
};

} // namespace quillon::test
