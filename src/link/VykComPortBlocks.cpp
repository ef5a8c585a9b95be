// The block transactions: 64- and 256-byte reads and writes, the calibration and
// version blocks, and the broadcast address write.

#include "VykComPort.h"

#include "PendingChanges.h"

#include <optional>
#include <tuple>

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
    // A block whose request was sent within the reply horizon (a retry, a read again)
    // is read with requests none was, so no late or copied reply to it can fill it.
    // (Without the head check any reply is taken: nothing would tell the new requests' replies apart.)
    const bool fresh = (Command != 19 && Command != 21) || !FLinkConfig.CheckBlockReplyHead ||
                       !InHorizon(std::span<const uint8_t>(request).first(5));
    // Where every way of asking for the block's first bytes was asked within the horizon
    // (a range at its area's start read a fourth time), a read again after the ECU
    // answered waits until one leaves it: slower, never refused. That is so too where
    // the block's own last ask went unanswered but the ECU answered a later request: it
    // is back, and a read now is no retry into its silence. A retry after silence (no
    // answer since) gives up as any failed read does.
    const std::span<const uint8_t> head = std::span<const uint8_t>(request).first(5);
    const bool success =
        fresh ? BlockReadExchange(request, Dest, X, FLinkConfig.CheckBlockReplyHead ? 5 : 0)
              : ReadRange(Command == 19, Address, Dest, X.Attempts, LastAnswered(head) || AnsweredAfter(head));
    // Asked by other requests, the block is the ECU's all the same: none of them could
    // be answered by an earlier reply.
    if (success && !fresh) NoteEcuHolds(Command == 19, Address, Dest);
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
    const TAwaitingScope awaiting(*this, TAwait::BlockRead, Request[0] == 19, quillon::GetU32BE(Request, 1));
    std::vector<uint8_t> reply(size_t(size), 0);
    DrainReply(reply, size);
    const std::span<const uint8_t> head = Request.first(HeadBytes);
    // One attempt's stated window, stretched to the ECU's measured reply time.
    const int stated = X.DelayAfterSend + X.Receives * (X.PauseBefore + FLinkConfig.ReceiveTimeoutMs + X.PauseAfterMiss);
    const int window = ListenMs(stated);
    const int attempts = AttemptsFor(X.Attempts, stated);

    bool success = false;
    for (int a = 0; a < attempts && !success; ++a) {
        if (!SendBuffer(Request, 9, FDestIPAddress)) continue;
        NoteSent(Request.first(5));
        const int64_t sent = LinkClockMs();
        LinkPause(X.DelayAfterSend);
        int got = 0;
        for (int r = 0; r < X.Receives && !success; ++r) {
            LinkPause(X.PauseBefore);
            // Only a whole reply from the ECU counts: a short one would leave stale
            // bytes. With the head check, a reply that does not repeat this request's
            // command and address (a copy of an earlier one, or one that came after
            // its own exchange gave up) is skipped and the wait goes on.
            if (ReceiveFrom(reply, size, FDestIPAddress, false, &got, head) && got == size) success = true;
            else if (r + 1 < X.Receives) LinkPause(X.PauseAfterMiss);
        }
        // The attempt listens to the end of its window, its last pause included.
        while (!success && ListenUntil(reply, size, sent + window, head, 0, &got))
            success = got == size;
        if (success) {
            quillon::CopyBytes(Dest, 0, reply, kHead, Dest.size());
            if (Request[0] == 19 || Request[0] == 21)
                NoteEcuHolds(Request[0] == 19, quillon::GetU32BE(Request, 1),
                             std::span<const uint8_t>(reply).subspan(kHead, std::min<size_t>(Dest.size(), size_t(size - kHead))));
        }
    }
    return success;
}

bool TVykComPort::ReadBack(bool OnChip, uint32_t Address, std::span<const uint8_t> Expected)
{
    if (Expected.empty()) return true;
    const TAwaitingScope awaiting(*this, TAwait::ReadBack, OnChip, Address);
    std::vector<uint8_t> held(Expected.size(), 0);
    return ReadRange(OnChip, Address, held, 10, true) && std::equal(Expected.begin(), Expected.end(), held.begin());
}

std::optional<std::pair<uint32_t, uint32_t>> TVykComPort::ReadArea(bool OnChip, uint32_t Address, uint32_t End)
{
    if (OnChip && Address >= 0x13F400 && End <= 0x140000) return std::pair{0x13F400u, 0x140000u};
    if (OnChip && Address >= 0xFE000 && End <= 0x100000) return std::pair{0xFE000u, 0x100000u};
    if (!OnChip && End <= 0x20000) return std::pair{0u, 0x20000u};
    return std::nullopt;
}

TVykComPort::TReadWay TVykComPort::FreeReadWay(bool OnChip, uint32_t Pos, uint32_t First, uint32_t Last,
                                               const std::vector<std::array<uint8_t, 5>> &Taken) const
{
    const uint8_t blockCommand = OnChip ? 19 : 21;
    const uint32_t block = OnChip ? 64 : 256;
    auto fresh = [&](uint8_t Command, uint32_t Start) {
        std::array<uint8_t, 5> h{Command};
        quillon::SetU32BE(h, 1, Start);
        return !InHorizon(h) && std::find(Taken.begin(), Taken.end(), h) == Taken.end();
    };
    // The block read that reaches furthest: the latest free start at or before Pos.
    if (Last >= First + block) {
        const uint32_t lo = std::max(First, Pos >= block - 1 ? Pos - (block - 1) : 0);
        const uint32_t hi = std::min(Pos, Last - block);
        for (uint32_t s = hi + 1; s-- > lo;)
            if (fresh(blockCommand, s)) return {blockCommand, s, block};
    }
    // No block start is free (the range begins at its area's start, say): a word or a
    // byte by single-value reads, whose requests differ from every block read's.
    const uint8_t word = OnChip ? 3 : 4, byte = OnChip ? 1 : 2;
    if (Pos + 1 < Last && fresh(word, Pos)) return {word, Pos, 2};
    if (fresh(byte, Pos)) return {byte, Pos, 1};
    if (Pos > First && fresh(word, Pos - 1)) return {word, Pos - 1, 2};
    return {};
}

bool TVykComPort::RangesReadableNow(bool OnChip, const std::vector<std::pair<uint32_t, size_t>> &Ranges) const
{
    const uint32_t block = OnChip ? 64 : 256;
    std::vector<std::array<uint8_t, 5>> taken;
    for (const auto &[address, size] : Ranges) {
        const uint32_t end = address + uint32_t(size);
        uint32_t first = address, last = std::max(end, address + block);
        if (const auto area = ReadArea(OnChip, address, end)) std::tie(first, last) = *area;
        for (uint32_t pos = address; pos < end;) {
            const TReadWay way = FreeReadWay(OnChip, pos, first, last, taken);
            if (way.Command == 0) return false;
            std::array<uint8_t, 5> h{way.Command};
            quillon::SetU32BE(h, 1, way.At);
            taken.push_back(h);
            pos = std::min(end, way.At + way.Bytes);
        }
    }
    return true;
}

bool TVykComPort::BlockWriteReadBack(bool OnChip, uint32_t Address) const
{
    // As BlockWrite asks it: the head its reply repeats.
    std::array<uint8_t, 5> h{uint8_t(OnChip ? 20 : 22)};
    quillon::SetU32BE(h, 1, Address);
    return InHorizon(std::span<const uint8_t>(h).first(FLinkConfig.CheckBlockReplyHead ? 5 : 1));
}

bool TVykComPort::ReadRange(bool OnChip, uint32_t Address, std::span<uint8_t> Out, int Attempts, bool Wait,
                            bool *NoWayLeft)
{
    if (NoWayLeft) *NoWayLeft = false;
    const uint8_t blockCommand = OnChip ? 19 : 21;
    const uint32_t block = OnChip ? 64 : 256;
    const uint32_t end = Address + uint32_t(Out.size());
    // The memory the reads may cover besides the range: the area it lies in (on-chip:
    // the parameter blocks, or the RAM; off-chip: all of it). Elsewhere only the range
    // itself, and a block from its start.
    uint32_t first = Address, last = std::max(end, Address + block); // [first, last)
    if (const auto area = ReadArea(OnChip, Address, end)) std::tie(first, last) = *area;
    auto head = [](uint8_t Command, uint32_t Start) {
        std::array<uint8_t, 5> h{Command};
        quillon::SetU32BE(h, 1, Start);
        return h;
    };
    // A block read (its exchange paced as the read-back's): Attempts sends of 6 ms and one receive.
    const BlockExchange x{Attempts, FLinkConfig.ReplyDelayMs, 1, 0, FLinkConfig.RetryPauseMs};
    const int64_t now = LinkClockMs();
    // Only the range that continues the last one takes what its read brought beyond it.
    if (FReadAhead && (FReadAhead->OnChip != OnChip || FReadAhead->ContinuesAt != Address || now - FReadAhead->AtMs > 1000))
        FReadAhead.reset();

    uint32_t pos = Address;
    while (pos < end) {
        auto put = [&](std::span<const uint8_t> Bytes, uint32_t Start) {
            const uint32_t n = std::min(end, Start + uint32_t(Bytes.size())) - pos;
            std::copy_n(Bytes.begin() + std::ptrdiff_t(pos - Start), n, Out.begin() + std::ptrdiff_t(pos - Address));
            pos += n;
        };
        if (FReadAhead && pos >= FReadAhead->Start && pos < FReadAhead->Start + FReadAhead->Bytes.size()) {
            const TReadAhead ahead = *FReadAhead;
            put(ahead.Bytes, ahead.Start);
            continue;
        }
        const TReadWay way = FreeReadWay(OnChip, pos, first, last);
        if (way.Command == blockCommand) {
            std::array<uint8_t, 9> request{};
            request[0] = blockCommand;
            quillon::SetU32BE(request, 1, way.At);
            quillon::SetU16BE(request, 5, uint16_t(block));
            std::vector<uint8_t> bytes(block, 0);
            // The reply must name this read, whatever the head check says: a write's
            // acknowledgement or another block's data would confirm nothing.
            if (!BlockReadExchange(request, bytes, x, 5)) return false;
            FReadAhead = TReadAhead{OnChip, way.At, bytes, LinkClockMs(), end};
            put(bytes, way.At);
            continue;
        }
        if (way.Command == 0) {
            // Every way of asking was asked within the horizon.
            if (!Wait) {
                if (NoWayLeft) *NoWayLeft = true;
                return false;
            }
            const uint8_t word = OnChip ? 3 : 4, byte = OnChip ? 1 : 2;
            int64_t until = HorizonEndMs(head(byte, pos));
            for (const auto &[c, at] : {std::pair{word, pos}, std::pair{blockCommand, pos}})
                if (const int64_t end = HorizonEndMs(head(c, at)); end > 0) until = until > 0 ? std::min(until, end) : end;
            LinkPause(int(std::max<int64_t>(until - LinkClockMs(), 1)));
            continue;
        }
        uint32_t value = 0;
        if (!SingleReadExchange(way.Command, way.At, 0, value)) return false;
        const bool word = way.Bytes == 2;
        const std::array<uint8_t, 2> bytes{uint8_t(word ? value >> 8 : value), uint8_t(value)};
        put(std::span<const uint8_t>(bytes).first(word ? 2 : 1), way.At);
    }
    return true;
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
    const TAwaitingScope awaiting(*this, TAwait::BlockWrite, Command == 20, Address);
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
    FReadAhead.reset(); // what was read before a write may no longer be what the ECU holds
    if (SendBuffer(request, size, Target)) {
        // The reply carries no data: while a request it would equally answer was sent
        // within the reply horizon (the same block sent before, with these data or
        // others), the block is read back before it counts.
        confirm = !AnyReply && InHorizon(std::span<const uint8_t>(request).first(head.size()));
        NoteSent(std::span<const uint8_t>(request).first(5));
        const int64_t sent = LinkClockMs();
        LinkPause(X.DelayAfterSend);
        for (int r = 0; r < X.Receives && !success; ++r) {
            LinkPause(X.PauseBefore);
            success = ReceiveFrom(reply, size, Target, AnyReply, nullptr, head);
            if (!success && r + 1 < X.Receives) LinkPause(X.PauseAfterMiss);
        }
        // The window is the whole wait, the last pause included.
        const int64_t until = sent + ReplyWindowMs(X);
        while (!success && LinkClockMs() < until)
            success = ReceiveWithin(reply, size, Target, AnyReply, nullptr, int(until - LinkClockMs()), head);
    }
    if (success && confirm) success = ReadBack(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
    if (kept && success) {
        NoteEcuWrote(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
        FPendingChanges->Clear(Command == 20, Address, data);
    }
    if (kept && !success) {
        ForgetEcuHolds(Command == 20, Address, std::span<const uint8_t>(request).subspan(kHead, data));
        // A change that went with it and did not land is behind the ECU now.
        FPendingChanges->Show(Command == 20, Address, data);
    }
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
