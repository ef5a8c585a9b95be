#pragma once
// Shared pieces of the aux outputs screen's tests: a clock for the throttle commands
// that the test advances by hand.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "AuxOutThrottle.h"

namespace auxtest {

// A clock the test advances by hand; steps run in time order.
class FakeClock : public quillon::config::TSequencerClock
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
        while (!FSteps.empty() && FSteps.begin()->first.first <= end) {
            auto it = FSteps.begin();
            Now = it->first.first;
            auto step = std::move(it->second);
            FSteps.erase(it);
            step();
        }
        Now = end;
    }
    bool Idle() const { return FSteps.empty(); }
    int64_t Now = 0;

private:
    int FNext = 0;
    std::map<std::pair<int64_t, int>, std::function<void()>> FSteps;
};

} // namespace auxtest
