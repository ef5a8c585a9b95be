/*
 * Implements the knock chain's signal path. Process runs every sample through the compressor, then
 * the four-section band-pass, then into a ring of the last 1024 samples and a running sum of
 * squares. Every FPeriod samples it takes a Hann-windowed FFTW spectrum of that ring and the RMS
 * level, and publishes both under FLock. Settings from the GUI thread wait in FPending and take
 * effect at the start of the next Process call, so the filters are only ever changed on the audio
 * thread.
 */
#include "KnockChain.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon::tuning {

namespace {

// The two sections of a fourth-order Butterworth filter.
constexpr double ButterworthQ1 = 0.54119610014619698;
// These are 1/(2cos(π/8)) ≈ 0.5412 and 1/(2cos(3π/8)) ≈ 1.3066, the Q values of the two sections.
constexpr double ButterworthQ2 = 1.3065629648763766;
// How many seconds of spectra wait for the GUI before the oldest are dropped.
constexpr size_t KnockSpectraKept = 100;
// The least level the compressor's detector knows (about -140 dB).
constexpr double KnockFloor = 1e-7;

} // namespace

// A non-finite Low becomes 0 and a non-finite High becomes Nyquist. Low is then held to [0,
// Nyquist − 2] and High to [Low + 1, Nyquist]. Example at 44800 Hz: asking for 30000 to 40000
// gives 22398 to 22400.
TKnockBand KnockBand(double LowHz, double HighHz, int SampleRate)
{
    const double nyquist = SampleRate / 2.0;
    TKnockBand b;
    b.Low = std::clamp(std::isfinite(LowHz) ? LowHz : 0.0, 0.0, nyquist - 2);
    b.High = std::clamp(std::isfinite(HighHz) ? HighHz : nyquist, b.Low + 1, nyquist);
    return b;
}

// ---------------------------------------------------------------- biquad

void TKnockBiquad::SetLowPass(double Hz, double Q, int Rate)
{
    // The coefficients are divided by a0, so Process needs no a0 term; the gain at DC works out to
    // (2 − 2c)/(2 − 2c) = 1.
    const double w = 2 * std::numbers::pi * Hz / Rate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
    const double a0 = 1 + alpha;
    FB0 = (1 - c) / 2 / a0;
    FB1 = (1 - c) / a0;
    FB2 = FB0;
    FA1 = -2 * c / a0;
    FA2 = (1 - alpha) / a0;
}

// Like the low-pass, with unity gain at Nyquist instead of at DC.
void TKnockBiquad::SetHighPass(double Hz, double Q, int Rate)
{
    const double w = 2 * std::numbers::pi * Hz / Rate, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
    const double a0 = 1 + alpha;
    FB0 = (1 + c) / 2 / a0;
    FB1 = -(1 + c) / a0;
    FB2 = FB0;
    FA1 = -2 * c / a0;
    FA2 = (1 - alpha) / a0;
}

void TKnockBiquad::SetPassThrough()
{
    FB0 = 1;
    FB1 = FB2 = FA1 = FA2 = 0;
}

float TKnockBiquad::Process(float X)
{
    // Transposed direct form II keeps two state values per section, held in double.
    const double y = FB0 * X + FZ1;
    FZ1 = FB1 * X - FA1 * y + FZ2;
    FZ2 = FB2 * X - FA2 * y;
    return float(y);
}

void TKnockBandPass::Set(double LowHz, double HighHz, int Rate)
{
    const TKnockBand b = KnockBand(LowHz, HighHz, Rate);
    // An edge at 0 or at the top of the range cuts nothing.
    if (b.Low >= 1) {
        FStages[0].SetHighPass(b.Low, ButterworthQ1, Rate);
        FStages[1].SetHighPass(b.Low, ButterworthQ2, Rate);
    } else {
        FStages[0].SetPassThrough();
        FStages[1].SetPassThrough();
    }
    // Example at 44800 Hz: the cutoff is 0.98 × 22400 = 21952 Hz. The default 20000 Hz is below
    // it, so the low-pass stays active.
    if (b.High < 0.98 * Rate / 2.0) {
        FStages[2].SetLowPass(b.High, ButterworthQ1, Rate);
        FStages[3].SetLowPass(b.High, ButterworthQ2, Rate);
    } else {
        FStages[2].SetPassThrough();
        FStages[3].SetPassThrough();
    }
}

float TKnockBandPass::Process(float X)
{
    // The high-pass stages run first, then the low-pass stages.
    for (TKnockBiquad &s : FStages) X = s.Process(X);
    return X;
}

// ---------------------------------------------------------------- compressor

void TKnockCompressor::Set(double ThresholdDb, double Ratio, double Gain, int Rate)
{
    FThreshold = ThresholdDb;
    // A ratio below 1 is raised to 1, so the gain never expands, and a negative gain becomes 0.
    FRatio = std::max(1.0, Ratio);
    FGain = std::max(0.0, Gain);
    // 1 ms to follow a knock's onset, 100 ms to let go of it.
    FAttack = std::exp(-1.0 / (0.001 * Rate));
    // One-pole coefficients. At 44800 Hz, attack = exp(−1/44.8) ≈ 0.978 and release = exp(−1/4480)
    // ≈ 0.99978.
    FRelease = std::exp(-1.0 / (0.1 * Rate));
}

float TKnockCompressor::Process(float X)
{
    const double x = X * FGain;
    const double a = std::abs(x);
    FEnvelope = a > FEnvelope ? FAttack * FEnvelope + (1 - FAttack) * a : FRelease * FEnvelope + (1 - FRelease) * a;
    // The floor keeps log10 away from zero: 20·log10(1e-7) = −140 dB.
    const double level = 20 * std::log10(std::max(FEnvelope, KnockFloor));
    if (level <= FThreshold) return float(x);
    // Example: threshold 0 dB, ratio 4, envelope at +12 dB. The target is 3 dB, so the reduction
    // is −9 dB and the sample is multiplied by about 0.355.
    const double reduction = (FThreshold + (level - FThreshold) / FRatio) - level;
    return float(x * std::pow(10.0, reduction / 20));
}

// ---------------------------------------------------------------- spectrum

struct TKnockSpectrum::TPlan
{
    float *In = nullptr;
    fftwf_complex *Out = nullptr;
    fftwf_plan Plan = nullptr;
    ~TPlan()
    {
        if (Plan) fftwf_destroy_plan(Plan);
        fftwf_free(In);
        fftwf_free(Out);
    }
};

TKnockSpectrum::TKnockSpectrum() : FPlan(std::make_unique<TPlan>())
{
    FPlan->In = fftwf_alloc_real(Points);
    FPlan->Out = fftwf_alloc_complex(Bins);
    // FFTW_ESTIMATE plans without overwriting the buffers, and each Analyse runs the plan on these
    // same arrays.
    FPlan->Plan = fftwf_plan_dft_r2c_1d(Points, FPlan->In, FPlan->Out, FFTW_ESTIMATE);
    for (int i = 0; i < Points; ++i)
        FWindow[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / Points));
}

TKnockSpectrum::~TKnockSpectrum() = default;

void TKnockSpectrum::Analyse(const float *Block, std::array<float, Bins> &Magnitudes)
{
    for (int i = 0; i < Points; ++i) FPlan->In[i] = Block[i] * FWindow[size_t(i)];
    fftwf_execute(FPlan->Plan);
    // A Hann window sums to Points / 2; a sine's bin holds half of that times its
    // amplitude.
    const float scale = 10000.0f / (Points / 4.0f);
    for (int k = 0; k < Bins; ++k)
        Magnitudes[size_t(k)] = std::hypot(FPlan->Out[k][0], FPlan->Out[k][1]) * scale;
}

// ---------------------------------------------------------------- the chain

TKnockChain::TKnockChain(int SampleRate)
    : FRate(std::max(1000, SampleRate)), FPeriod(size_t(std::max(1, FRate * SpectrumPeriodMs / 1000)))
{
    // Example: at 44800 Hz, FPeriod = 2240 samples. The rate is raised to at least 1000, so
    // FPeriod is never zero.
    ApplySettings(FPending);
}

void TKnockChain::SetSettings(const TKnockSettings &Settings)
{
    const std::lock_guard lock(FLock);
    FPending = Settings;
    FSettingsChanged = true;
}

TKnockSettings TKnockChain::Settings() const
{
    const std::lock_guard lock(FLock);
    // This may still be waiting for the audio thread to apply it.
    return FPending;
}

void TKnockChain::ApplySettings(const TKnockSettings &S)
{
    FCompressor.Set(S.Threshold, S.Ratio, S.Gain, FRate);
    FBand.Set(S.LowHz, S.HighHz, FRate);
    FVolume = S.Volume;
}

void TKnockChain::Process(const float *In, size_t Count, float *Out)
{
    {
        // The lock covers only the settings check, so the GUI thread never waits through the
        // sample loop.
        const std::lock_guard lock(FLock);
        if (FSettingsChanged) {
            ApplySettings(FPending);
            FSettingsChanged = false;
        }
    }
    for (size_t i = 0; i < Count; ++i) {
        const float y = FBand.Process(FCompressor.Process(In[i]));
        FHistory[FHistoryAt] = y;
        FHistoryAt = (FHistoryAt + 1) % FHistory.size();
        FSquares += double(y) * y;
        ++FSquaresCount;
        // Volume is applied after the history and the sum of squares, so the spectrum and level do
        // not depend on it.
        Out[i] = std::clamp(float(y * FVolume), -1.0f, 1.0f);
        if (++FSinceSpectrum < FPeriod) continue;
        FSinceSpectrum = 0;
        // The last Points samples in time order.
        const size_t tail = FHistory.size() - FHistoryAt;
        std::copy_n(FHistory.begin() + std::ptrdiff_t(FHistoryAt), tail, FBlock.begin());
        std::copy_n(FHistory.begin(), FHistoryAt, FBlock.begin() + std::ptrdiff_t(tail));
        FSpectrum.Analyse(FBlock.data(), FMagnitudes);
        // FSquaresCount equals FPeriod here, so the division is never by zero.
        const double level = std::sqrt(FSquares / double(FSquaresCount));
        FSquares = 0;
        FSquaresCount = 0;
        const std::lock_guard lock(FLock);
        FLevel = level;
        // When the GUI does not take them, the oldest spectra are dropped beyond 100, which is
        // five seconds at one every 50 ms.
        FSpectra.push_back(FMagnitudes);
        while (FSpectra.size() > KnockSpectraKept) FSpectra.pop_front();
    }
}

double TKnockChain::Level() const
{
    const std::lock_guard lock(FLock);
    return FLevel;
}

std::vector<std::array<float, TKnockSpectrum::Bins>> TKnockChain::TakeSpectra()
{
    const std::lock_guard lock(FLock);
    // The spectra are copied and cleared under one lock, so none is lost or returned twice.
    std::vector<std::array<float, TKnockSpectrum::Bins>> out(FSpectra.begin(), FSpectra.end());
    FSpectra.clear();
    return out;
}

} // namespace quillon::tuning
