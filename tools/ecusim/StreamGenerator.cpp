/*
 * Turns engineering values into the live-data datagram and sends it periodically. EncodeStream
 * scales, rounds and clamps each value into its byte or big-endian word. It always fills the full
 * 197-byte layout before cutting or padding to the requested length, and some groups are present
 * only for certain models. StreamSender owns a loopback socket and a precise timer whose timeouts
 * call SendOne. SendOne re-encodes the public Values, Model and Length each time, so changes to
 * them show in the next datagram.
 */
#include "StreamGenerator.h"

#include "platform/ByteCodec.h"

#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>

namespace quillon::ecusim {

namespace {

// Non-finite input becomes 0 before rounding. Each helper then clamps to its field's range, so
// out-of-range values saturate instead of wrapping.
int64_t RoundInt(double v) { return std::isfinite(v) ? int64_t(std::llround(v)) : 0; }
uint8_t Byte(double v) { return uint8_t(std::clamp<int64_t>(RoundInt(v), 0, 255)); }
uint16_t Word(double v) { return uint16_t(std::clamp<int64_t>(RoundInt(v), 0, 65535)); }
// Signed words are stored as their two's-complement bits: -5 percent throttle gives -50, sent as
// 0xFFCE.
uint16_t SWord(double v) { return uint16_t(int16_t(std::clamp<int64_t>(RoundInt(v), -32768, 32767))); }
// 100 kPa encodes as 100*2+200 = 400.
uint16_t Pressure(double kpa) { return Word(kpa * 2.0 + 200.0); }
// 10 degrees encodes as 10*4+23 = 63.
uint8_t Timing(double deg) { return Byte(deg * 4.0 + 23.0); }
// Counts are in 0.004 ms steps: 2.5 ms gives 625.
uint16_t InjCounts(double ms) { return SWord(ms / 0.004); }

} // namespace

QByteArray EncodeStream(const StreamValues &v, uint16_t model, int length)
{
    QByteArray out(StreamDatagramLength, '\0');
    const Bytes b(reinterpret_cast<uint8_t *>(out.data()), size_t(out.size()));
    for (size_t k = 0; k < 4; ++k)
        b[3 + k] = v.Address[k];
    b[7] = Byte(v.BatteryVolts * 10.0);
    b[8] = Byte(v.AFR1 * 10.0);
    b[9] = Byte(v.AFR2 * 10.0);
    b[10] = Byte(v.AirTempC + 20.0);
    b[11] = Byte(v.EngineTempC + 20.0);
    b[12] = Byte(v.FuelTempC + 40.0);
    b[13] = Byte(v.EthanolPercent);
    b[14] = Byte(v.Barometer);
    // Only seven inputs fit, so the top bit is always cleared.
    b[15] = v.DigitalInputs & 0x7F;
    b[16] = Byte(v.SOIAngle / 2.8125);
    b[17] = Timing(v.IgnTiming);
    b[18] = Timing(v.Timing2);
    for (size_t k = 0; k < 8; ++k) {
        b[19 + k] = Timing(v.CylIgnTiming[k]);
        b[27 + k] = v.PWMDuty[k];
    }
    SetU16BE(b, 52, v.RPM);
    SetU16BE(b, 54, Pressure(v.IgnMapLoadKpa));
    SetU16BE(b, 56, SWord(v.ThrottlePercent * 10.0));
    SetU16BE(b, 58, Pressure(v.LoadPosKpa));
    SetU16BE(b, 60, InjCounts(v.InjMs));
    for (size_t k = 0; k < 8; ++k)
        SetU16BE(b, 62 + 2 * k, InjCounts(v.CylInjMs[k]));
    for (size_t k = 0; k < 5; ++k)
        SetU16BE(b, 78 + 2 * k, v.AnalogueCounts[k]);
    // The words at 88 to 105 depend on the model. Models 80 and 81 put each acceleration, in
    // milli-g clamped to a signed byte, in a word's low byte: 0.05 g gives 0x0032, and -0.2 g
    // clamps to -128 and gives 0x0080. Models 100 and above put analogue inputs 6 to 13 and the
    // pedal there. Other models leave these words zero.
    if (model == 80 || model == 81) {
        for (size_t k = 0; k < 3; ++k)
            SetU16BE(b, 88 + 2 * k, uint16_t(uint8_t(int8_t(std::clamp<int64_t>(RoundInt(v.AccelG[k] * 1000.0), -128, 127)))));
    } else if (model >= 100) {
        for (size_t k = 5; k < 13; ++k)
            SetU16BE(b, 88 + 2 * (k - 5), v.AnalogueCounts[k]);
        SetU16BE(b, 104, SWord(v.PedalPercent * 10.0));
    }
    for (size_t k = 0; k < 12; ++k)
        SetU16BE(b, 106 + 2 * k, v.KnockLevel[k]);
    for (size_t k = 0; k < 8; ++k)
        b[130 + k] = v.KnockCount[k];
    for (size_t k = 0; k < 4; ++k)
        b[138 + k] = v.SpareCounts[k];
    // A present override is offset by 127 in half-degree steps, so 5 degrees gives 137; an absent
    // one gives 0.
    b[142] = v.IgnTimingOverride ? Byte(*v.IgnTimingOverride / 0.5 + 127.0) : 0;
    SetU16BE(b, 143, v.EThrottleError);
    for (size_t k = 0; k < 8; ++k)
        SetU16BE(b, 145 + 2 * k, v.RawKnockLevel[k]);
    for (size_t k = 0; k < 4; ++k)
        SetU16BE(b, 161 + 2 * k, v.SpareWords[k]);
    SetU16BE(b, 169, v.AmbientNoise);
    SetU16BE(b, 171, Pressure(v.FuelMapLoadKpa));
    if (model >= 100) {
        for (size_t k = 0; k < 4; ++k)
            SetU16BE(b, 173 + 2 * k, Word(v.CamDegrees[k] * 10.0));
        for (size_t k = 0; k < 3; ++k)
            SetU16BE(b, 181 + 2 * k, SWord(v.AccelG[k] * 1000.0));
        SetU16BE(b, 187, uint16_t(v.PulseInput[0]));
        SetU16BE(b, 189, uint16_t(v.PulseInput[1]));
        SetU16BE(b, 191, v.Distance[0]);
        SetU16BE(b, 193, v.Distance[1]);
        SetU16BE(b, 195, uint16_t(v.Slip));
    }
    // A negative length yields an empty datagram; a length over 197 is zero-filled.
    out.resize(std::max(0, length), '\0');
    return out;
}

StreamSender::StreamSender(const QHostAddress &BindAddress, QObject *Parent)
    : QObject(Parent), FSocket(new QUdpSocket(this)), FTimer(new QTimer(this))
{
    FSocket->bind(BindAddress, 0);
    connect(FTimer, &QTimer::timeout, this, [this] { SendOne(); });
}

StreamSender::~StreamSender() = default;

bool StreamSender::IsBound() const { return FSocket->state() == QAbstractSocket::BoundState; }

void StreamSender::Start(const QHostAddress &Target, uint16_t Port, double RateHz)
{
    FTarget = Target;
    FPort = Port;
    FTimer->setTimerType(Qt::PreciseTimer);
    // The rate becomes an interval: 50 Hz gives 20 ms, 3000 Hz rounds to 0 and is raised to 1 ms,
    // and a rate of zero or below runs at 1 Hz.
    FTimer->start(std::max(1, int(std::lround(1000.0 / (RateHz > 0 ? RateHz : 1.0)))));
}

void StreamSender::Stop() { FTimer->stop(); }

bool StreamSender::SendOne()
{
    // The simulator only ever talks to loopback.
    if (FPort == 0 || !FTarget.isLoopback())
        return false;
    if (Paused && Paused())
        return false;
    const QByteArray d = EncodeStream(Values, Model, Length);
    // A short or failed write counts as not sent and leaves FSent unchanged.
    if (FSocket->writeDatagram(d, FTarget, FPort) != d.size())
        return false;
    ++FSent;
    return true;
}

} // namespace quillon::ecusim
