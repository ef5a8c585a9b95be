#pragma once
// Where the knock listening chain gets its sound and where it sends it: a sample
// source (the default audio input, or a generator in tests) and an output (the
// default loudspeaker). Samples are mono floats in [-1, 1]. The source delivers
// blocks on a thread of its own, never the GUI thread; the output is written from
// that same thread.

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace quillon::tuning {

// The rate the chain asks a device for; a device that cannot give it is opened at
// the rate it offers nearest to it.
inline constexpr int KnockPreferredRate = 44800;

class TKnockSource
{
public:
    using TSink = std::function<void(const float *Samples, size_t Count)>;
    virtual ~TKnockSource() = default;
    // Starts delivering blocks to Sink. False, with the reason in Error, when no
    // input could be opened; nothing is delivered then.
    virtual bool Start(TSink Sink, QString &Error) = 0;
    // Stops delivering; when it returns, Sink is not called again.
    virtual void Stop() = 0;
    // The rate of the blocks (valid after a successful Start).
    virtual int SampleRate() const = 0;
};

class TKnockOutput
{
public:
    virtual ~TKnockOutput() = default;
    virtual bool Start(int SampleRate, QString &Error) = 0;
    virtual void Stop() = 0;
    // Plays a block (called on the source's thread).
    virtual void Write(const float *Samples, size_t Count) = 0;
};

// The system's default audio input and output through Qt Multimedia, each run on a
// thread of its own.
std::unique_ptr<TKnockSource> DefaultKnockSource();
std::unique_ptr<TKnockOutput> DefaultKnockOutput();

} // namespace quillon::tuning
