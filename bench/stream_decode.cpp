// Nanoseconds per decoded live-data datagram.
#include "StreamGenerator.h"
#include "VykComPort.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void DecodeDatagram(benchmark::State &state, uint16_t model, int length)
{
    TVykComPort port;
    port.SetUnitType(model);
    port.SetAFRConversion(1);
    quillon::ecusim::StreamValues v;
    v.RPM = 6000;
    v.InjMs = 5.0;
    v.AccelG = {0.5, -0.25, 1.0};
    // The datagram is encoded once, before the loop, so the timed part is the decode alone,
    // repeated on the same bytes.
    const QByteArray datagram = quillon::ecusim::EncodeStream(v, model, length);
    for (auto _ : state) {
        port.TranslateStream(datagram);
        // Marking the gauge array as used keeps the compiler from dropping a decode whose only
        // visible result is that array.
        benchmark::DoNotOptimize(port.FGaugesArray.data());
    }
    // One datagram per iteration, so the report also shows a rate of datagrams per second.
    state.SetItemsProcessed(state.iterations());
}

// Each pairs a unit type with the datagram length given to the encoder.
void BM_StreamDecode_Model180_197(benchmark::State &s) { DecodeDatagram(s, 180, 197); }
void BM_StreamDecode_Model80_106(benchmark::State &s) { DecodeDatagram(s, 80, 106); }
void BM_StreamDecode_Model70_88(benchmark::State &s) { DecodeDatagram(s, 70, 88); }

BENCHMARK(BM_StreamDecode_Model180_197);
BENCHMARK(BM_StreamDecode_Model80_106);
BENCHMARK(BM_StreamDecode_Model70_88);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
