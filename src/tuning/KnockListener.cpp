#include "KnockListener.h"

namespace quillon::tuning {

TKnockListener::~TKnockListener() { Stop(); }

void TKnockListener::SetDevices(std::unique_ptr<TKnockSource> Source, std::unique_ptr<TKnockOutput> Output)
{
    if (Running()) return;
    FSource = std::move(Source);
    FOutput = std::move(Output);
}

bool TKnockListener::Start(QString &Error)
{
    if (Running()) return true;
    if (!FSource) FSource = DefaultKnockSource();
    if (!FOutput) FOutput = DefaultKnockOutput();
    // The source tells its rate only once open: blocks that come before the chain of
    // that rate exists are dropped.
    if (!FSource->Start([this](const float *Samples, size_t Count) { Deliver(Samples, Count); }, Error)) return false;
    {
        const std::lock_guard lock(FOutputLock);
        FChain = std::make_unique<TKnockChain>(FSource->SampleRate());
        FChain->SetSettings(FSettings);
    }
    if (FAudio) {
        QString speaker;
        if (!SetAudio(true, speaker)) FAudio = false;
    }
    return true;
}

void TKnockListener::Stop()
{
    if (FSource) FSource->Stop();
    {
        const std::lock_guard lock(FOutputLock);
        FPlaying = false;
        if (FOutput) FOutput->Stop();
        FChain.reset();
    }
    FAudio = false;
}

bool TKnockListener::SetAudio(bool On, QString &Error)
{
    const std::lock_guard lock(FOutputLock);
    if (!On) {
        FPlaying = false;
        if (FOutput) FOutput->Stop();
        FAudio = false;
        return true;
    }
    if (!FChain) {
        FAudio = true;
        return true;
    }
    if (!FOutput) FOutput = DefaultKnockOutput();
    if (!FOutput->Start(FChain->SampleRate(), Error)) {
        FAudio = false;
        return false;
    }
    FAudio = true;
    FPlaying = true;
    return true;
}

void TKnockListener::SetSettings(const TKnockSettings &Settings)
{
    FSettings = Settings;
    if (FChain) FChain->SetSettings(Settings);
}

void TKnockListener::Deliver(const float *Samples, size_t Count)
{
    // On the source's thread. The lock keeps Stop from taking the chain or the output
    // away in the middle of a block.
    const std::lock_guard lock(FOutputLock);
    if (!FChain) return;
    if (FScratch.size() < Count) FScratch.resize(Count);
    FChain->Process(Samples, Count, FScratch.data());
    if (FPlaying) FOutput->Write(FScratch.data(), Count);
}

} // namespace quillon::tuning
