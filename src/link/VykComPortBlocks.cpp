// The block transactions: 64- and 256-byte reads and writes, the calibration and
// version blocks, and the broadcast address write.

#include "VykComPort.h"

#include <optional>

#include "ByteCodec.h"
#include "LinkSupervision.h"

namespace {

using quillon::linkcommon::kInvalidCommand;
constexpr int kHead = 7;

int PacketSize(uint8_t Command) { return (Command == 21 || Command == 22) ? kHead + 256 : kHead + 64; }

// "OFF" and "ON" pick the off-chip or on-chip command; 0 for anything else.
uint8_t KindCommand(const QString &OnOff, uint8_t Off, uint8_t On)
{
    if (OnOff == QLatin1String("OFF")) return Off;
    if (OnOff == QLatin1String("ON")) return On;
    return 0;
}

uint32_t LocalAddress(uint32_t MemLoc, const QString &OnOff)
{
    return OnOff == QLatin1String("LOCAL") ? MemLoc + 0x13F000 : MemLoc;
}

} // namespace

bool TVykComPort::BlockRead(uint8_t Command, uint32_t Address, uint16_t Length, std::span<uint8_t> Dest,
                            const BlockExchange &X)
{
    std::array<uint8_t, 9> request{};
    request[0] = Command;
    quillon::SetU32BE(request, 1, Address);
    quillon::SetU16BE(request, 5, Length);
    if (!FComPortOpen) {
        FSendingCommand = false;
        return false;
    }
    StopWatchDog();
    const bool success = BlockReadExchange(request, Dest, X, FLinkConfig.CheckBlockReplyHead ? 5 : 0);
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

int TVykComPort::ReplyWindowMs(const BlockExchange &X) const
{
    return X.Attempts * (X.DelayAfterSend + X.Receives * (X.PauseBefore + FLinkConfig.ReceiveTimeoutMs + X.PauseAfterMiss));
}

bool TVykComPort::BlockReadExchange(std::span<const uint8_t> Request, std::span<uint8_t> Dest, const BlockExchange &X,
                                    size_t HeadBytes)
{
    const int size = PacketSize(Request[0]);
    std::vector<uint8_t> reply(size_t(size), 0);
    DrainReply(reply, size);
    const std::span<const uint8_t> head = Request.first(HeadBytes);
    const int window = ReplyWindowMs(X);

    bool success = false;
    for (int a = 0; a < X.Attempts && !success; ++a) {
        if (!SendBuffer(Request, 9, FDestIPAddress)) continue;
        NoteSent(Request.first(5), window);
        LinkPause(X.DelayAfterSend);
        for (int r = 0; r < X.Receives && !success; ++r) {
            LinkPause(X.PauseBefore);
            int got = 0;
            // Only a whole reply from the ECU counts: a short one would leave stale
            // bytes. With the head check, a reply that does not repeat this request's
            // command and address (a copy of an earlier one, or one that came after
            // its own exchange gave up) is skipped and the wait goes on.
            if (ReceiveFrom(reply, size, FDestIPAddress, false, &got, head) && got == size) {
                quillon::CopyBytes(Dest, 0, reply, kHead, Dest.size());
                success = true;
                if (Request[0] == 19 || Request[0] == 21)
                    NoteEcuHolds(Request[0] == 19, quillon::GetU32BE(Request, 1),
                                 std::span<const uint8_t>(reply).subspan(kHead, std::min<size_t>(Dest.size(), size_t(size - kHead))));
            } else {
                LinkPause(X.PauseAfterMiss);
            }
        }
    }
    return success;
}

bool TVykComPort::ReadBack(bool OnChip, uint32_t Address, std::span<const uint8_t> Expected)
{
    if (Expected.empty()) return true;
    const uint8_t command = OnChip ? 19 : 21;
    const uint32_t block = OnChip ? 64 : 256;
    const uint32_t length = uint32_t(Expected.size());
    // The memory the reads may cover besides the range written: the area it lies in
    // (on-chip: the parameter blocks, or the RAM; off-chip: all of it). Elsewhere only
    // the range itself is read.
    uint32_t first = Address, last = Address + std::max(length, block); // [first, last)
    if (OnChip && Address >= 0x13F400 && Address < 0x140000) first = 0x13F400, last = 0x140000;
    else if (OnChip && Address >= 0xFE000 && Address < 0x100000) first = 0xFE000, last = 0x100000;
    else if (!OnChip && Address < 0x20000) first = 0, last = 0x20000;

    // The reads start Shift bytes before the range and follow each other until it is covered.
    auto reads = [&](uint32_t Shift) { return (Shift + length + block - 1) / block; };
    auto head = [&](uint32_t Start) {
        std::array<uint8_t, 5> h{command};
        quillon::SetU32BE(h, 1, Start);
        return h;
    };
    auto fits = [&](uint32_t Shift) { return Address - Shift >= first && Address - Shift + reads(Shift) * block <= last; };
    auto unused = [&](uint32_t Shift) {
        for (uint32_t i = 0; i < reads(Shift); ++i)
            if (InFlight(head(Address - Shift + i * block))) return false;
        return true;
    };
    std::optional<uint32_t> shift, fitting;
    for (uint32_t k = 0; k < block && k <= Address - first && !shift; ++k) {
        if (!fits(k)) continue;
        if (!fitting) fitting = k;
        if (unused(k)) shift = k;
    }
    if (!shift) {
        // Every start is in flight: wait until the replies of the first one can no longer come.
        shift = fitting.value_or(0);
        int64_t until = 0;
        for (uint32_t i = 0; i < reads(*shift); ++i) until = std::max(until, InFlightUntil(head(Address - *shift + i * block)));
        const int64_t now = LinkClockMs();
        if (until > now) LinkPause(int(until - now));
    }

    const uint32_t start = Address - *shift;
    std::vector<uint8_t> held(size_t(reads(*shift) * block), 0);
    const BlockExchange x{10, FLinkConfig.ReplyDelayMs, 1, 0, FLinkConfig.RetryPauseMs};
    for (uint32_t i = 0; i < reads(*shift); ++i) {
        std::array<uint8_t, 9> request{};
        request[0] = command;
        quillon::SetU32BE(request, 1, start + i * block);
        quillon::SetU16BE(request, 5, uint16_t(block));
        // The reply must name this read, whatever the head check says: a write's
        // acknowledgement or another block's data would confirm nothing.
        if (!BlockReadExchange(request, std::span<uint8_t>(held).subspan(i * block, block), x, 5)) return false;
    }
    return std::equal(Expected.begin(), Expected.end(), held.begin() + std::ptrdiff_t(*shift));
}

bool TVykComPort::BlockWrite(uint8_t Command, uint32_t Address, uint16_t Length, std::span<const uint8_t> Data,
                             const BlockExchange &X, bool Stamp, const QString &Target, bool AnyReply)
{
    const int size = PacketSize(Command);
    std::vector<uint8_t> request(size_t(size), 0);
    request[0] = Command;
    quillon::SetU32BE(request, 1, Address);
    quillon::SetU16BE(request, 5, Length);
    if (!FComPortOpen) {
        FSendingCommand = false;
        return false;
    }
    // What the block leaves in the ECU's memory passes the rule first.
    const size_t data = std::min<size_t>(Length, request.size() - kHead);
    const bool kept = !AnyReply && (Command == 20 || Command == 22);
    if (kept) {
        std::vector<uint8_t> bytes(data, 0);
        std::copy_n(Data.begin(), std::min(Data.size(), data), bytes.begin());
        if (RefuseWrites({TWire{Command == 20, Address, std::move(bytes)}})) {
            FSendingCommand = false;
            return false;
        }
    }
    StopWatchDog();
    std::vector<uint8_t> reply(size_t(size), 0);
    DrainReply(reply, size);
    quillon::CopyBytes(request, kHead, Data, 0, Data.size());

    // The reply repeats the request's command and address: a copy of an earlier
    // block's reply, one that came after its own exchange gave up, or anything else
    // from the ECU's address is dropped and the wait goes on. With the head check
    // off only the command byte is compared.
    const std::span<const uint8_t> head =
        AnyReply ? std::span<const uint8_t>()
                 : std::span<const uint8_t>(request).first(FLinkConfig.CheckBlockReplyHead ? 5 : 1);

    bool success = false;
    bool confirm = false;
    if (SendBuffer(request, size, Target)) {
        // The reply carries no data: while a request it would equally answer is still
        // in its reply window (the same block sent before, with these data or others),
        // the block is read back before it counts.
        confirm = !AnyReply && InFlight(head);
        NoteSent(std::span<const uint8_t>(request).first(5), ReplyWindowMs(X));
        LinkPause(X.DelayAfterSend);
        for (int r = 0; r < X.Receives && !success; ++r) {
            LinkPause(X.PauseBefore);
            success = ReceiveFrom(reply, size, Target, AnyReply, nullptr, head);
            if (!success) LinkPause(X.PauseAfterMiss);
        }
    }
    if (success && confirm) success = ReadBack(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
    if (kept && success) NoteEcuHolds(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
    if (kept && !success) ForgetEcuHolds(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
    if (success && Stamp) StampUpdateDate();
    if (!success) NoteLostWrite(Command, Address);
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

bool TVykComPort::ReadOffBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    const uint8_t cmd = KindCommand(OnOff, 21, 19);
    if (cmd == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    const uint16_t len = cmd == 21 ? 256 : 64;
    return BlockRead(cmd, MemLoc, len, std::span<uint8_t>(TransferBuffer).first(len),
                     {1, 0, 10, 0, FLinkConfig.RetryPauseMs});
}

bool TVykComPort::ReadOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    FSendingCommand = true;
    return BlockRead(19, LocalAddress(MemLoc, OnOff), 64, std::span<uint8_t>(TransferBuffer).subspan(256, 64),
                     {1, 0, 10, 0, FLinkConfig.OnBlockReadPauseMs});
}

bool TVykComPort::ReadCalBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    uint8_t cmd = KindCommand(OnOff, 21, 19);
    if (cmd == 0) cmd = 255;
    FSendingCommand = true;
    std::array<uint8_t, TCalMemory::Size> bytes = CalBlock.ToBytes();
    const bool ok = BlockRead(cmd, MemLoc + 0x13F000, 64, bytes, {10, FLinkConfig.ReplyDelayMs, 1, 0, 0});
    if (ok) CalBlock = TCalMemory::Read(bytes);
    return ok;
}

bool TVykComPort::ReadJOTVersion(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    uint8_t cmd = KindCommand(OnOff, 21, 19);
    if (cmd == 0) cmd = 255;
    FSendingCommand = true;
    std::array<uint8_t, 18> bytes = VersionBlockImage;
    const bool ok = BlockRead(cmd, MemLoc + 0xFC000, 64, bytes, {1, FLinkConfig.VersionDelayMs, 1, 0, 0});
    if (ok) VersionBlockImage = bytes;
    return ok;
}

bool TVykComPort::WriteOffBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    const uint8_t cmd = KindCommand(OnOff, 22, 20);
    if (cmd == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    const uint16_t len = cmd == 22 ? 256 : 64;
    return BlockWrite(cmd, MemLoc, len, std::span<const uint8_t>(TransferBuffer).first(len),
                      {1, 0, 10, FLinkConfig.WritePauseMs, 0}, true, FDestIPAddress, false);
}

bool TVykComPort::WriteOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    FSendingCommand = true;
    return BlockWrite(20, LocalAddress(MemLoc, OnOff), 64, std::span<const uint8_t>(TransferBuffer).subspan(256, 64),
                      {1, 0, 10, FLinkConfig.ReplyDelayMs, 0}, true, FDestIPAddress, false);
}

bool TVykComPort::WriteOnMemBlock(uint32_t MemLoc, uint32_t bytesToWrite, const QString &OnOff)
{
    FSendingCommand = true;
    const uint16_t len = uint16_t(std::clamp<uint32_t>(bytesToWrite, 1, 64));
    return BlockWrite(20, LocalAddress(MemLoc, OnOff), len, std::span<const uint8_t>(TransferBuffer).subspan(256, len),
                      {1, 0, 10, FLinkConfig.ReplyDelayMs, 0}, true, FDestIPAddress, false);
}

bool TVykComPort::WriteCalBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    const uint8_t cmd = KindCommand(OnOff, 22, 20);
    if (cmd == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    const auto bytes = CalBlock.ToBytes(); // 48 bytes; the rest of the data field stays zero
    return BlockWrite(cmd, MemLoc + 0x13F000, 48, bytes, {1, FLinkConfig.ReplyDelayMs, 10, 0, FLinkConfig.WritePauseMs},
                      true, FDestIPAddress, false);
}

bool TVykComPort::WriteCalBlock_BC(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, const QString &IPAddr)
{
    (void)Tries;
    const uint8_t cmd = KindCommand(OnOff, 22, 20);
    if (cmd == 0) throw ELinkError(kInvalidCommand);
    if (!CommandPortActive()) return false;
    FSendingCommand = true;
    const auto cal = CalBlock.ToBytes();
    std::array<uint8_t, 8> bytes{};
    quillon::CopyBytes(bytes, 0, cal, 6, 8); // IPAddr and SubNet
    const QString target = IPAddr == QLatin1String("255.255.255.255") ? FLinkConfig.BroadcastTarget.toString() : IPAddr;
    return BlockWrite(cmd, MemLoc + 0x13F000, 8, bytes, {1, FLinkConfig.ReplyDelayMs, 10, 0, FLinkConfig.WritePauseMs},
                      true, target, true);
}

bool TVykComPort::WriteJOTVersion(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    const uint8_t cmd = KindCommand(OnOff, 22, 20);
    if (cmd == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    return BlockWrite(cmd, MemLoc + 0xFC000, 18, VersionBlockImage,
                      {1, FLinkConfig.ReplyDelayMs, 10, 0, FLinkConfig.WritePauseMs}, false, FDestIPAddress, false);
}
