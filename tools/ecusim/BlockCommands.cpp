// Block commands 19..22 and the ECU's identity areas.
//  19 read on-chip, 21 read off-chip: reply = 7-byte head (command, address, length)
//     followed by 64 / 256 data bytes (71 / 263 bytes in all).
//  20 write on-chip, 22 write off-chip: request = head + data (71 / 263 bytes); the
//     first `length` data bytes are stored; the reply echoes the request's head in a
//     datagram of the same size.

#include "EcuSim.h"

#include "ByteCodec.h"

namespace quillon::ecusim {

namespace {

constexpr int kHead = 7;

QByteArray Head(const Request &r, int size)
{
    QByteArray out(size, '\0');
    Bytes b(reinterpret_cast<uint8_t *>(out.data()), size_t(size));
    b[0] = r.Command;
    SetU32BE(b, 1, r.Address);
    SetU16BE(b, 5, r.Length);
    return out;
}

} // namespace

void RegisterBlockCommands(EcuSim &Sim)
{
    auto read = [](Space s, int data) {
        return [s, data](EcuSim &sim, const Request &r) -> std::optional<QByteArray> {
            if (r.Raw.size() < 9) return std::nullopt;
            QByteArray out = Head(r, kHead + data);
            const auto bytes = sim.ReadBytes(s, r.Address, size_t(data));
            std::copy(bytes.begin(), bytes.end(), out.begin() + kHead);
            return out;
        };
    };
    auto write = [](Space s, int data) {
        return [s, data](EcuSim &sim, const Request &r) -> std::optional<QByteArray> {
            if (r.Raw.size() < kHead + data || r.Length == 0 || r.Length > data) return std::nullopt;
            CBytes raw(reinterpret_cast<const uint8_t *>(r.Raw.constData()), size_t(r.Raw.size()));
            sim.WriteBytes(s, r.Address, raw.subspan(kHead, r.Length));
            return Head(r, kHead + data);
        };
    };
    Sim.SetHandler(19, read(Space::OnChip, 64));
    Sim.SetHandler(21, read(Space::OffChip, 256));
    Sim.SetHandler(20, write(Space::OnChip, 64));
    Sim.SetHandler(22, write(Space::OffChip, 256));
}

void SetVersionBlock(EcuSim &Sim, uint8_t Model, uint8_t Version, uint8_t Release, uint8_t Build)
{
    const uint8_t b[4] = {Model, Version, Release, Build};
    Sim.WriteBytes(Space::OnChip, kVersionBlockAddress, b);
}

void SetCalibration(EcuSim &Sim, uint8_t RestrictionLevel, uint8_t UpdateFlag)
{
    Sim.WriteByte(Space::OnChip, kCalBlockAddress + 4, RestrictionLevel);
    Sim.WriteByte(Space::OnChip, kCalBlockAddress + 27, UpdateFlag);
}

void SetLockDigits(EcuSim &Sim, uint8_t D1, uint8_t D2, uint8_t D3, uint8_t D4)
{
    const uint8_t b[4] = {D1, D2, D3, D4};
    Sim.WriteBytes(Space::OnChip, kCalBlockAddress + 23, b);
}

void SetFeatureBytes(EcuSim &Sim, uint8_t Stored1, uint8_t Stored2)
{
    const uint8_t b[2] = {Stored1, Stored2};
    Sim.WriteBytes(Space::OnChip, kFeatureAddress, b);
}

} // namespace quillon::ecusim
