// The fuel screen's tune analyser: (1) CPU per live datagram of the showing screen
// (48 x 32 map with its live cross-hairs) with "Run Analyser" down and sampling every datagram,
// as a ratio to the same datagrams without it (target under 1.2); (2) one pass over a
// log of 100,000 rows against a bare walk of the same rows reading the same fields
// (target under 3).
//   quillon_bench fuel_analyser [datagrams] [log rows] [rounds]
// The machine may be shared: (1) runs in rounds, each timing both runs one after the
// other, and reports the median of the rounds' ratios, and what both runs cost at a
// stream of 50 datagrams a second as a share of one core.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "FuelTune.h"
#include "MapSurface.h"
#include "MemTable.h"
#include "VykComPort.h"
#include "VykGrid.h"

namespace bench_fuel_analyser {

using namespace quillon;
using namespace benchutil;

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int datagrams = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    const int rows = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 100000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    // The log: the fields the pass reads, the operating point sweeping the map.
    TkbmMemTable log;
    for (const char *f : {"Manifold_Press", "TPS", "RPM", "AFR1", "AFR2"}) log.FieldDefs().Add(QLatin1String(f), ftFloat);
    log.CreateTable();
    for (int i = 0; i < rows; ++i) {
        log.Append();
        log.FieldByName("RPM")->SetAsFloat(6000 + 5500 * std::sin(i * 0.013));
        log.FieldByName("Manifold_Press")->SetAsFloat(150 + 140 * std::sin(i * 0.021));
        log.FieldByName("TPS")->SetAsFloat(50);
        log.FieldByName("AFR1")->SetAsFloat(14 + std::sin(i * 0.1));
        log.FieldByName("AFR2")->SetAsFloat(14 + std::cos(i * 0.1));
        log.Post();
    }

    BenchLink port;
    FillFuelMapImage(port);
    tuning::TFuelScreenHost host;
    host.AnalyserOption = [] { return 3; };
    host.AutoTuneLogData = [&log] { return &log; };
    TfrmFuelTune screen(&port, host);
    screen.ReadECUBuffer();
    // As a tuner watches the map: its live cross-hairs follow every datagram.
    screen.LoadGrid->SetchHorizontal(true);
    screen.LoadGrid->SetchVertical(true);
    screen.show();
    QApplication::processEvents();
    port.Attach(true);

    // 1. Per datagram, as the data module serves the showing screen.
    const auto run = [&](bool Analysing) {
        if (Analysing != screen.SpeedButton6->isChecked()) screen.SpeedButton6->click();
        screen.Fastread->setChecked(true);
        const double cpu0 = ProcessCpuSeconds();
        for (int i = 0; i < datagrams; ++i) {
            port.FGaugesArray[38] = 6000 + 5500 * std::sin(i * 0.013);
            port.FGaugesArray[112] = 150 + 140 * std::sin(i * 0.021);
            port.FGaugesArray[1] = 14 + std::sin(i * 0.1);
            port.FGaugesArray[2] = 14 + std::cos(i * 0.1);
            port.RawRPMValue = uint16_t(port.FGaugesArray[38]);
            port.FuelLoad = uint16_t(200 + 2 * port.FGaugesArray[112]);
            screen.ReadChannelData();
            screen.CalcInjectStart();
            screen.InitialiseMaps(); // with the analyser's step
            QApplication::processEvents();
        }
        return (ProcessCpuSeconds() - cpu0) / datagrams;
    };
    run(false); // warm up
    std::vector<double> plain, analysing, ratios, hiddenChart;
    for (int k = 0; k < rounds; ++k) {
        plain.push_back(run(false));
        analysing.push_back(run(true));
        ratios.push_back(analysing.back() / plain.back());
        // The same with the 3-D chart page hidden: what the surface's repaint of the moving dot costs.
        screen.TPSChart->hide();
        hiddenChart.push_back(run(true));
        screen.TPSChart->show();
        run(false);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("per datagram, median of %d rounds: %.1f us without the analyser, %.1f us sampling: ratio %.2f "
                "(rounds %.2f..%.2f; target under 1.2); %.1f us sampling with the 3-D chart hidden\n",
                rounds, median(plain) * 1e6, median(analysing) * 1e6, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                median(hiddenChart) * 1e6);
    // What a tuner feels: the share of one core the screen takes at a stream of 50
    // datagrams a second (CPU per datagram x 50 per second).
    constexpr double stream = 50;
    std::printf("at %.0f datagrams a second: %.2f %% of one core without the analyser, %.2f %% sampling\n", stream,
                median(plain) * stream * 100, median(analysing) * stream * 100);

    // 2. The log pass against a bare walk of its fields.
    const auto walk = [&] {
        const double cpu0 = ProcessCpuSeconds();
        TField *f[5] = {log.FieldByName("Manifold_Press"), log.FieldByName("TPS"), log.FieldByName("RPM"),
                        log.FieldByName("AFR1"), log.FieldByName("AFR2")};
        double sum = 0;
        for (log.First(); !log.Eof(); log.Next())
            for (TField *x : f) sum += x->AsFloat();
        log.First();
        const double t = ProcessCpuSeconds() - cpu0;
        if (sum == 42) std::printf(" ");
        return t;
    };
    port.SetAnaliserMode(true);
    const double bare = walk();
    const double bare2 = walk();
    const double cpu0 = ProcessCpuSeconds();
    screen.AutoTuneFromLog();
    const double pass = ProcessCpuSeconds() - cpu0;
    const double floor = std::min(bare, bare2);
    std::printf("log of %d rows: bare walk of its fields %.1f ms, analyser pass %.1f ms: ratio %.2f (target under 3)\n",
                rows, floor * 1e3, pass * 1e3, pass / floor);
    return 0;
}

} // namespace bench_fuel_analyser
