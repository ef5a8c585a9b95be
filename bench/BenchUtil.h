#pragma once
// What the benchmarks of live windows share: CPU clocks and a link that counts as
// attached to an ECU.

#include <time.h>

#include "VykComPort.h"

namespace benchutil {

// CPU time of the calling thread.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU time of every thread of the process (the painter's helper threads and the
// simulator's too).
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The bench stands in for the version probe that attaches the ECU.
class BenchLink : public TVykComPort
{
public:
    void Attach(bool On = true) { FUnitAttached = On; }
};

} // namespace benchutil
