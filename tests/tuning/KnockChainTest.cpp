// The knock listening chain with generated tones: the band-pass keeps a tone in the
// band and takes at least 20 dB off one two octaves outside it, the compressor keeps
// to its ratio above the threshold, the output never passes full scale, a spectrum
// comes every 50 ms with its peak in the tone's bin, and the zoom's band is held
// inside the range the rate allows.
#include <gtest/gtest.h>

#include <algorithm>

#include "KnockChain.h"
#include "KnockTestUtil.h"

using namespace quillon::tuning;
using namespace knocktest;

namespace {

constexpr int KRate = 44800;

// One second of a tone through a chain with Settings; the output and the chain.
std::vector<float> Through(TKnockChain &Chain, const TKnockSettings &Settings, double Hz, double Amplitude,
                           double Seconds = 1)
{
    Chain.SetSettings(Settings);
    std::vector<float> in = Tone(Hz, Amplitude, Chain.SampleRate(), size_t(Seconds * Chain.SampleRate()));
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += 512) {
        const size_t n = std::min<size_t>(512, in.size() - at);
        Chain.Process(in.data() + at, n, out.data() + at);
    }
    return out;
}

TKnockSettings Plain(double Low, double High)
{
    TKnockSettings s;
    s.Gain = 1;
    s.Threshold = 0;
    s.Volume = 1;
    s.LowHz = Low;
    s.HighHz = High;
    return s;
}

} // namespace

TEST(KnockChain, BandPassKeepsTheBandAndCutsTwoOctavesOutside)
{
    const struct
    {
        double Low, High, Tone;
        bool Passes;
    } cases[] = {{4000, 8000, 6000, true},   {4000, 8000, 1000, false},  // two octaves below
                 {2000, 5000, 20000, false}, {0, 20000, 300, true},      // two octaves above; the whole range
                 {1000, 2000, 1414, true}};
    for (const auto &c : cases) {
        TKnockChain chain(KRate);
        const std::vector<float> out = Through(chain, Plain(c.Low, c.High), c.Tone, 0.5);
        const double gain = Db(Rms(out, out.size() / 2) / (0.5 / std::sqrt(2)));
        if (c.Passes) EXPECT_NEAR(gain, 0, 1.5) << c.Low << "-" << c.High << " " << c.Tone;
        else EXPECT_LT(gain, -20) << c.Low << "-" << c.High << " " << c.Tone;
    }
}

TEST(KnockChain, CompressorKeepsItsRatioAboveTheThreshold)
{
    for (const double ratio : {1.0, 2.0, 4.0, 8.0}) {
        TKnockChain chain(KRate);
        TKnockSettings s = Plain(0, 20000);
        s.Threshold = -20;
        s.Ratio = ratio;
        // A full-scale tone is 20 dB above the threshold: it comes out 20 / ratio dB above.
        const std::vector<float> out = Through(chain, s, 1000, 1.0);
        EXPECT_NEAR(Db(Peak(out, out.size() / 2)), -20 + 20 / ratio, 1.0) << ratio;
    }
    // Below the threshold the signal only takes the gain.
    TKnockChain chain(KRate);
    TKnockSettings s = Plain(0, 20000);
    s.Threshold = -6;
    s.Gain = 2;
    const std::vector<float> out = Through(chain, s, 1000, 0.1);
    EXPECT_NEAR(Peak(out, out.size() / 2), 0.2, 0.01);
}

TEST(KnockChain, OutputIsClippedToFullScale)
{
    TKnockChain chain(KRate);
    TKnockSettings s = Plain(0, 20000);
    s.Gain = 10;
    s.Threshold = 20;  // no compression
    s.Volume = 1;
    const std::vector<float> out = Through(chain, s, 1000, 0.9, 0.2);
    EXPECT_LE(Peak(out), 1.0);
    EXPECT_GE(Peak(out), 0.999);
}

TEST(KnockChain, SpectraComeEvery50MsWithThePeakInTheTonesBin)
{
    TKnockChain chain(KRate);
    Through(chain, Plain(0, 20000), 6000, 0.5);
    const auto spectra = chain.TakeSpectra();
    EXPECT_EQ(spectra.size(), 20u);
    EXPECT_TRUE(chain.TakeSpectra().empty());
    const auto &s = spectra.back();
    const auto peak = std::max_element(s.begin(), s.end()) - s.begin();
    const double bin = 6000.0 / (KRate / double(TKnockSpectrum::Points));
    EXPECT_LE(std::abs(double(peak) - bin), 1.0);
    // A half-scale tone shows about half of the full-scale 10000 (the window spreads
    // a tone between bins by up to 1.4 dB).
    EXPECT_GT(s[size_t(peak)], 5000 * 0.8);
    EXPECT_LT(s[size_t(peak)], 5000 * 1.05);
    EXPECT_NEAR(chain.Level(), 0.5 / std::sqrt(2), 0.02);
}

TEST(KnockChain, ZoomBandIsHeldInsideTheRateWithLowBelowHigh)
{
    const struct
    {
        double Low, High, WantLow, WantHigh;
    } cases[] = {{-100, 30000, 0, 22400},  {5000, 5000, 5000, 5001}, {20000, 3000, 20000, 20001},
                 {22400, 22400, 22398, 22400}, {NAN, NAN, 0, 22400}};
    for (const auto &c : cases) {
        const TKnockBand b = KnockBand(c.Low, c.High, KRate);
        EXPECT_DOUBLE_EQ(b.Low, c.WantLow) << c.Low << " " << c.High;
        EXPECT_DOUBLE_EQ(b.High, c.WantHigh) << c.Low << " " << c.High;
    }
    // A band at the very top still gives a stable filter.
    TKnockChain chain(KRate);
    const std::vector<float> out = Through(chain, Plain(22398, 22400), 1000, 0.5, 0.2);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}
