// What reading the blocks around a change costs: a write that carries bytes around the
// tuner's change reads them from the ECU first in the same command, whoever wrote them
// last (another tool may have written them since the last command, the link's own
// confirmed write of them included). Against the simulator on loopback, at the
// protocol's own timings, a fuel map 1 grid of 12 speeds and 9 loads:
// 1. Page Up over a 3 x 2 selection (then Page Down over it, untimed, to stay in range);
// 2. Insert Row in the middle of the map (then Delete Row, untimed);
// 3. Page Up on one cell (then Page Down, untimed): a single write, nothing around it.
// Each follows the link's own write of the same blocks (the untimed command before it)
// and is timed with the blocks read and without (ReadAroundBeforeWrite off: the link
// trusts what it holds), in alternating rounds; the median of the rounds' ratios and
// the block reads a command asks are printed.
//   quillon_bench write_around [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "AccessorBinding.h"
#include "BenchUtil.h"
#include "EcuSim.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"
#include "VykGrid.h"

namespace bench_write_around {

using namespace quillon;
using quillon::ecusim::Space;

namespace {

constexpr uint32_t kFuelLoad = 15360, kFuelRPM = 15424;

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0.0 : V[V.size() / 2];
}

void Key(QWidget *W, int K)
{
    QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, K, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

// The command's end: the event loop turns until the link ends the command, and what
// was read or written for it is no longer current.
void EndCommand(const TVykComPort &Port)
{
    QApplication::processEvents();
    for (int i = 0; i < 10000 && Port.CommandEndDue(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int rounds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 20;

    ecusim::EcuSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.LastError()));
        return 1;
    }
    // Fuel map 1 of 12 speeds and 9 loads, each axis closed by the end marker; cells
    // in the middle of their record.
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, kFuelRPM + 2 * uint32_t(c), c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, kFuelLoad + 2 * uint32_t(r), r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
    for (uint32_t a = 0; a < 48 * 32; ++a) sim.WriteByte(Space::OffChip, a, uint8_t(80 + a % 40));
    benchutil::BenchLink port;
    LinkConfig cfg = benchutil::PointAtSimulator(port, sim); // production timings
    // The same blocks are written round after round: within the reply horizon each
    // write would be read back and each read asked another way, which measures the
    // horizon, not the read around the change. The simulator on loopback sends no late
    // copies.
    cfg.ReplyHorizonMs = 0;
    port.SetLinkConfig(cfg);
    port.Attach();
    port.ReconnectTimer()->stop();
    port.WatchDogTimer()->stop();
    if (!port.GetOffChipMem()) {
        std::fprintf(stderr, "the maps were not read\n");
        return 1;
    }

    TVykGrid grid;
    if (!bound::BindGridAccessors(grid, port, "SetFuelMap1", "SetFuelRPM", "SetFuelLoad")) return 1;
    grid.SetAllowinsert(true);
    grid.SetECU_DescendingCols(false);
    grid.SetECU_MaxColumns(48);
    grid.SetECU_MaxRows(32);
    grid.SetECU_UpperLimit(255);
    grid.SetECU_ColMaxValue(12500);
    grid.SetECU_RowMaxValue(330);
    grid.resize(900, 400);
    grid.show();
    grid.ReadGridFromECU();
    EndCommand(port);

    const auto timed = [&](bool Read, const std::function<void()> &Command, const std::function<void()> &Undo) {
        cfg.ReadAroundBeforeWrite = Read;
        port.SetLinkConfig(cfg);
        const int reads0 = sim.CountRequests(21);
        QElapsedTimer t;
        t.start();
        Command();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        EndCommand(port);
        const int reads = sim.CountRequests(21) - reads0;
        Undo();
        EndCommand(port);
        return std::pair{ms, reads};
    };
    const auto step = [&] {
        grid.SetCol(3);
        grid.SetRow(3);
        grid.SetSelection({3, 3, 5, 4});
        Key(&grid, Qt::Key_PageUp);
    };
    const auto stepBack = [&] {
        grid.SetSelection({3, 3, 5, 4});
        Key(&grid, Qt::Key_PageDown);
    };
    const auto insert = [&] { grid.insertrowDown(5); };
    const auto remove = [&] { grid.DeleteRowUp(5); };
    const auto stepCell = [&] {
        grid.SetSelection({3, 3, 3, 3});
        Key(&grid, Qt::Key_PageUp);
    };
    const auto stepCellBack = [&] {
        grid.SetSelection({3, 3, 3, 3});
        Key(&grid, Qt::Key_PageDown);
    };

    struct TRun
    {
        const char *Name;
        std::function<void()> Command, Undo;
        std::vector<double> With, Without, Ratios;
        int ReadsWith = 0, ReadsWithout = 0;
    };
    TRun runs[] = {{"Page Up over 3 x 2", step, stepBack, {}, {}, {}},
                   {"Insert Row", insert, remove, {}, {}, {}},
                   {"Page Up on one cell", stepCell, stepCellBack, {}, {}, {}}};
    for (int i = 0; i < rounds; ++i)
        for (TRun &r : runs) {
            // Alternating which goes first, so neither always meets the machine's load first.
            const bool readFirst = i % 2 == 0;
            const auto a = timed(readFirst, r.Command, r.Undo);
            const auto b = timed(!readFirst, r.Command, r.Undo);
            const auto &with = readFirst ? a : b, &without = readFirst ? b : a;
            r.With.push_back(with.first);
            r.Without.push_back(without.first);
            r.Ratios.push_back(with.first / std::max(without.first, 1e-3));
            r.ReadsWith += with.second;
            r.ReadsWithout += without.second;
        }

    std::printf("write_around: %d rounds against the simulator (production timings)\n", rounds);
    for (const TRun &r : runs)
        std::printf("  %-20s with the read %.1f ms (%.1f block reads), without %.1f ms (%.1f): median ratio %.2f\n", r.Name,
                    Median(r.With), double(r.ReadsWith) / rounds, Median(r.Without), double(r.ReadsWithout) / rounds,
                    Median(r.Ratios));
    return 0;
}

} // namespace bench_write_around
