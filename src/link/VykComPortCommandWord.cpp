// Command words: a command written to a byte the ECU then moves on by itself (the
// electronic throttle's calibration), and the status read back from it.

#include "VykComPort.h"

#include <algorithm>

#include "ByteCodec.h"

namespace {

// The ways the byte at a command word's address can be read, in the order they are
// taken: the byte, the word that starts with it, the block that starts with it.
constexpr uint8_t kWays[] = {1, 3, 19};

std::array<uint8_t, 5> WayHead(uint8_t Command, uint32_t Address)
{
    std::array<uint8_t, 5> h{Command};
    quillon::SetU32BE(h, 1, Address);
    return h;
}

} // namespace

uint8_t TVykComPort::CommandWordWay(uint32_t Address) const
{
    return FCommandWay.Command != 0 && FCommandWay.Address == Address ? FCommandWay.Command : kWays[0];
}

uint8_t TVykComPort::FreeCommandWordWay(uint32_t Address) const
{
    for (const uint8_t c : kWays)
        if (!InHorizon(WayHead(c, Address))) return c;
    return 0;
}

int TVykComPort::CommandWordWaitMs(uint32_t Address) const
{
    if (FreeCommandWordWay(Address) != 0) return 0;
    int64_t freeAt = 0;
    for (const uint8_t c : kWays) {
        const int64_t end = HorizonEndMs(WayHead(c, Address));
        freeAt = freeAt == 0 ? end : std::min(freeAt, end);
    }
    return int(std::max<int64_t>(freeAt - LinkClockMs(), 1));
}

TVykComPort::TCommandWrite TVykComPort::WriteCommandWord(uint32_t Address, uint8_t Value, bool NewCommand, int *WaitMs)
{
    if (WaitMs) *WaitMs = 0;
    if (!FUnitAttached || !FComPortOpen) return TCommandWrite::NoReply;
    if (NewCommand) {
        // A reply to any request sent before the command would tell of the word as it
        // was: the command's reads go by a way none of those took.
        const uint8_t way = FreeCommandWordWay(Address);
        if (way == 0) {
            if (WaitMs) *WaitMs = CommandWordWaitMs(Address);
            return TCommandWrite::NoWayYet;
        }
        FCommandWay = {Address, way};
    }
    MemCommandPacket request;
    request.Set(5, Address, Value);
    bool echoed = false;
    bool notProof = false;
    StopWatchDog();
    MemCommandPacket reply;
    DrainReply(reply.Bytes, 9);
    FReadAhead.reset();
    if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
        // An identical write within the reply horizon may be what answers this one.
        // The word is not read back for the value written: the ECU may already have
        // moved it on; what it shows is for the caller to judge.
        notProof = InHorizon(request.Bytes);
        NoteSent(request.Bytes);
        const int64_t sent = LinkClockMs();
        LinkPause(FLinkConfig.ReplyDelayMs);
        for (int i = 0; i < 10 && !echoed; ++i) {
            if (ReceiveReply(reply, request.Bytes)) echoed = true;
            else if (i < 9) LinkPause(FLinkConfig.WritePauseMs);
        }
        int got = 0;
        if (!echoed && ListenUntil(reply.Bytes, 9, sent + LongestExchangeMs(), request.Bytes, 9, &got) && got == 9)
            echoed = true;
    }
    if (echoed) {
        StampUpdateDate();
        if (OnAfterWriteToECU) OnAfterWriteToECU(int32_t(Value), true);
        FECUUpdated = true;
    }
    StartWatchDog();
    if (!echoed) return TCommandWrite::NoReply;
    return notProof ? TCommandWrite::EchoNotProof : TCommandWrite::Echoed;
}

bool TVykComPort::ReadCommandWord(uint32_t Address, uint32_t &Value)
{
    if (!FComPortOpen) return false;
    FSendingCommand = true;
    StopWatchDog();
    const uint8_t way = CommandWordWay(Address);
    bool ok = false;
    uint32_t v = 0;
    if (way == 19) {
        std::array<uint8_t, 9> request{};
        request[0] = 19;
        quillon::SetU32BE(request, 1, Address);
        quillon::SetU16BE(request, 5, 64);
        std::vector<uint8_t> bytes(64, 0);
        const BlockExchange x{10, FLinkConfig.ReplyDelayMs, 1, 0, FLinkConfig.RetryPauseMs};
        ok = BlockReadExchange(request, bytes, x, 5);
        v = bytes[0];
    } else {
        ok = SingleReadExchange(way, Address, 0, v);
        // The word read from the command's address: the command byte is its high byte.
        if (way == 3) v >>= 8;
    }
    if (ok) Value = v & 0xFF;
    if (OnAfterReadFromECU) OnAfterReadFromECU(int32_t(Value), ok);
    StartWatchDog();
    FSendingCommand = false;
    return ok;
}
