// CPU per second of 48 kHz sound through the knock listening chain (compressor,
// band-pass, level, a 1024-point spectrum every 50 ms, amplifier), and with the
// spectrometer page drawing the spectrum and the waterfall for each of those
// spectra (offscreen), as a share of one core and a ratio to the 2 % target.
//   quillon_bench knock [seconds of sound]
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <qcustomplot.h>

#include "BenchUtil.h"
#include "KnockAudio.h"
#include "KnockChain.h"
#include "KnockListener.h"
#include "KnockPanel.h"

namespace bench_knock {

using namespace quillon::tuning;

namespace {

constexpr int BenchRate = 48000;
constexpr size_t BenchBlock = 480;  // 10 ms, as an audio input delivers

// A source the bench drives itself, block by block, on its own thread.
class BenchSource final : public TKnockSource
{
public:
    bool Start(TSink S, QString &) override
    {
        Sink = std::move(S);
        return true;
    }
    void Stop() override {}
    int SampleRate() const override { return BenchRate; }
    TSink Sink;
};

class BenchOutput final : public TKnockOutput
{
public:
    bool Start(int, QString &) override { return true; }
    void Stop() override {}
    void Write(const float *, size_t) override {}
};

// A knock-like test signal: a 6.4 kHz ring on a noise floor.
std::vector<float> BenchSignal(size_t Count)
{
    std::vector<float> v(Count);
    uint32_t seed = 12345;
    for (size_t i = 0; i < Count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
        v[i] = float(0.3 * std::sin(2 * std::numbers::pi * 6400 * double(i) / BenchRate) + noise);
    }
    return v;
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    constexpr double TargetShare = 0.02;
    const std::vector<float> signal = BenchSignal(size_t(BenchRate) * size_t(seconds));
    std::vector<float> out(BenchBlock);

    // The chain alone, as the audio thread runs it.
    {
        TKnockChain chain(BenchRate);
        const double t0 = benchutil::ThreadCpuSeconds();
        for (size_t at = 0; at + BenchBlock <= signal.size(); at += BenchBlock)
            chain.Process(signal.data() + at, BenchBlock, out.data());
        const double cpu = benchutil::ThreadCpuSeconds() - t0;
        const double share = cpu / seconds;
        std::printf("%-46s %7.2f ms CPU per second of sound, %.3f %% of a core (ratio to 2 %%: %.3f)\n",
                    "chain with spectra:", 1000 * share, 100 * share, share / TargetShare);
        std::printf("%-46s %zu\n", "spectra made:", chain.TakeSpectra().size());
    }

    // The chain and the spectrometer's displays: every 50 ms of sound the page takes
    // the new spectrum into the spectrum chart and the waterfall and both are drawn.
    {
        TKnockPanel panel;
        panel.resize(900, 560);
        panel.show();
        auto source = std::make_unique<BenchSource>();
        BenchSource *bench = source.get();
        panel.SetDevices(std::move(source), std::make_unique<BenchOutput>());
        panel.StartClick();
        QApplication::processEvents();
        const size_t perRefresh = size_t(BenchRate) * 50 / 1000;
        const double t0 = benchutil::ProcessCpuSeconds();
        size_t sinceRefresh = 0;
        for (size_t at = 0; at + BenchBlock <= signal.size(); at += BenchBlock) {
            bench->Sink(signal.data() + at, BenchBlock);
            sinceRefresh += BenchBlock;
            if (sinceRefresh < perRefresh) continue;
            sinceRefresh = 0;
            // What the page's refresh timer does, then the event loop's turn that
            // draws whatever the refresh asked to be drawn.
            panel.RefreshDisplays();
            QApplication::processEvents();
        }
        QApplication::processEvents();
        const double cpu = benchutil::ProcessCpuSeconds() - t0;
        const double share = cpu / seconds;
        std::printf("%-46s %7.2f ms CPU per second of sound, %.3f %% of a core (ratio to 2 %%: %.3f)\n",
                    "chain, spectrum and waterfall drawn:", 1000 * share, 100 * share, share / TargetShare);
        panel.StopClick();
    }
    return 0;
}

} // namespace bench_knock
