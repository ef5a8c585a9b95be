#pragma once
// TKnockListener: the running knock listening chain between a sample source and the
// loudspeaker. "Start" opens the source (the program's default input unless one was
// given) and runs the chain on the source's thread; the loudspeaker plays the
// chain's output while the audio is on. The GUI thread sets the chain's settings and
// takes its results.

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "KnockAudio.h"
#include "KnockChain.h"

namespace quillon::tuning {

class TKnockListener
{
public:
    TKnockListener() = default;
    ~TKnockListener();
    TKnockListener(const TKnockListener &) = delete;
    TKnockListener &operator=(const TKnockListener &) = delete;

    // Used from the next Start; replaces the devices of a stopped listener only.
    void SetDevices(std::unique_ptr<TKnockSource> Source, std::unique_ptr<TKnockOutput> Output);

    // False, with the reason in Error, when the source cannot be opened: the
    // listener stays stopped.
    bool Start(QString &Error);
    // Stops the source (its thread delivers nothing more) and the loudspeaker.
    void Stop();
    bool Running() const { return FChain != nullptr; }
    int SampleRate() const { return FChain ? FChain->SampleRate() : 0; }

    // The loudspeaker on or off. Switching it on while listening opens it now; it
    // stays off, with the reason in Error, when it cannot be opened. Switched on
    // while stopped, it opens with the next Start.
    bool SetAudio(bool On, QString &Error);
    bool AudioOn() const { return FAudio; }

    void SetSettings(const TKnockSettings &Settings);
    const TKnockSettings &Settings() const { return FSettings; }
    // The running chain's results; nothing while stopped.
    TKnockChain *Chain() const { return FChain.get(); }

private:
    void Deliver(const float *Samples, size_t Count);

    std::unique_ptr<TKnockSource> FSource;
    std::unique_ptr<TKnockOutput> FOutput;
    std::unique_ptr<TKnockChain> FChain;
    TKnockSettings FSettings;
    std::atomic<bool> FAudio = false;
    std::atomic<bool> FPlaying = false;  // the output is open and takes blocks
    std::mutex FOutputLock;              // the output between the two threads
    std::vector<float> FScratch;         // the audio thread's
};

} // namespace quillon::tuning
