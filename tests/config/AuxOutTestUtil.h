#pragma once
// Shared pieces of the aux outputs screen's tests: a clock for the throttle commands
// that the test advances by hand.

#include "FakeSequencerClock.h"

namespace auxtest {

using FakeClock = quillon::test::FakeSequencerClock;

} // namespace auxtest
