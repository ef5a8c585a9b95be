/*
 * Makes an EcuSim act as the data logger. EncodeStream packs StreamValues into a 143-byte
 * datagram, and RegisterLoggerCommands sets the device-type byte and the command-22 write.
 * LoggerSim owns the simulator and its live stream. The stream's payload callback encodes the
 * latest values under m_mutex, the same mutex SetStreamValues takes, so each datagram reflects one
 * complete update.
 */
#include "LoggerSim.h"

#include "ByteCodec.h"

#include <cmath>

namespace quillon::loggersim {

namespace {

// Rounds to the nearest integer and saturates, so -3 gives 0 and 300 gives 255.
uint8_t Byte(double v) { return uint8_t(std::clamp<long>(std::lround(v), 0, 255)); }
uint16_t Word(double v) { return uint16_t(std::clamp<long>(std::lround(v), 0, 65535)); }

} // namespace

QByteArray EncodeStream(const StreamValues &V, int Length)
{
    QByteArray out(kStreamLength, '\0');
    const Bytes b(reinterpret_cast<uint8_t *>(out.data()), size_t(out.size()));
    const auto &c = V.Channel;
    // Tenths: 12.6 gives 126.
    b[7] = Byte(c[0] * 10.0);
    b[13] = Byte(c[6]);
    b[14] = Byte(c[7]);
    b[16] = Byte(c[9] / 2.8125);
    // Quarter units offset by 23: 10 gives 63.
    for (size_t k = 0; k <= 9; ++k) b[17 + k] = Byte(c[10 + k] / 0.25 + 23.0);
    // Half units offset by 127: 10 gives 147.
    if (V.SecondTiming) b[142] = Byte(c[10] / 0.5 + 127.0);
    for (size_t k = 0; k <= 7; ++k) b[27 + k] = Byte(c[20 + k]);
    SetU16BE(b, 52, Word(c[38]));
    SetU16BE(b, 54, V.IntLoad);
    SetU16BE(b, 56, Word(c[40] * 10.0));
    // Units of 0.004: 2.5 gives 625.
    for (size_t k = 0; k <= 8; ++k) SetU16BE(b, 60 + 2 * k, Word(c[42 + k] / 0.004));
    for (size_t k = 0; k <= 4; ++k) SetU16BE(b, 78 + 2 * k, V.RawAD[k]);
    for (size_t k = 0; k <= 2; ++k)
        SetI16BE(b, 88 + 2 * k, int16_t(std::clamp<long>(std::lround(c[56 + k]), -32768, 32767)));
    // Bit k is set when channel 65 + k is non-zero.
    uint8_t bits = 0;
    for (int k = 0; k <= 6; ++k)
        if (c[size_t(65 + k)] != 0.0) bits |= uint8_t(1 << k);
    b[15] = bits;
    for (size_t k = 0; k <= 11; ++k) SetU16BE(b, 106 + 2 * k, Word(c[73 + k]));
    for (size_t k = 0; k <= 11; ++k) b[130 + k] = Byte(c[85 + k]);
    // A negative Length gives an empty datagram. A Length above 143 appends zero bytes.
    out.resize(Length < 0 ? 0 : Length, '\0');
    return out;
}

void RegisterLoggerCommands(ecusim::EcuSim &Sim)
{
    using ecusim::Request;
    using ecusim::Space;
    Sim.WriteByte(Space::OnChip, kDeviceTypeAddress, kLoggerDeviceType);
    // The address write of kind "OFF": a 71-byte packet whose first `length` data
    // bytes are stored off-chip; the reply echoes the head.
    Sim.SetHandler(22, [](ecusim::EcuSim &sim, const Request &r) -> std::optional<QByteArray> {
        // Data are taken from byte 7 onward, so a packet shorter than 71 bytes or a length outside
        // 1 to 64 gets no reply.
        if (r.Raw.size() < 71 || r.Length == 0 || r.Length > 64) return std::nullopt;
        const CBytes raw(reinterpret_cast<const uint8_t *>(r.Raw.constData()), size_t(r.Raw.size()));
        sim.WriteBytes(Space::OffChip, r.Address, raw.subspan(7, r.Length));
        QByteArray out(71, '\0');
        // The reply keeps the request's first 7 bytes and zeros the rest.
        std::copy_n(r.Raw.constData(), 7, out.data());
        return out;
    });
}

LoggerSim::LoggerSim(ecusim::SimConfig Config) : m_sim(std::move(Config)), m_stream(m_sim)
{
    RegisterLoggerCommands(m_sim);
    m_stream.SetClaimOffset(0);
    m_stream.SetAddressLocation(kAddressLocation);
    // Runs for each datagram, so values set later take effect on the next send.
    m_stream.SetPayload([this] {
        std::lock_guard lock(m_mutex);
        return EncodeStream(m_values, m_length);
    });
}

LoggerSim::~LoggerSim() { Stop(); }

void LoggerSim::Stop()
{
    // The stream stops before the simulator, while the payload callback's captured this is still
    // valid.
    m_stream.Stop();
    m_sim.Stop();
}

void LoggerSim::SetStreamValues(const StreamValues &Values, int Length)
{
    std::lock_guard lock(m_mutex);
    m_values = Values;
    m_length = Length;
}

} // namespace quillon::loggersim
