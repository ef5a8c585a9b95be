/*
 * Times 64 big-endian 32-bit writes that fill a 256-byte buffer, plus one read back, per
 * iteration.
 */
#include <benchmark/benchmark.h>

#include <array>

#include "ByteCodec.h"

static void BM_U32BE(benchmark::State &state)
{
    std::array<uint8_t, 256> buf{};
    uint32_t v = 0;
    for (auto _ : state) {
        for (size_t i = 0; i + 4 <= buf.size(); i += 4) quillon::SetU32BE(buf, i, v++);
        // Offset 16 holds the fifth value written; DoNotOptimize keeps this read from being
        // optimised away.
        benchmark::DoNotOptimize(quillon::GetU32BE(buf, 16));
    }
}
BENCHMARK(BM_U32BE);
BENCHMARK_MAIN();
