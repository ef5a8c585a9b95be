// Whole-ECU read and write against the simulator on loopback at the protocol's own
// timings. Each transfer is printed as a ratio to its own floor: the waits the link
// makes even when every reply arrives at once, summed over the requests the
// simulator saw during that transfer (see Floor below). CPU time is printed as a
// fraction of wall time (the waits must not spin).
//
// A shared machine stretches the waits themselves: every one of a read's 315 waits
// ends with a wake-up that other work on the machine may hold back, by a tenth of a
// millisecond or so on a quiet machine and by milliseconds while others build, so the
// ratio to the computed floor measures the machine as much as the link. While each
// round reads, a thread of the benchmark's own therefore waits the floor's waits, one
// after another as the link waits them (a local event loop on a precise timer), and
// the read's ratio to that measured floor is printed beside the ratio to the computed
// one: both met the same machine at the same moments, and what is left is the link's
// own cost (its work, the replies' round trips). The waits are those of an untimed
// read first (every round's are the same; a round whose floor differs scales the
// measured one by the two floors). The read runs several rounds, each on a link of its
// own that attaches as the program's does (no request of an earlier round within its
// reply horizon, so every round takes the same path); the medians of the rounds are
// the figures. The write follows the last round's read on its link.
//   quillon_bench link_whole [read rounds, default 5]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchUtil.h"
#include "EcuSim.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace bench_link_whole {

namespace {
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The floor of one transfer, from the requests it sent:
//  - every transaction begins with a drain that waits the whole DrainTimeoutMs on a
//    quiet socket (nothing stale is ever queued here);
//  - then the pause before its first receive: VersionDelayMs for the version block,
//    ReplyDelayMs for the calibration block, every on-chip block write and every
//    single-value read or write, WritePauseMs for every other off-chip block write,
//    nothing for the other block reads, but ReplyDelayMs for a block read from a start
//    off its block boundary (a block read again within the reply horizon is asked
//    from another start and paced as a write's read-back: the version block the
//    attach read a moment before, say);
//  - every reset waits ResetDelayMs before its write.
// The reply's own time on loopback is taken as zero.
class Floor
{
public:
    Floor(const quillon::LinkConfig &Config, const std::vector<quillon::ecusim::LogEntry> &Log, int Resets)
    {
        // Where the identity blocks sit as the block requests name them.
        constexpr uint32_t kVersionBlock = 0xFC000 + 10242, kCalBlock = 0x13F000 + 4032;
        int drains = 0, version = 0, reply = 0, offWrites = 0;
        for (const quillon::ecusim::LogEntry &e : Log) {
            const uint8_t cmd = e.Req.Command;
            const uint32_t at = e.Req.Address;
            ++drains;
            if (cmd >= 1 && cmd <= 9) ++reply;                                 // single values
            else if ((cmd == 19 || cmd == 21) && at == kVersionBlock) ++version;
            else if ((cmd == 19 || cmd == 21) && at == kCalBlock) ++reply;
            else if (cmd == 19 && at % 64 != 0) ++reply;                       // read again from another start
            else if (cmd == 21 && at % 256 != 0) ++reply;
            else if (cmd == 20) ++reply;                                       // on-chip block writes
            else if (cmd == 22) ++(at == kVersionBlock || at == kCalBlock ? reply : offWrites);
        }
        Add(drains, Config.DrainTimeoutMs, "drains");
        Add(version, Config.VersionDelayMs, "version wait");
        Add(reply, Config.ReplyDelayMs, "reply waits");
        Add(offWrites, Config.WritePauseMs, "off-chip write waits");
        Add(Resets, Config.ResetDelayMs, "reset waits");
    }
    double Seconds() const { return m_ms / 1000.0; }
    const std::string &Parts() const { return m_parts; }

    // Waits every wait of the floor, one after another, as the link waits (each in a
    // local event loop ended by a precise timer); answers the wall time in seconds.
    double WaitThrough() const
    {
        QElapsedTimer t;
        t.start();
        for (const auto &[count, ms] : m_waits)
            for (int i = 0; i < count; ++i) quillon::UdpEndpoint::WaitMs(ms);
        return double(t.nsecsElapsed()) / 1e9;
    }

private:
    void Add(int Count, int Ms, const char *What)
    {
        if (Count == 0) return;
        m_ms += double(Count) * Ms;
        m_waits.emplace_back(Count, Ms);
        m_parts += (m_parts.empty() ? "" : " + ") + std::to_string(Count) + " " + What + " x " + std::to_string(Ms) +
                   " ms";
    }
    double m_ms = 0;
    std::string m_parts;
    std::vector<std::pair<int, int>> m_waits; // how many waits of how many ms
};

struct Measure
{
    QElapsedTimer wall;
    double cpu0 = CpuSeconds();
    double w = 0, c = 0;
    Measure() { wall.start(); }
    void Stop()
    {
        w = double(wall.nsecsElapsed()) / 1e9;
        c = CpuSeconds() - cpu0;
    }
    double Ratio(const Floor &f) const { return w / f.Seconds(); }
    void Print(const char *what, const Floor &f) const
    {
        std::printf("  %-14s %7.2f s  ratio to floor (%.2f s) %.3f  CPU %.2f s = %.1f%% of wall (target under 5%%)\n",
                    what, w, f.Seconds(), w / f.Seconds(), c, 100.0 * c / w);
        std::printf("  %-14s floor = %s\n", "", f.Parts().c_str());
    }
};
} // namespace

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    using namespace quillon::ecusim;
    EcuSim sim;
    if (!sim.Start()) return 1;
    SetVersionBlock(sim, 161, 20, 3, 7);
    sim.FillRandom(Space::OffChip, 0, 71680, 1);
    SetCalibration(sim, 221, 2);

    std::printf("link_whole: model 161 on loopback, %d read rounds\n", rounds);
    std::unique_ptr<TVykComPort> port;
    quillon::LinkConfig cfg;
    std::vector<double> ratios, measuredRatios;
    bool readOK = true;
    std::unique_ptr<Floor> waits; // the floor whose waits the measuring thread waits
    for (int round = -1; round < rounds; ++round) {
        // A link of its own for each round, attached as the program attaches (its
        // version probe), then the whole read.
        port.reset();
        port = std::make_unique<TVykComPort>();
        cfg = benchutil::PointAtSimulator(*port, sim); // production timings
        port->ReconnectTimer()->stop();
        port->GetJOTVersion();
        if (!port->UnitAttached()) return 1;
        sim.ClearLog();
        const int resets = sim.ResetCount();
        double measured = 0, waiterCpu = 0;
        QThread *waiter = nullptr;
        if (waits) {
            waiter = QThread::create([&measured, &waiterCpu, &waits] {
                const double cpu0 = benchutil::ThreadCpuSeconds();
                measured = waits->WaitThrough();
                waiterCpu = benchutil::ThreadCpuSeconds() - cpu0;
            });
            waiter->start();
        }
        Measure r;
        const bool ok = port->GetECUMem(false);
        r.Stop();
        if (waiter) {
            waiter->wait();
            delete waiter;
            r.c -= waiterCpu; // the link's and the simulator's CPU only
        }
        const Floor f(cfg, sim.RequestLog(), sim.ResetCount() - resets);
        if (round < 0) { // the untimed read: its floor's waits are measured from now on
            if (!ok) return 2;
            waits = std::make_unique<Floor>(f);
            continue;
        }
        readOK = readOK && ok;
        measured *= f.Seconds() / waits->Seconds();
        const std::string what = std::string(ok ? "whole read " : "read FAILED ") + std::to_string(round + 1);
        r.Print(what.c_str(), f);
        std::printf("  %-14s the floor's waits waited meanwhile %.2f s (%.3f of the floor): ratio to the measured floor %.3f\n",
                    "", measured, measured / f.Seconds(), r.w / measured);
        ratios.push_back(r.Ratio(f));
        measuredRatios.push_back(r.w / measured);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("  %-14s median of %d rounds: ratio to the measured floor %.3f (goal at or under 1.05; rounds %.3f to "
                "%.3f); to the computed floor %.3f (rounds %.3f to %.3f)\n",
                "whole read", rounds, median(measuredRatios),
                *std::min_element(measuredRatios.begin(), measuredRatios.end()),
                *std::max_element(measuredRatios.begin(), measuredRatios.end()), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));

    sim.ClearLog();
    const int resets = sim.ResetCount();
    Measure w;
    const bool writeOK = port->SetECUMem(false);
    w.Stop();
    w.Print(writeOK ? "whole write" : "write FAILED", Floor(cfg, sim.RequestLog(), sim.ResetCount() - resets));
    return readOK && writeOK ? 0 : 2;
}

} // namespace bench_link_whole
