// CPU per live datagram of the auxiliaries screen (offscreen) showing an analogue
// input's page with its table and chart, its live count and millivolt labels and nine
// gauges, as a ratio to the same nine gauges on a bare screen frame of the same slot
// (target: at most 1.1). The windows take turns in rounds (the order reversed every
// other round), so a machine whose load changes weighs on both sides of a round's
// ratio alike; the median of the rounds' ratios is the figure.
//   quillon_bench aux_inputs [updates per window and round] [rounds]
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Auxilaries.h"
#include "BenchUtil.h"
#include "GaugeRecord.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace bench_aux_inputs {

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintRatios(const char *What, const std::vector<double> &Ratios)
{
    const auto [lo, hi] = std::minmax_element(Ratios.begin(), Ratios.end());
    std::printf("%-44s median %.2f (rounds %.2f..%.2f)\n", What, Median(Ratios), *lo, *hi);
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int updates = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    BenchLink port;
    PlaceNineAuxGauges(port);

    // Every datagram has new values: the gauges move and the shown input's count changes.
    int datagram = 0;
    const auto run = [&](screens::TScreenFrame &Screen, int Count) {
        // On line only while datagrams are served: nothing else may wait for an ECU.
        port.Attach(true);
        const double proc0 = ProcessCpuSeconds();
        for (int k = 0; k < Count; ++k, ++datagram) {
            const int i = datagram;
            port.FGaugesArray[38] = 6000 + 5500 * std::sin(i * 0.013);
            for (int c : kAuxChannels)
                if (c != 38) port.FGaugesArray[size_t(c)] = 50 + 45 * std::sin(i * 0.05 + c);
            for (int n = 51; n <= 63; ++n) port.RawAtoD[size_t(n)] = int16_t(2000 + 1900 * std::sin(i * 0.03 + n));
            Screen.ReadChannelData();
            QApplication::processEvents();
        }
        const double per = (ProcessCpuSeconds() - proc0) / Count;
        port.Attach(false);
        return per;
    };

    screens::TScreenFrame frame(screens::kAuxInputsScreen, &port);
    frame.InitializeScreen();
    TfrmAuxilaries screen(&port);
    screen.ReadECUBuffer();
    screen.show();
    screen.CreateTable(1);
    screen.hide();

    enum TWhich { Bare, Analogue, Digital };
    const char *const names[] = {"bare frame, nine gauges:", "ANL In 1 with table, chart, live labels:",
                                 "digital inputs page (no live labels):"};
    // Shows one window on its page, lets it settle, and measures it.
    const auto measure = [&](TWhich Which) {
        screens::TScreenFrame &w = Which == Bare ? static_cast<screens::TScreenFrame &>(frame) : screen;
        (Which == Bare ? static_cast<QWidget &>(screen) : frame).hide();
        if (Which != Bare) screen.PageControl1->setCurrentIndex(Which == Analogue ? 0 : 1);
        w.show();
        QApplication::processEvents();
        run(w, std::max(20, updates / 10));
        const double per = run(w, updates);
        int gauges = 0;
        for (int g = 0; g < 9; ++g) gauges += w.GaugeForms[size_t(g)]->isVisible() ? 1 : 0;
        if (gauges != 9) std::printf("%s only %d gauges showing\n", names[Which], gauges);
        return per;
    };

    std::vector<double> cpu[3], analogue, digital;
    for (int r = 0; r < rounds; ++r) {
        const TWhich order[3] = {r % 2 ? Digital : Bare, Analogue, r % 2 ? Bare : Digital};
        double per[3] = {};
        for (TWhich w : order) per[w] = measure(w);
        for (int w = 0; w < 3; ++w) cpu[w].push_back(per[w]);
        analogue.push_back(per[Analogue] / per[Bare]);
        digital.push_back(per[Digital] / per[Bare]);
        std::printf("round %d: %6.1f %6.1f %6.1f us CPU per datagram (bare, analogue, digital): %.2f %.2f\n", r + 1,
                    per[Bare] * 1e6, per[Analogue] * 1e6, per[Digital] * 1e6, analogue.back(), digital.back());
    }
    for (int w = 0; w < 3; ++w) std::printf("%-44s %7.1f us CPU per datagram (median)\n", names[w], Median(cpu[w]) * 1e6);
    PrintRatios("digital page / bare frame per datagram:", digital);
    PrintRatios("auxiliaries / bare frame per datagram:", analogue);
    std::printf("(target at most 1.1)\n");
    return 0;
}

} // namespace bench_aux_inputs
