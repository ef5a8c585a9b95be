// Whole-ECU read and write against the simulator on loopback at the protocol's own
// timings. Each transfer is printed as a ratio to its own floor: the waits the link
// makes even when every reply arrives at once, summed over the requests the
// simulator saw during that transfer (see Floor below). CPU time is printed as a
// fraction of wall time (the waits must not spin).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <string>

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
//    nothing for the other block reads;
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

private:
    void Add(int Count, int Ms, const char *What)
    {
        if (Count == 0) return;
        m_ms += double(Count) * Ms;
        m_parts += (m_parts.empty() ? "" : " + ") + std::to_string(Count) + " " + What + " x " + std::to_string(Ms) +
                   " ms";
    }
    double m_ms = 0;
    std::string m_parts;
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
    void Print(const char *what, const Floor &f) const
    {
        std::printf("  %-12s %7.2f s  ratio to floor (%.2f s) %.3f  CPU %.2f s = %.1f%% of wall (target under 5%%)\n",
                    what, w, f.Seconds(), w / f.Seconds(), c, 100.0 * c / w);
        std::printf("  %-12s floor = %s\n", "", f.Parts().c_str());
    }
};
} // namespace

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    using namespace quillon::ecusim;
    EcuSim sim;
    if (!sim.Start()) return 1;
    SetVersionBlock(sim, 161, 20, 3, 7);
    sim.FillRandom(Space::OffChip, 0, 71680, 1);
    SetCalibration(sim, 221, 2);

    TVykComPort port;
    const quillon::LinkConfig cfg = benchutil::PointAtSimulator(port, sim); // production timings
    port.ReconnectTimer()->stop();
    port.GetJOTVersion(); // attaches the simulated ECU
    if (!port.UnitAttached()) return 1;

    std::printf("link_whole: model 161 on loopback\n");
    sim.ClearLog();
    int resets = sim.ResetCount();
    Measure r;
    const bool readOK = port.GetECUMem(false);
    r.Stop();
    r.Print(readOK ? "whole read" : "read FAILED", Floor(cfg, sim.RequestLog(), sim.ResetCount() - resets));

    sim.ClearLog();
    resets = sim.ResetCount();
    Measure w;
    const bool writeOK = port.SetECUMem(false);
    w.Stop();
    w.Print(writeOK ? "whole write" : "write FAILED", Floor(cfg, sim.RequestLog(), sim.ResetCount() - resets));
    return readOK && writeOK ? 0 : 2;
}

} // namespace bench_link_whole
