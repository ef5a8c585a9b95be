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
    QAudioFormat f;
    f.setChannelCount(1);
    f.setSampleRate(std::clamp(KnockPreferredRate, Device.minimumSampleRate(),
                               std::max(Device.minimumSampleRate(), Device.maximumSampleRate())));
    const auto formats = Device.supportedSampleFormats();
    f.setSampleFormat(formats.contains(QAudioFormat::Float) ? QAudioFormat::Float : QAudioFormat::Int16);
    return f;
}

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
    QMetaObject::invokeMethod(Context, std::move(Work), Qt::BlockingQueuedConnection);
}

// ---------------------------------------------------------------- input

class TSourceWorker : public QObject
{
public:
    bool Open(const QAudioDevice &Device, const QAudioFormat &Format, TKnockSource::TSink Sink, QString &Error)
    {
        FFormat = Format;
        FSink = std::move(Sink);
        FSource = new QAudioSource(Device, Format, this);
        FIo = FSource->start();
        if (!FIo) {
            Error = QStringLiteral("The audio input could not be started: %1.").arg(KnockDeviceError(FSource->error()));
            delete FSource;
            FSource = nullptr;
            return false;
        }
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
    ~TQtKnockSource() override { Stop(); }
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
        FThread = std::make_unique<QThread>();
        FWorker = new TSourceWorker;
        FWorker->moveToThread(FThread.get());
        FThread->start();
        bool ok = false;
        RunOn(FWorker, [&] { ok = FWorker->Open(device, format, std::move(Sink), Error); });
        if (!ok) {
            Stop();
            return false;
        }
        FRate = format.sampleRate();
        return true;
    }
    void Stop() override
    {
        if (!FThread) return;
        RunOn(FWorker, [this] {
            FWorker->Close();
            delete FWorker;
        });
        FWorker = nullptr;
        FThread->quit();
        FThread->wait();
        FThread.reset();
    }
    int SampleRate() const override { return FRate; }

private:
    std::unique_ptr<QThread> FThread;
    TSourceWorker *FWorker = nullptr;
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
        const qsizetype n = std::min<qsizetype>(FPending.size(), FSink->bytesFree());
        if (n <= 0) return;
        const qint64 written = FIo->write(FPending.constData(), n);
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
    ~TQtKnockOutput() override { Stop(); }
    bool Start(int SampleRate, QString &Error) override
    {
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            Error = QStringLiteral("No loudspeaker was found (is the sound system running?).");
            return false;
        }
        QAudioFormat format = KnockFormat(device);
        format.setSampleRate(SampleRate);
        FThread = std::make_unique<QThread>();
        FWorker = new TSinkWorker;
        FWorker->moveToThread(FThread.get());
        FThread->start();
        bool ok = false;
        RunOn(FWorker, [&] { ok = FWorker->Open(device, format, Error); });
        if (!ok) Stop();
        return ok;
    }
    void Stop() override
    {
        if (!FThread) return;
        RunOn(FWorker, [this] {
            FWorker->Close();
            delete FWorker;
        });
        FWorker = nullptr;
        FThread->quit();
        FThread->wait();
        FThread.reset();
    }
    void Write(const float *Samples, size_t Count) override
    {
        if (FWorker) FWorker->Push(Samples, Count);
    }

private:
    std::unique_ptr<QThread> FThread;
    TSinkWorker *FWorker = nullptr;
};

} // namespace

std::unique_ptr<TKnockSource> DefaultKnockSource() { return std::make_unique<TQtKnockSource>(); }
std::unique_ptr<TKnockOutput> DefaultKnockOutput() { return std::make_unique<TQtKnockOutput>(); }

} // namespace quillon::tuning
