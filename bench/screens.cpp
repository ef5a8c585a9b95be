// CPU per live datagram of the fuel screen (offscreen) showing a 48 x 32 fuel map
// with its live cursor and nine gauges, as the data module serves it per datagram
// (live display, injection start, the maps' active marks), and its share of one
// core at 50 datagrams a second as a ratio to the 5 % target; the ignition screen
// the same way (a 48 x 32 map 1 with its cross-hairs and nine gauges) as a ratio to
// the fuel screen's figure of the same run; then the fuel screen with the
// simulator's stream at 50 Hz through the link's receive path; then the CPU per
// datagram with the injection-cycle chart showing as a ratio to chart page 0.
// Each comparison runs its two sides in alternating rounds over the same sweep of
// values (on a shared machine one side run after the other meets another load, and
// the ratio then measures the machine); the median of the rounds' ratios is the
// figure.
//   quillon_bench screens [updates] [stream seconds] [rounds]
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "FuelTune.h"
#include "GaugeRecord.h"
#include "IgnitionTune.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"
#include "VykGrid.h"
#include "platform/ByteCodec.h"

namespace bench_screens {

using namespace quillon;
using namespace benchutil;
using namespace quillon::gauges;

namespace {

constexpr uint32_t kIgnLoad = 15616, kIgnRPM = 15680, kIgnMap1 = 12288;

// A full fuel map (48 engine speeds, 32 loads) on a manifold-pressure axis, and
// ignition map 1 on the same axes.
void FillImage(TVykComPort &Port)
{
    FillFuelMapImage(Port);
    for (int i = 0; i < 48; ++i) SetU16LE(Port.MapImage, kIgnRPM + 2 * i, uint16_t(500 + 250 * i));
    for (int i = 0; i < 32; ++i) SetU16LE(Port.MapImage, kIgnLoad + 2 * i, uint16_t(200 + 25 * i));
    for (int l = 0; l < 32; ++l)
        for (int r = 0; r < 48; ++r) Port.MapImage[kIgnMap1 + size_t(48 * l + r)] = uint8_t(60 + r - l);
    Port.ParameterImage[3508 - 3072] = 1;
}

// Nine gauges on the fuel screen's gauge panel: dials, numbers and LED bars.
const int kChannels[9] = {38, 112, 4, 1, 40, 42, 3, 5, 0};
void PlaceNineGauges(TVykComPort &Port, int Slot)
{
    for (int g = 0; g < 9; ++g) {
        const int32_t type = g % 3 == 0 ? 2 : g % 3 == 1 ? 4 : 1;
        TGaugeProperties r;
        FillNewGaugeDefaults(r, type, 8 + (g % 5) * 160, 8 + (g / 5) * 170);
        r.GaugeType = type;
        r.ChannelNumber = kChannels[g];
        r.Max = 8000;
        StoreGauge(GaugeSlot(Port.ConfigImage, size_t(Slot), g), r);
    }
    TFormParameters fp;
    fp.Width = 1280;
    fp.Height = 900;
    fp.Panel2Width = 300;
    fp.Panel3Height = 420;
    fp.Write(std::span<uint8_t>(Port.ConfigImage).subspan(FormParametersOffset(size_t(Slot)), TFormParameters::Size));
}

// What the data module does for the fuel screen per datagram while it shows.
void ServeDatagram(TfrmFuelTune &Screen)
{
    Screen.ReadChannelData();
    Screen.CalcInjectStart();
    Screen.InitialiseMaps();
}

// And for the ignition screen: its live display and the maps' marks.
void ServeDatagram(TfrmIgnitionTune &Screen)
{
    Screen.ReadChannelData();
    Screen.InitialiseMaps();
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int updates = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    const int streamSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int rounds = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, updates / 50) : 10;
    constexpr double TargetShare = 0.05;  // of one core at 50 Hz

    BenchLink port;
    FillImage(port);
    PlaceNineGauges(port, 3);
    PlaceNineGauges(port, 2);
    TfrmFuelTune screen(&port);
    screen.ReadECUBuffer();
    screen.show();
    QApplication::processEvents();
    int gauges = 0;
    for (int g = 0; g < 9; ++g) gauges += screen.GaugeForms[size_t(g)]->isVisible() ? 1 : 0;
    std::printf("fuel map %d x %d, %d gauges showing\n", screen.LoadGrid->ColCount() - 1,
                screen.LoadGrid->RowCount() - 1, gauges);
    port.Attach(true);

    // The ignition screen, map 1 current with its cross-hairs, showing beside the fuel
    // screen; each is served only in its own rounds.
    TfrmIgnitionTune ign(&port);
    ign.ReadECUBuffer();
    ign.show();
    QApplication::processEvents();
    int ignGauges = 0;
    for (int g = 0; g < 9; ++g) ignGauges += ign.GaugeForms[size_t(g)]->isVisible() ? 1 : 0;
    std::printf("ignition map %d x %d, %d gauges showing\n", ign.IgnitionGrid->ColCount() - 1,
                ign.IgnitionGrid->RowCount() - 1, ignGauges);

    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };

    // Datagrams as fast as they go, From to To of the sweep: the operating point sweeps
    // the map and every gauge's channel changes (moving), or nothing changes. Answers
    // the process's and the main thread's CPU seconds and the map cells drawn.
    struct TCost
    {
        double Process = 0, Main = 0;
        long Cells = 0;
        int Updates = 0;
        void Add(const TCost &o) { Process += o.Process, Main += o.Main, Cells += o.Cells, Updates += o.Updates; }
    };
    const auto serve = [&](auto &Screen, TVykGrid *Map, bool moving, int From, int To) {
        TCost c;
        const long cells0 = Map->CellsDrawn();
        const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
        for (int i = From; i < To; ++i) {
            const double t = moving ? i : 0;
            port.FGaugesArray[38] = 6000 + 5500 * std::sin(t * 0.013);
            port.FGaugesArray[112] = 150 + 140 * std::sin(t * 0.021);
            port.FGaugesArray[39] = port.FGaugesArray[112];
            for (int ch : kChannels)
                if (ch != 38 && ch != 112) port.FGaugesArray[size_t(ch)] = 50 + 45 * std::sin(t * 0.05 + ch);
            ServeDatagram(Screen);
            QApplication::processEvents();
        }
        c.Main = ThreadCpuSeconds() - cpu0;
        c.Process = ProcessCpuSeconds() - proc0;
        c.Cells = Map->CellsDrawn() - cells0;
        c.Updates = To - From;
        return c;
    };
    const auto print = [&](const char *what, const TCost &c) {
        const double perUpdateAll = c.Process / c.Updates;
        const double share = perUpdateAll * 50;
        std::printf("%-38s %7.1f us CPU per datagram (main thread %.1f us), %.2f map cells drawn per datagram; "
                    "50 Hz = %.2f %% of a core (%.2f of the 5 %% target)\n",
                    what, perUpdateAll * 1e6, c.Main / c.Updates * 1e6, double(c.Cells) / c.Updates, share * 100,
                    share / TargetShare);
    };

    // 1. The fuel and the ignition screen in alternating rounds over the same sweep.
    {
        TCost fuel, ignition;
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            const int from = updates * r / rounds, to = updates * (r + 1) / rounds;
            // Which goes first alternates too.
            TCost f, g;
            if (r % 2 == 0) {
                f = serve(screen, screen.LoadGrid, true, from, to);
                g = serve(ign, ign.IgnitionGrid, true, from, to);
            } else {
                g = serve(ign, ign.IgnitionGrid, true, from, to);
                f = serve(screen, screen.LoadGrid, true, from, to);
            }
            fuel.Add(f);
            ignition.Add(g);
            ratios.push_back((g.Process / g.Updates) / (f.Process / f.Updates));
        }
        print("cursor and nine gauges moving:", fuel);
        print("values unchanged:", serve(screen, screen.LoadGrid, false, 0, updates));
        print("ignition: cursor and gauges moving:", ignition);
        print("ignition: values unchanged:", serve(ign, ign.IgnitionGrid, false, 0, updates));
        std::printf("%-38s %.2f (target under 1.1), median of %d alternating rounds (%.2f to %.2f)\n",
                    "ignition / fuel per datagram:", median(ratios), rounds,
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
    ign.hide();
    QApplication::processEvents();

    // 2. The simulator's stream at 50 Hz through the link's receive path; main-thread
    //    CPU over wall time.
    const TStreamRun stream = RunSimulatorStream(port, streamSeconds, [&](int Received, ecusim::StreamValues &Next) {
        ServeDatagram(screen);
        Next.RPM = uint16_t(4000 + 3900 * std::sin(Received * 0.05));
        Next.LoadPosKpa = 100 + 90 * std::sin(Received * 0.03);
        Next.IgnMapLoadKpa = Next.LoadPosKpa;
        Next.ThrottlePercent = 50 + 49 * std::sin(Received * 0.07);
        Next.EngineTempC = 80 + 20 * std::sin(Received * 0.01);
    });
    if (!stream.Started) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(stream.Error));
        return 1;
    }
    std::printf("%-38s %d datagrams in %d s; the main thread (link, screen, gauges) %.2f %% of a core "
                "(%.2f of the 5 %% target)\n",
                "50 Hz stream from the simulator:", stream.Received, streamSeconds, stream.Share * 100,
                stream.Share / TargetShare);

    // 3. The injection-cycle chart: CPU per datagram with the chart showing (the table
    //    page "Injection Timing") against the surface's chart page 0 (fuel map 1), in
    //    alternating rounds over the same sweep, the engine speed, injection time,
    //    start angle and cams moving. The page is turned (and painted) outside the
    //    measured time.
    const auto chartRun = [&](int TablePage, int From, int To) {
        if (screen.PageControl2->currentIndex() != TablePage) {
            screen.PageControl2->setCurrentIndex(TablePage);
            QApplication::processEvents();
        }
        const double proc0 = ProcessCpuSeconds();
        for (int i = From; i < To; ++i) {
            const double rpm = 4000 + 3500 * std::sin(i * 0.013);
            port.MSPerRev = 60.0 / rpm;
            port.CurrentInjMS = 4 + 3 * std::sin(i * 0.02);
            port.FGaugesArray[38] = rpm;
            port.FGaugesArray[9] = 360 + 300 * std::sin(i * 0.017);
            port.FGaugesArray[113] = 20 + 20 * std::sin(i * 0.03);
            port.FGaugesArray[115] = 15 + 15 * std::sin(i * 0.03);
            ServeDatagram(screen);
            QApplication::processEvents();
        }
        return ProcessCpuSeconds() - proc0;
    };
    {
        double onMap = 0, onCycle = 0;
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            const int from = updates * r / rounds, to = updates * (r + 1) / rounds;
            double m = 0, c = 0;
            if (r % 2 == 0) {
                m = chartRun(0, from, to);
                c = chartRun(2, from, to);
            } else {
                c = chartRun(2, from, to);
                m = chartRun(0, from, to);
            }
            onMap += m;
            onCycle += c;
            ratios.push_back(m > 0 ? c / m : 0.0);
        }
        std::printf("%-38s %7.1f us CPU per datagram with the cycle chart, %.1f us with chart page 0: "
                    "ratio %.2f (target under 1.5), median of %d alternating rounds (%.2f to %.2f)\n",
                    "injection-cycle chart:", onCycle / updates * 1e6, onMap / updates * 1e6, median(ratios), rounds,
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
    return 0;
}

} // namespace bench_screens
