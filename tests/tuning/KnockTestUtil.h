#pragma once
// Generated sound for the knock listening tests: sine tones, their levels, and a
// sample source that plays a tone from a thread of its own, as an audio input does.

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "KnockAudio.h"

namespace knocktest {

inline std::vector<float> Tone(double Hz, double Amplitude, int Rate, size_t Count, size_t Start = 0)
{
    std::vector<float> v(Count);
    for (size_t i = 0; i < Count; ++i)
        v[i] = float(Amplitude * std::sin(2 * std::numbers::pi * Hz * double(Start + i) / Rate));
    return v;
}

inline double Rms(const std::vector<float> &V, size_t From = 0)
{
    double s = 0;
    for (size_t i = From; i < V.size(); ++i) s += double(V[i]) * V[i];
    return std::sqrt(s / double(V.size() - From));
}

inline double Peak(const std::vector<float> &V, size_t From = 0)
{
    double p = 0;
    for (size_t i = From; i < V.size(); ++i) p = std::max(p, double(std::abs(V[i])));
    return p;
}

inline double Db(double Ratio) { return 20 * std::log10(Ratio); }

// Plays Seconds of a tone in blocks from its own thread, then nothing; or refuses to
// start with Refusal, as an input without a device does.
class ToneSource final : public quillon::tuning::TKnockSource
{
public:
    ToneSource(double Hz, double Amplitude, int Rate, double Seconds, QString Refusal = {})
        : FHz(Hz), FAmplitude(Amplitude), FRate(Rate), FSeconds(Seconds), FRefusal(std::move(Refusal))
    {
    }
    ~ToneSource() override { Stop(); }
    bool Start(TSink Sink, QString &Error) override
    {
        if (!FRefusal.isEmpty()) {
            Error = FRefusal;
            return false;
        }
        FStop = false;
        FThread = std::thread([this, Sink = std::move(Sink)] {
            FThreadId = std::this_thread::get_id();
            Held.wait(true);
            const size_t total = size_t(FSeconds * FRate), block = 480;
            for (size_t at = 0; at < total && !FStop; at += block) {
                const std::vector<float> v = Tone(FHz, FAmplitude, FRate, std::min(block, total - at), at);
                Sink(v.data(), v.size());
                Delivered += v.size();
            }
        });
        return true;
    }
    void Stop() override
    {
        FStop = true;
        Release();
        if (FThread.joinable()) FThread.join();
    }
    int SampleRate() const override { return FRate; }
    // The tone comes as fast as the chain takes it, from the moment the source starts:
    // a listener drops what comes before its chain exists, so a test that counts on the
    // sound holds it (Held = true before Start) and releases it once started.
    void Release()
    {
        Held = false;
        Held.notify_all();
    }
    std::atomic<bool> Held{false};
    std::atomic<size_t> Delivered{0};
    std::thread::id FThreadId;

private:
    double FHz, FAmplitude;
    int FRate;
    double FSeconds;
    QString FRefusal;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A source the test drives itself: each Feed delivers the next stretch of a tone at
// once, in blocks, on the calling thread, so a test knows how many spectra it made.
class ManualSource final : public quillon::tuning::TKnockSource
{
public:
    explicit ManualSource(int Rate) : FRate(Rate) {}
    bool Start(TSink Sink, QString &) override
    {
        FSink = std::move(Sink);
        return true;
    }
    void Stop() override { FSink = nullptr; }
    int SampleRate() const override { return FRate; }
    void Feed(double Hz, double Amplitude, double Seconds)
    {
        const std::vector<float> v = Tone(Hz, Amplitude, FRate, size_t(Seconds * FRate), FAt);
        FAt += v.size();
        for (size_t at = 0; at < v.size() && FSink; at += 480) FSink(v.data() + at, std::min<size_t>(480, v.size() - at));
    }

private:
    int FRate;
    TSink FSink;
    size_t FAt = 0;
};

// A loudspeaker that keeps what it is given, or cannot be opened.
class RecordingOutput final : public quillon::tuning::TKnockOutput
{
public:
    explicit RecordingOutput(bool Opens = true) : FOpens(Opens) {}
    bool Start(int, QString &Error) override
    {
        if (!FOpens) Error = QStringLiteral("no loudspeaker");
        Open = FOpens;
        return FOpens;
    }
    void Stop() override { Open = false; }
    void Write(const float *, size_t Count) override { Played += Count; }
    std::atomic<bool> Open{false};
    std::atomic<size_t> Played{0};

private:
    bool FOpens;
};

} // namespace knocktest
