#pragma once
// Waiting for an event in a test: the event loop runs (timers, sockets, queued
// calls) until the condition holds or the deadline passes. Never a fixed sleep.

#include "EcuStepCheck.h"
#include "UdpEndpoint.h"

#include <QElapsedTimer>

#include <functional>

namespace quillon::test {

// False when cond still does not hold after timeoutMs. The default is generous: a
// condition that holds ends the wait at once, and on a loaded machine (CI runs the
// tests two at a time on two cores, under the sanitizers) real-time work such as a
// second of sound can take several times as long.
// Once it holds, the fixture's checker (if any) compares the ECU with the tune.
inline bool WaitFor(const std::function<bool()> &cond, int timeoutMs = 15000,
                    quillon::test::TStepAt at = QUILLON_STEP_AT)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        UdpEndpoint::WaitMs(5);
    }
    CheckEcuStep(StepName("wait", at));
    return true;
}

} // namespace quillon::test
