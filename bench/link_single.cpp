// Single-value read and write times against the simulator on loopback, at the
// protocol's own timings, as ratios to the protocol floor, and the process CPU time
// as a fraction of wall time. The floor of one read or write: the drain that begins
// every transaction waits its whole time-out on a quiet socket (15 ms), then the
// pause between the request and the first receive (6 ms), 21 ms in all; the reply's
// own time on loopback is taken as zero.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "EcuSim.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace bench_link_single {

namespace {
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
} // namespace

// The bench stands in for the version probe that attaches the ECU.
class BenchLink : public TVykComPort
{
public:
    void Attach() { FUnitAttached = true; }
};

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    quillon::ecusim::EcuSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.LastError()));
        return 1;
    }
    BenchLink port;
    const quillon::LinkConfig cfg = benchutil::PointAtSimulator(port, sim); // production timings
    port.Attach();

    const double floorMs = cfg.DrainTimeoutMs + cfg.ReplyDelayMs;
    std::vector<double> reads, writes;
    int failures = 0;
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        uint32_t v = uint32_t(i & 0xFF);
        t.start();
        if (i % 2 == 0) {
            failures += !port.WriteMem(3500 + uint32_t(i % 64), 1, QStringLiteral("ON8"), v);
            writes.push_back(double(t.nsecsElapsed()) / 1e6);
        } else {
            failures += !port.ReadMem(3500 + uint32_t(i % 64), 1, QStringLiteral("ON8"), v);
            reads.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const double wallS = double(wall.nsecsElapsed()) / 1e9;
    const double cpuS = CpuSeconds() - cpu0;

    // A value written again while the same request is still in its reply window (two
    // values toggled at one place, as Page Up, Page Down, Page Up do): its echo could be
    // the earlier request's, so the write is read back before it counts. Measured apart
    // from the loop above, which never repeats a request within its window.
    std::vector<double> confirmed;
    const int toggles = std::max(10, n / 20);
    for (int i = 0; i < toggles + 2; ++i) {
        QElapsedTimer t;
        uint32_t v = uint32_t(0x40 + i % 2);
        t.start();
        failures += !port.WriteMem(3600, 1, QStringLiteral("ON8"), v);
        if (i >= 2) confirmed.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("link_single: %d transactions (%d failed), wall %.2f s\n", n, failures, wallS);
    std::printf("  median read  %.2f ms  ratio to floor (%.0f ms: drain + reply wait) %.2f\n", Median(reads), floorMs, Median(reads) / floorMs);
    std::printf("  median write %.2f ms  ratio to floor (%.0f ms: drain + reply wait) %.2f\n", Median(writes), floorMs, Median(writes) / floorMs);
    std::printf("  median write of a value still in flight (read back) %.2f ms  ratio to floor %.2f, to a plain write %.2f\n",
                Median(confirmed), Median(confirmed) / floorMs, Median(confirmed) / Median(writes));
    std::printf("  CPU time %.3f s = %.1f%% of wall time (target under 5%%; includes the simulator thread)\n", cpuS,
                100.0 * cpuS / wallS);
    return failures ? 2 : 0;
}

} // namespace bench_link_single
