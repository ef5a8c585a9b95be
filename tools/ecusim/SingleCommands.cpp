// Single-value commands 1..9: read or write one byte or word, on-chip or off-chip,
// and the boot-loader request. Every reply is 9 bytes: the command, the address as
// received, and the value (the value read, or the value field of the write as sent).

#include "EcuSim.h"

#include "ByteCodec.h"

namespace quillon::ecusim {

namespace {

QByteArray Reply9(const Request &R, uint32_t Value)
{
    QByteArray out(9, '\0');
    Bytes b(reinterpret_cast<uint8_t *>(out.data()), 9);
    b[0] = R.Command;
    SetU32BE(b, 1, R.Address);
    SetU32BE(b, 5, Value);
    return out;
}

// The ECU ignores single-value requests shorter than a full packet.
bool Complete(const Request &R) { return R.Raw.size() >= 9; }

} // namespace

void RegisterSingleValueCommands(EcuSim &Sim)
{
    auto read = [](Space s, bool word) {
        return [s, word](EcuSim &sim, const Request &r) -> std::optional<QByteArray> {
            if (!Complete(r)) return std::nullopt;
            uint32_t v = word ? sim.ReadWordBE(s, r.Address) : sim.ReadByte(s, r.Address);
            return Reply9(r, v);
        };
    };
    auto write = [](Space s, bool word) {
        return [s, word](EcuSim &sim, const Request &r) -> std::optional<QByteArray> {
            if (!Complete(r)) return std::nullopt;
            if (word) sim.WriteWordBE(s, r.Address, uint16_t(r.Value));
            else sim.WriteByte(s, r.Address, uint8_t(r.Value));
            return Reply9(r, r.Value);
        };
    };
    Sim.SetHandler(1, read(Space::OnChip, false));
    Sim.SetHandler(2, read(Space::OffChip, false));
    Sim.SetHandler(3, read(Space::OnChip, true));
    Sim.SetHandler(4, read(Space::OffChip, true));
    Sim.SetHandler(5, write(Space::OnChip, false));
    Sim.SetHandler(6, write(Space::OffChip, false));
    Sim.SetHandler(7, write(Space::OnChip, true));
    Sim.SetHandler(8, write(Space::OffChip, true));
    // Boot loader: acknowledged with an echo; the request log shows it was asked for.
    Sim.SetHandler(9, [](EcuSim &, const Request &r) -> std::optional<QByteArray> {
        if (!Complete(r)) return std::nullopt;
        return Reply9(r, r.Value);
    });
}

} // namespace quillon::ecusim
