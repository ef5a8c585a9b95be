// Whole-ECU read and write against the simulator on loopback at the protocol's own
// timings. The write is printed as a ratio to its protocol floor (250 off-chip
// blocks, each waiting 100 ms before its first receive); CPU time is printed as a
// fraction of wall time (the waits must not spin).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "EcuSim.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace {
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measure
{
    QElapsedTimer wall;
    double cpu0 = CpuSeconds();
    Measure() { wall.start(); }
    void Print(const char *what, double floorS)
    {
        const double w = double(wall.nsecsElapsed()) / 1e9, c = CpuSeconds() - cpu0;
        std::printf("  %-12s %7.2f s", what, w);
        if (floorS > 0) std::printf("  ratio to floor (%.0f s) %.2f", floorS, w / floorS);
        std::printf("  CPU %.2f s = %.1f%% of wall (target under 5%%)\n", c, 100.0 * c / w);
    }
};
} // namespace

int main(int argc, char **argv)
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
    quillon::LinkConfig cfg; // production timings
    cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    cfg.LocalCommandPort = 0;
    cfg.EcuCommandPort = sim.CommandPort();
    port.SetLinkConfig(cfg);
    port.SetDestIPAddress(sim.AddressText());
    port.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
    port.SetComPortOpen(true);
    port.ReconnectTimer()->stop();
    port.GetJOTVersion(); // attaches the simulated ECU
    if (!port.UnitAttached()) return 1;

    std::printf("link_whole: model 161 on loopback\n");
    Measure r;
    const bool readOK = port.GetECUMem(false);
    r.Print(readOK ? "whole read" : "read FAILED", 0);
    Measure w;
    const bool writeOK = port.SetECUMem(false);
    w.Print(writeOK ? "whole write" : "write FAILED", 250 * 0.1);
    return readOK && writeOK ? 0 : 2;
}
