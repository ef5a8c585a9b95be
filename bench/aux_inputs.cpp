// CPU per live datagram of the auxiliaries screen (offscreen) showing an analogue
// input's page with its table and chart, its thirteen live count and millivolt labels
// and nine gauges, as a ratio to the same nine gauges on a bare screen frame of the
// same slot in the same run (target: at most 1.1).
//   bench_aux_inputs [updates]
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Auxilaries.h"
#include "BenchUtil.h"
#include "GaugeRecord.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

using namespace quillon;
using namespace benchutil;
using namespace quillon::gauges;

namespace {

const int kAuxChannels[9] = {38, 112, 4, 1, 40, 42, 3, 5, 0};

void PlaceNineAuxGauges(TVykComPort &Port)
{
    for (int g = 0; g < 9; ++g) {
        const int32_t type = g % 3 == 0 ? 2 : g % 3 == 1 ? 4 : 1;
        TGaugeProperties r;
        FillNewGaugeDefaults(r, type, 8 + (g % 5) * 160, 8 + (g / 5) * 170);
        r.GaugeType = type;
        r.ChannelNumber = kAuxChannels[g];
        r.Max = 8000;
        StoreGauge(GaugeSlot(Port.ConfigImage, 0, g), r);
    }
    TFormParameters fp;
    fp.Width = 1280;
    fp.Height = 980;
    fp.Panel1Height = 360;
    fp.Write(std::span<uint8_t>(Port.ConfigImage).subspan(FormParametersOffset(0), TFormParameters::Size));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int updates = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;

    BenchLink port;
    PlaceNineAuxGauges(port);

    const auto run = [&](screens::TScreenFrame &Screen, const char *What) {
        // On line only while datagrams are served: nothing else may wait for an ECU.
        port.Attach(true);
        const double proc0 = ProcessCpuSeconds();
        for (int i = 0; i < updates; ++i) {
            port.FGaugesArray[38] = 6000 + 5500 * std::sin(i * 0.013);
            for (int c : kAuxChannels)
                if (c != 38) port.FGaugesArray[size_t(c)] = 50 + 45 * std::sin(i * 0.05 + c);
            for (int n = 51; n <= 63; ++n) port.RawAtoD[size_t(n)] = int16_t(2000 + 1900 * std::sin(i * 0.03 + n));
            Screen.ReadChannelData();
            QApplication::processEvents();
        }
        const double per = (ProcessCpuSeconds() - proc0) / updates;
        port.Attach(false);
        int gauges = 0;
        for (int g = 0; g < 9; ++g) gauges += Screen.GaugeForms[size_t(g)]->isVisible() ? 1 : 0;
        std::printf("%-44s %7.1f us CPU per datagram, %d gauges showing\n", What, per * 1e6, gauges);
        return per;
    };

    double bare = 0, aux = 0;
    {
        screens::TScreenFrame frame(screens::kAuxInputsScreen, &port);
        frame.InitializeScreen();
        frame.show();
        QApplication::processEvents();
        bare = run(frame, "bare frame, nine gauges:");
        frame.hide();
    }
    {
        TfrmAuxilaries screen(&port);
        screen.ReadECUBuffer();
        screen.show();
        screen.CreateTable(1);
        QApplication::processEvents();
        aux = run(screen, "ANL In 1 with table, chart, live labels:");
        // The same window on a page without live labels: what the labels cost.
        screen.PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        const double digital = run(screen, "digital inputs page (no live labels):");
        std::printf("%-44s %.2f\n", "digital page / bare frame per datagram:", bare > 0 ? digital / bare : 0.0);
        screen.hide();
    }
    std::printf("%-44s %.2f (target at most 1.1)\n", "auxiliaries / bare frame per datagram:", bare > 0 ? aux / bare : 0.0);
    return 0;
}
