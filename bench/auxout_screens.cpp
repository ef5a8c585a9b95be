// The aux outputs screen's whole refresh (ReadECUBuffer) with all sixteen outputs
// in "5 - RPM & load activated relay" (every threshold combo holding a 256-entry
// list), as a ratio to the fuel screen's refresh of a full 48 x 32 map in the same
// run. Offscreen; CPU of the process per refresh.
//   quillon_bench auxout_screens [refreshes]
#include <QApplication>

#include <algorithm>
#include <cstdio>

#include "AuxOutputs.h"
#include "BenchUtil.h"
#include "FuelTune.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

namespace bench_auxout_screens {

using namespace quillon;
using namespace benchutil;

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UdpEndpoint::SetLoopbackOnly(true);
    const int refreshes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;

    BenchLink port;
    port.SetUnitType(180);
    port.SetECUVersion(20);
    FillFuelMapImage(port);
    for (int n = 1; n <= 8; ++n) {
        const size_t at = 3552 + 48 * size_t(n - 1) - TVykComPort::ParameterFirstLoc;
        port.ParameterImage[at] = 5;
        for (int k = 13; k <= 20; ++k) port.ParameterImage[at + size_t(k)] = uint8_t(20 * n + k);
    }
    for (int n = 9; n <= 16; ++n) {
        const size_t at = 0x13F622 + 10 * size_t(n - 9) - TVykComPort::Block3Base;
        port.OnChipBlock3Image[at] = 5;
        for (int k = 2; k <= 9; ++k) port.OnChipBlock3Image[at + size_t(k)] = uint8_t(10 * n + k);
    }

    TfrmFuelTune fuel(&port);
    TfrmAuxOutputs aux(&port);
    aux.InitializeForm(180, 20);
    fuel.ReadECUBuffer();
    aux.ReadECUBuffer();

    const auto time = [&](auto &Screen) {
        const double t0 = ProcessCpuSeconds();
        for (int i = 0; i < refreshes; ++i) {
            Screen.ReadECUBuffer();
            QApplication::processEvents();
        }
        return (ProcessCpuSeconds() - t0) / refreshes;
    };
    const double f = time(fuel);
    const double a = time(aux);
    std::printf("%-40s %8.2f ms CPU per refresh\n", "fuel screen (48 x 32 map):", f * 1e3);
    std::printf("%-40s %8.2f ms CPU per refresh\n", "aux outputs (16 outputs in mode 5):", a * 1e3);
    std::printf("%-40s %.2f (target at most 1.5)\n", "aux outputs / fuel per refresh:", f > 0 ? a / f : 0.0);
    return 0;
}

} // namespace bench_auxout_screens
