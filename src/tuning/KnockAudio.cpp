// The default audio devices of the knock listening tool, through Qt Multimedia. Each
// device lives on a thread of its own; opening and closing it are calls into that
// thread that wait for their answer, so the caller knows at once whether it opened.
#include "KnockAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace quillon::tuning {

namespace {

// Mono at the device's rate nearest the preferred one, as floats where the device
// takes them, else as 16-bit integers.
QAudioFormat KnockFormat(const QAudioDevice &Device)
{
    // Mono at the preferred rate, clamped to the device's range. Taking the max of the two bounds
    // keeps std::clamp's lower bound from passing its upper one. Example: a device offering 8000
    // to 48000 Hz gets 44800, and one offering only 48000 gets 48000.
    QAudioFormat f;
    f.setChannelCount(1);
    f.setSampleRate(std::clamp(KnockPreferredRate, Device.minimumSampleRate(),
                               std::max(Device.minimumSampleRate(), Device.maximumSampleRate())));
    const auto formats = Device.supportedSampleFormats();
    // Read and Push branch on this choice, so Float and Int16 are the only formats that reach
    // them.
    f.setSampleFormat(formats.contains(QAudioFormat::Float) ? QAudioFormat::Float : QAudioFormat::Int16);
    return f;
}

// Turns a device's error into the phrase that completes the "could not be started: %1." messages;
// NoError and any other code fall to the default.
QString KnockDeviceError(QAudio::Error E)
{
    switch (E) {
    case QAudio::OpenError: return QStringLiteral("the device could not be opened");
    case QAudio::IOError: return QStringLiteral("the device could not be read or written");
    case QAudio::UnderrunError: return QStringLiteral("the device ran out of data");
    case QAudio::FatalError: return QStringLiteral("the audio system failed");
    default: return QStringLiteral("the device did not start");
    }
}

// Runs F on Thread's event loop and waits for it.
template <class F> void RunOn(QObject *Context, F Work)
{
    // Blocks the caller until Work has finished on Context's thread. Lambdas that capture locals
    // by reference therefore stay valid, but this must not be called from that thread itself.
    QMetaObject::invokeMethod(Context, std::move(Work), Qt::BlockingQueuedConnection);
}

// A device worker on a thread of its own. Opening and closing run on that thread and
// are waited for; the worker is made on Open and deleted on its own thread by Close.
template <class TWorker> class TDeviceThread
{
public:
    ~TDeviceThread() { Close(); }
    // OpenWorker(TWorker &) runs on the device's thread; when it returns false the
    // thread is closed again and nothing is left running.
    template <class F> bool Open(F OpenWorker)
    {
        // Closing first lets a second Open replace the old worker and thread instead of leaking
        // them.
        Close();
        FThread = std::make_unique<QThread>();
        // The worker has no parent, so it can be moved to the new thread; it is moved before the
        // thread starts.
        FWorker = new TWorker;
        FWorker->moveToThread(FThread.get());
        FThread->start();
        bool ok = false;
        // Any object OpenWorker makes with the worker as parent is made on the device thread and
        // belongs to it.
        RunOn(FWorker, [&] { ok = OpenWorker(*FWorker); });
        if (!ok) Close();
        return ok;
    }
    void Close()
    {
        if (!FThread) return;
        // The worker and its child source, sink or timer are closed and deleted on their own
        // thread while its event loop still runs.
        RunOn(FWorker, [this] {
            FWorker->Close();
            delete FWorker;
        });
        FWorker = nullptr;
        // The thread is quit and waited for before it is destroyed; destroying a running QThread
        // would abort.
        FThread->quit();
        FThread->wait();
        FThread.reset();
    }
    // Null while closed, so callers must check it.
    TWorker *Worker() const { return FWorker; }

private:
    std::unique_ptr<QThread> FThread;
    TWorker *FWorker = nullptr;
};

// ---------------------------------------------------------------- input

class TSourceWorker : public QObject
{
public:
    bool Open(const QAudioDevice &Device, const QAudioFormat &Format, TKnockSource::TSink Sink, QString &Error)
    {
        FFormat = Format;
        FSink = std::move(Sink);
        FSource = new QAudioSource(Device, Format, this);
        // In pull mode start() returns the device to read from; null means it did not start.
        FIo = FSource->start();
        if (!FIo) {
            Error = QStringLiteral("The audio input could not be started: %1.").arg(KnockDeviceError(FSource->error()));
            delete FSource;
            FSource = nullptr;
            return false;
        }
        // readyRead arrives on the worker's thread, so Sink is always called there.
        connect(FIo, &QIODevice::readyRead, this, [this] { Read(); });
        return true;
    }
    void Close()
    {
        if (FSource) FSource->stop();
        delete FSource;
        FSource = nullptr;
        FIo = nullptr;
    }

private:
    void Read()
    {
        // Example: 960 bytes of Int16 give 480 samples, with -32768 mapped to -1.0. A trailing
        // partial sample is dropped by the integer division.
        const QByteArray bytes = FIo->readAll();
        const bool floats = FFormat.sampleFormat() == QAudioFormat::Float;
        const size_t n = size_t(bytes.size()) / (floats ? sizeof(float) : sizeof(int16_t));
        FSamples.resize(n);
        if (floats) {
            std::memcpy(FSamples.data(), bytes.constData(), n * sizeof(float));
        } else {
            for (size_t i = 0; i < n; ++i) {
                int16_t v = 0;
                std::memcpy(&v, bytes.constData() + 2 * i, 2);
                FSamples[i] = float(v) / 32768.0f;
            }
        }
        // Empty reads never reach the sink.
        if (n > 0) FSink(FSamples.data(), n);
    }

    QAudioFormat FFormat;
    TKnockSource::TSink FSink;
    QAudioSource *FSource = nullptr;
    QIODevice *FIo = nullptr;
    std::vector<float> FSamples;
};

class TQtKnockSource final : public TKnockSource
{
public:
    bool Start(TSink Sink, QString &Error) override
    {
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            Error = QStringLiteral("No audio input was found: the knock sensor cannot be listened to without a sound "
                                   "input (is the sound system running?).");
            return false;
        }
        const QAudioFormat format = KnockFormat(device);
        // Error is written on the device thread while this thread waits in Open.
        if (!FDevice.Open([&](TSourceWorker &W) { return W.Open(device, format, std::move(Sink), Error); })) return false;
        // The rate changes only on success; a failed Start keeps the previous one.
        FRate = format.sampleRate();
        return true;
    }
    void Stop() override { FDevice.Close(); }
    int SampleRate() const override { return FRate; }

private:
    TDeviceThread<TSourceWorker> FDevice;
    int FRate = KnockPreferredRate;
};

// ---------------------------------------------------------------- output

class TSinkWorker : public QObject
{
public:
    bool Open(const QAudioDevice &Device, const QAudioFormat &Format, QString &Error)
    {
        FFormat = Format;
        FSink = new QAudioSink(Device, Format, this);
        FIo = FSink->start();
        if (!FIo) {
            Error = QStringLiteral("The loudspeaker could not be started: %1.").arg(KnockDeviceError(FSink->error()));
            delete FSink;
            FSink = nullptr;
            return false;
        }
        // The timer is the worker's child, so Feed runs on the device thread every 10 ms.
        FTimer = new QTimer(this);
        connect(FTimer, &QTimer::timeout, this, [this] { Feed(); });
        FTimer->start(10);
        return true;
    }
    void Close()
    {
        delete FTimer;
        FTimer = nullptr;
        if (FSink) FSink->stop();
        delete FSink;
        FSink = nullptr;
        FIo = nullptr;
    }
    // From the source's thread.
    void Push(const float *Samples, size_t Count)
    {
        // Push runs on the source's thread while Feed runs on the sink's, so FLock guards
        // FPending. Example for Int16: 1.5 is clamped to 32767, and -0.5 becomes -16383.
        const std::lock_guard lock(FLock);
        const bool floats = FFormat.sampleFormat() == QAudioFormat::Float;
        for (size_t i = 0; i < Count; ++i) {
            if (floats) {
                FPending.append(reinterpret_cast<const char *>(Samples + i), sizeof(float));
            } else {
                const auto v = int16_t(std::clamp(Samples[i], -1.0f, 1.0f) * 32767.0f);
                FPending.append(reinterpret_cast<const char *>(&v), sizeof v);
            }
        }
        // Half a second at most waits: a slow loudspeaker loses the oldest sound.
        const qsizetype limit = qsizetype(FFormat.bytesForDuration(500000));
        if (FPending.size() > limit) FPending.remove(0, FPending.size() - limit);
    }

private:
    void Feed()
    {
        if (!FIo) return;
        const std::lock_guard lock(FLock);
        // Writing no more than bytesFree keeps the write from blocking; the rest waits for the
        // next tick.
        const qsizetype n = std::min<qsizetype>(FPending.size(), FSink->bytesFree());
        if (n <= 0) return;
        const qint64 written = FIo->write(FPending.constData(), n);
        // Only the bytes the device took are removed, so a short write loses nothing.
        if (written > 0) FPending.remove(0, qsizetype(written));
    }

    QAudioFormat FFormat;
    QAudioSink *FSink = nullptr;
    QIODevice *FIo = nullptr;
    QTimer *FTimer = nullptr;
    std::mutex FLock;
    QByteArray FPending;
};

class TQtKnockOutput final : public TKnockOutput
{
public:
    bool Start(int SampleRate, QString &Error) override
    {
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            Error = QStringLiteral("No loudspeaker was found (is the sound system running?).");
            return false;
        }
        // The sample format comes from the device, but the rate is forced to the chain's rate.
        QAudioFormat format = KnockFormat(device);
        format.setSampleRate(SampleRate);
        return FDevice.Open([&](TSinkWorker &W) { return W.Open(device, format, Error); });
    }
    void Stop() override { FDevice.Close(); }
    void Write(const float *Samples, size_t Count) override
    {
        // Blocks that arrive while no worker is open are dropped.
        if (TSinkWorker *w = FDevice.Worker()) w->Push(Samples, Count);
    }

private:
    TDeviceThread<TSinkWorker> FDevice;
};

} // namespace

// Each call makes a new, unopened device object.
std::unique_ptr<TKnockSource> DefaultKnockSource() { return std::make_unique<TQtKnockSource>(); }
std::unique_ptr<TKnockOutput> DefaultKnockOutput() { return std::make_unique<TQtKnockOutput>(); }

} // namespace quillon::tuning
