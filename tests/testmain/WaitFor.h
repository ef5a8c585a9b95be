#pragma once
// Waiting for an event in a test: the event loop runs (timers, sockets, queued
// calls) until the condition holds or the deadline passes. Never a fixed sleep.

#include "UdpEndpoint.h"

#include <QElapsedTimer>

#include <functional>

namespace quillon::test {

// False when cond still does not hold after timeoutMs.
inline bool WaitFor(const std::function<bool()> &cond, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        UdpEndpoint::WaitMs(5);
    }
    return true;
}

} // namespace quillon::test
