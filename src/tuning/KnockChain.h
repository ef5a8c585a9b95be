#pragma once
// The knock listening chain, without widgets or devices: the knock sensor's signal
// is compressed (input gain, threshold, ratio), band-passed to the band being looked
// at, measured (VU level), analysed (1024-point spectra, one every 50 ms, for the
// spectrum and waterfall) and amplified for the loudspeaker, clipped to full scale.
// Process runs on the audio thread; the settings and the results cross to the GUI
// thread under a lock, so neither side waits on the other for long.

#include <QString>

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon::tuning {

// What the track bars and the waterfall's zoom set.
struct TKnockSettings
{
    double Threshold = 0;   // dB below full scale where compression starts
    double Ratio = 4;       // input dB above the threshold per output dB
    double Gain = 2.5;      // the compressor's input gain
    double LowHz = 0;       // the band heard and measured
    double HighHz = 20000;
    double Volume = 0.1;    // the amplifier's coefficient
    bool operator==(const TKnockSettings &) const = default;
};

// The band a zoom asks for, held inside (0, Rate / 2) with Low below High.
struct TKnockBand
{
    double Low = 0;
    double High = 0;
};
TKnockBand KnockBand(double LowHz, double HighHz, int SampleRate);

// One second-order section (transposed direct form II).
class TKnockBiquad
{
public:
    void SetLowPass(double Hz, double Q, int Rate);
    void SetHighPass(double Hz, double Q, int Rate);
    void SetPassThrough();
    float Process(float X);
    void Reset() { FZ1 = FZ2 = 0; }

private:
    double FB0 = 1, FB1 = 0, FB2 = 0, FA1 = 0, FA2 = 0;
    double FZ1 = 0, FZ2 = 0;
};

// A fourth-order Butterworth high-pass at the band's low edge followed by a
// fourth-order low-pass at its high edge: 24 dB an octave outside the band.
class TKnockBandPass
{
public:
    void Set(double LowHz, double HighHz, int Rate);
    float Process(float X);

private:
    std::array<TKnockBiquad, 4> FStages{};
};

// A feed-forward compressor on the signal's peak envelope.
class TKnockCompressor
{
public:
    void Set(double ThresholdDb, double Ratio, double Gain, int Rate);
    float Process(float X);

private:
    double FThreshold = 0, FRatio = 4, FGain = 2.5;
    double FAttack = 0, FRelease = 0, FEnvelope = 0;
};

// 1024-point magnitude spectra of a Hann-windowed block. The FFT plan is made once,
// with the analyser, never on the audio path. A full-scale sine in the middle of a
// bin shows as 10000.
class TKnockSpectrum
{
public:
    static constexpr int Points = 1024;
    static constexpr int Bins = Points / 2 + 1;
    TKnockSpectrum();
    ~TKnockSpectrum();
    TKnockSpectrum(const TKnockSpectrum &) = delete;
    TKnockSpectrum &operator=(const TKnockSpectrum &) = delete;
    // The magnitudes of Block (Points samples).
    void Analyse(const float *Block, std::array<float, Bins> &Magnitudes);

private:
    struct TPlan;
    std::unique_ptr<TPlan> FPlan;
    std::array<float, Points> FWindow{};
};

class TKnockChain
{
public:
    // Spectra come once per this many milliseconds of sound.
    static constexpr int SpectrumPeriodMs = 50;
    explicit TKnockChain(int SampleRate);

    int SampleRate() const { return FRate; }
    // From the GUI thread; the audio thread takes them at its next block.
    void SetSettings(const TKnockSettings &Settings);
    TKnockSettings Settings() const;

    // The audio thread's work on one block: Out (may be In) receives the sound for
    // the loudspeaker.
    void Process(const float *In, size_t Count, float *Out);

    // ---- results, for the GUI thread ----
    // The band-passed signal's RMS level over the last period (full scale 1).
    double Level() const;
    // The spectra made since the last call, oldest first (at most a few seconds' worth).
    std::vector<std::array<float, TKnockSpectrum::Bins>> TakeSpectra();

private:
    void ApplySettings(const TKnockSettings &S);

    const int FRate;
    const size_t FPeriod;   // samples between spectra
    TKnockCompressor FCompressor;
    TKnockBandPass FBand;
    TKnockSpectrum FSpectrum;
    std::array<float, TKnockSpectrum::Points> FHistory{};  // the last Points band-passed samples, a ring
    size_t FHistoryAt = 0;
    size_t FSinceSpectrum = 0;
    double FSquares = 0;
    size_t FSquaresCount = 0;
    std::array<float, TKnockSpectrum::Points> FBlock{};
    std::array<float, TKnockSpectrum::Bins> FMagnitudes{};
    double FVolume = 0.1;

    mutable std::mutex FLock;  // guards what follows
    TKnockSettings FPending;
    bool FSettingsChanged = true;
    double FLevel = 0;
    std::deque<std::array<float, TKnockSpectrum::Bins>> FSpectra;
};

} // namespace quillon::tuning
