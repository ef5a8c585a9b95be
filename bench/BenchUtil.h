#pragma once
// What the benchmarks of live windows share: CPU clocks, a link that counts as
// attached to an ECU, pointing the link at the simulator, and the main thread's
// share of a core while the simulator streams.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <time.h>

#include <functional>

#include "EcuSim.h"
#include "LiveStream.h"
#include "platform/ByteCodec.h"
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

// A full fuel map 1 in the images (48 engine speeds from 500 in steps of 250, 32
// manifold-pressure loads from raw 200 in steps of 25, cells rising with both), fuel
// load type 1 (no compensation) and an injector scale of 100.
inline void FillFuelMapImage(TVykComPort &Port)
{
    constexpr uint32_t load = 15360, rpm = 15424;
    for (int i = 0; i < 48; ++i) quillon::SetU16LE(Port.MapImage, rpm + 2 * i, uint16_t(500 + 250 * i));
    for (int i = 0; i < 32; ++i) quillon::SetU16LE(Port.MapImage, load + 2 * i, uint16_t(200 + 25 * i));
    for (int l = 0; l < 32; ++l)
        for (int r = 0; r < 48; ++r) Port.MapImage[size_t(48 * l + r)] = uint8_t(40 + l * 5 + r * 2);
    Port.ParameterImage[3507 - 3072] = 1;
    Port.ParameterImage[3506 - 3072] = 100;
}

// Points the link at the simulator on loopback (command and stream sockets on
// 127.0.0.1, free ports, production timings) and opens it; the configuration set.
inline quillon::LinkConfig PointAtSimulator(TVykComPort &Port, const quillon::ecusim::EcuSim &Sim)
{
    quillon::LinkConfig cfg;
    cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    cfg.LocalCommandPort = 0;
    cfg.EcuCommandPort = Sim.CommandPort();
    Port.SetLinkConfig(cfg);
    Port.SetDestIPAddress(Sim.AddressText());
    Port.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
    Port.SetComPortOpen(true);
    return cfg;
}

// Streams for Seconds at one datagram every IntervalMs, running the event loop, and
// answers the main thread's CPU time over the wall time.
inline double MainThreadShareWhileStreaming(quillon::ecusim::LiveStream &Stream, int IntervalMs, int Seconds)
{
    QEventLoop loop;
    QTimer::singleShot(Seconds * 1000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpu0 = ThreadCpuSeconds();
    wall.start();
    Stream.Start(IntervalMs);
    loop.exec();
    Stream.Stop();
    return (ThreadCpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

// The simulator streaming live data at 50 Hz to an attached link for Seconds: for
// every datagram decoded, OnDatagram(datagrams so far, values of the next one)
// does the window's work and chooses what the next datagram carries.
struct TStreamRun
{
    bool Started = false;
    QString Error;
    int Received = 0;
    double Share = 0; // the main thread's CPU over wall time
};
inline TStreamRun RunSimulatorStream(BenchLink &Port, int Seconds,
                                     const std::function<void(int Received, quillon::ecusim::StreamValues &Next)> &OnDatagram)
{
    TStreamRun run;
    quillon::ecusim::EcuSim sim;
    if (!sim.Start()) {
        run.Error = sim.LastError();
        return run;
    }
    run.Started = true;
    PointAtSimulator(Port, sim);
    Port.Attach();
    Port.ReconnectTimer()->stop();
    Port.WatchDogTimer()->stop();
    quillon::ecusim::LiveStream stream(sim);
    stream.SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), Port.StreamLocalPort());
    quillon::ecusim::StreamValues v;
    Port.OnReadStream = [&](const TIdBytes &) {
        OnDatagram(++run.Received, v);
        stream.SetValues(v, 180);
    };
    stream.SetValues(v, 180);
    run.Share = MainThreadShareWhileStreaming(stream, 20, Seconds);
    Port.OnReadStream = nullptr;
    return run;
}

} // namespace benchutil
