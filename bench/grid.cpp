// The map grid with a 48 x 32 fuel map on screen (offscreen platform):
// 1. CPU per live update with cross-hairs, as the screens drive it for each datagram,
//    and its share of one core at 50 updates a second, as a ratio to the 2 % target;
//    also with the cursor following the live cell on every update (auto trace);
// 2. the time to fill the grid from the memory image (counts, breakpoints, 1,536
//    cells) and to show it;
// 3. a chart refresh of the grid's row (48 points through the chart kit, drawn at
//    once), as a ratio to the 1 ms target, and a live-marker move (its layer alone).
//   quillon_bench grid [updates] [fills]
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BenchUtil.h"
#include "AccessorBinding.h"
#include "ChartKit.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"
#include "VykGrid.h"
#include "platform/ByteCodec.h"

namespace bench_grid {

using namespace quillon;
using namespace benchutil;
using namespace quillon::bound;

namespace {

constexpr uint32_t kFuelLoad = 15360, kFuelRPM = 15424;

// A full fuel map in the image: 48 engine speeds, 32 loads, a fuel shape.
void FillImage(TVykComPort &Port)
{
    for (int i = 0; i < 48; ++i) SetU16LE(Port.MapImage, kFuelRPM + 2 * i, uint16_t(500 + 250 * i));
    for (int i = 0; i < 32; ++i) SetU16LE(Port.MapImage, kFuelLoad + 2 * i, uint16_t(10 + 10 * i));
    for (int l = 0; l < 32; ++l)
        for (int r = 0; r < 48; ++r) Port.MapImage[size_t(48 * l + r)] = uint8_t(40 + l * 5 + r * 2);
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int updates = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
    const int fills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    constexpr double TargetShare = 0.02;  // of one core at 50 Hz

    BenchLink port;
    FillImage(port);
    TVykGrid grid;
    if (!BindGridAccessors(grid, port, "SetFuelMap1", "SetFuelRPM", "SetFuelLoad")) return 1;
    grid.SetAllowinsert(true);
    grid.SetECU_DescendingCols(false);
    grid.SetECU_MaxColumns(48);
    grid.SetECU_MaxRows(32);
    grid.SetECU_UpperLimit(255);
    grid.SetECU_ColMaxValue(12500);
    grid.SetECU_RowMaxValue(330);
    grid.SetECU_RowlHeadingDisplay(QStringLiteral("##0"));
    grid.SetDefaultColWidth(44);
    grid.SetDefaultRowHeight(18);
    grid.SetchHorizontal(true);
    grid.SetchVertical(true);
    grid.SetRpmGaugeIndex(38);
    grid.SetLoadGaugeIndex(39);
    port.ParameterImage[3507 - 3072] = 3;  // the load channel in tenths
    grid.resize(44 * 49 + 4, 18 * 33 + 4);
    grid.show();

    // 2 first: the fill, off line from the image.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < fills; ++i) grid.ReadGridFromECU();
    const double fillMs = double(clock.nsecsElapsed()) / 1e6 / fills;
    clock.restart();
    for (int i = 0; i < fills; ++i) {
        grid.ReadGridFromECU();
        grid.InvalidateGrid();
        QApplication::processEvents();
    }
    const double showMs = double(clock.nsecsElapsed()) / 1e6 / fills;
    std::printf("fill 48 x 32 from the image:            %7.3f ms (filled and drawn: %.3f ms)\n", fillMs, showMs);

    // 3. The chart of the grid's row: rebuilt from the cells and drawn.
    {
        quillon::chart::TChartKit chart;
        chart.SetAxisTitles(QStringLiteral("Engine speed"), QStringLiteral("Fuel"));
        chart.resize(480, 300);
        chart.show();
        quillon::chart::AttachChart(grid, chart);
        chart.Replot();
        constexpr double TargetMs = 1.0;
        const int refreshes = std::max(50, fills);
        clock.restart();
        for (int i = 0; i < refreshes; ++i) {
            grid.RefreshChart();
            chart.Replot();
        }
        const double chartMs = double(clock.nsecsElapsed()) / 1e6 / refreshes;
        clock.restart();
        for (int i = 0; i < refreshes; ++i) chart.SetMarker(i % 48, 40 + i % 100);
        const double markerMs = double(clock.nsecsElapsed()) / 1e6 / refreshes;
        std::printf("chart refresh of a 48-point grid row:   %7.3f ms (%.2f of the 1 ms target); marker move %.3f ms\n",
                    chartMs, chartMs / TargetMs, markerMs);
        grid.SetDisplayChart(nullptr);
    }

    port.Attach(true);  // live data comes from an attached ECU
    QApplication::processEvents();

    // 1. Live updates: the operating point sweeps the map.
    const auto run = [&](bool follow, bool autoTune, const char *what) {
        grid.SetAutoTuning(autoTune);
        const long cells0 = grid.CellsDrawn();
        const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
        for (int i = 0; i < updates; ++i) {
            port.FGaugesArray[38] = 6500 + 5500 * std::sin(i * 0.013);
            port.FGaugesArray[39] = 16.5 + 15 * std::sin(i * 0.021);
            grid.Refresh();
            if (follow) grid.CellPosition(port.FGaugesArray[38], port.FGaugesArray[39] * 10);
            QApplication::processEvents();
        }
        const double perUpdate = (ThreadCpuSeconds() - cpu0) / updates;
        const double perUpdateAll = (ProcessCpuSeconds() - proc0) / updates;
        const double share = perUpdateAll * 50;
        std::printf("%-40s %6.1f us CPU per update (main thread %.1f us), %.2f cells drawn per update; "
                    "50 Hz = %.3f %% of a core (%.2f of the 2 %% target)\n",
                    what, perUpdateAll * 1e6, perUpdate * 1e6, double(grid.CellsDrawn() - cells0) / updates,
                    share * 100, share / TargetShare);
    };
    run(false, false, "cross-hairs:");
    run(false, true, "cross-hairs and the auto-tuning frame:");
    run(true, false, "cross-hairs, cursor on the live cell:");
    return 0;
}

} // namespace bench_grid
