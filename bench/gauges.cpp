// CPU per live update of the "Telemetry" screen with nine dials showing (offscreen),
// and the share of one core a 50 Hz stream from the simulator costs the main thread,
// as a ratio to the 5 % target.
//   quillon_bench gauges [updates] [stream seconds]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BenchUtil.h"
#include "DisplayGauges.h"
#include "EcuSim.h"
#include "GaugeRecord.h"
#include "LiveStream.h"
#include "MotoMetr.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace bench_gauges {

using namespace quillon;
using namespace benchutil;
using namespace quillon::gauges;

namespace {

// Counts paint events of the dials.
class PaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// Nine dials on channels 0 to 8 of screen 1, three by three.
void PlaceNineDials(TVykComPort &port)
{
    const int channels[9] = {38, 40, 4, 41, 1, 0, 10, 42, 3};
    for (int g = 0; g < 9; ++g) {
        TGaugeProperties r;
        FillNewGaugeDefaults(r, GaugeTypeDial, 10 + (g % 3) * 230, 10 + (g / 3) * 230);
        r.ChannelNumber = channels[g];
        r.Max = 8000;
        r.Percent1 = 6000;
        r.Percent2 = 8000;
        r.DangerZone = true;
        r.Width = 220;
        r.Height = 220;
        SetRecordText(r.Description, QStringLiteral("Dial %1").arg(g));
        StoreGauge(GaugeSlot(port.ConfigImage, 1, g), r);
    }
    TFormParameters fp;
    fp.Width = 720;
    fp.Height = 720;
    fp.Write(std::span<uint8_t>(port.ConfigImage).subspan(FormParametersOffset(1), TFormParameters::Size));
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int updates = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    const int streamSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    constexpr double TargetShare = 0.05; // of one core at 50 Hz

    BenchLink port;
    PlaceNineDials(port);
    TfrmDisplayGauges screen(&port);
    screen.show();
    QApplication::processEvents();
    PaintCounter paints;
    for (TGaugeForm *f : screen.GaugeForms) f->DialGauge->installEventFilter(&paints);

    // 1. Updates as fast as they go: every dial moves on every update.
    auto run = [&](bool moving, const char *what) {
        paints.Paints = 0;
        const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
        for (int i = 0; i < updates; ++i) {
            for (int c : {38, 40, 4, 41, 1, 0, 10, 42, 3})
                port.FGaugesArray[size_t(c)] = moving ? 4000 + 3900 * std::sin(i * 0.05 + c) : 1234;
            screen.ReadChannelData();
            QApplication::processEvents();
        }
        const double perUpdate = (ThreadCpuSeconds() - cpu0) / updates;
        const double perUpdateAll = (ProcessCpuSeconds() - proc0) / updates;
        const double share = perUpdateAll * 50;
        std::printf("%-34s %7.1f us CPU per update (main thread %.1f us), %.2f dial paints per dial and "
                    "update; 50 Hz = %.2f %% of a core (%.2f of the 5 %% target)\n",
                    what, perUpdateAll * 1e6, perUpdate * 1e6, double(paints.Paints) / (9.0 * updates), share * 100,
                    share / TargetShare);
    };
    run(true, "nine dials, all moving:");
    run(false, "nine dials, values unchanged:");

    // 2. The simulator's stream at 50 Hz through the link's receive path, values
    // changing with every datagram; main-thread CPU over wall time.
    paints.Paints = 0;
    const TStreamRun stream = RunSimulatorStream(port, streamSeconds, [&](int Received, ecusim::StreamValues &Next) {
        screen.ReadChannelData();
        Next.RPM = uint16_t(4000 + 3900 * std::sin(Received * 0.05));
        Next.ThrottlePercent = 50 + 49 * std::sin(Received * 0.07);
        Next.EngineTempC = 80 + 20 * std::sin(Received * 0.01);
    });
    if (!stream.Started) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(stream.Error));
        return 1;
    }
    std::printf("%-34s %d datagrams in %d s, %.2f dial paints per dial and datagram; the main thread "
                "(link and gauges) %.2f %% of a core (%.2f of the 5 %% target)\n",
                "50 Hz stream from the simulator:", stream.Received, streamSeconds,
                stream.Received ? double(paints.Paints) / (9.0 * stream.Received) : 0.0, stream.Share * 100,
                stream.Share / TargetShare);
    return 0;
}

} // namespace bench_gauges
