// Single-value transactions, datagram primitives, watchdog hold and channel array.

#include "VykComPort.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "ByteCodec.h"
#include "LinkSupervision.h"
#include "UdpEndpoint.h"

using quillon::Datagram;
using quillon::UdpEndpoint;

namespace {

using quillon::linkcommon::kInvalidCommand;

using quillon::linkcommon::ReadCommand;
using quillon::linkcommon::WriteCommand;

bool SameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// The ECU RAM byte whose write of 255 restarts the ECU.
constexpr uint32_t kResetByteLoc = 8760;

} // namespace

// ---------------------------------------------------------------- packet

void TVykComPort::MemCommandPacket::Set(uint8_t Command, uint32_t Address, uint32_t Value)
{
    Bytes[0] = Command;
    quillon::SetU32BE(Bytes, 1, Address);
    quillon::SetU32BE(Bytes, 5, Value);
}

uint32_t TVykComPort::MemCommandPacket::Address() const { return quillon::GetU32BE(Bytes, 1); }
uint32_t TVykComPort::MemCommandPacket::Value() const { return quillon::GetU32BE(Bytes, 5); }

uint32_t TVykComPort::OnChipAddress(uint32_t MemLoc)
{
    if (MemLoc >= 3072 && MemLoc <= 4095) return MemLoc + 0x13F000;
    if (MemLoc >= 8192 && MemLoc <= 16383) return MemLoc + 0xFC000;
    return MemLoc;
}

// ---------------------------------------------------------------- command socket

// The command client: bound on demand to the configured address and local port.
bool TVykComPort::CommandPortAssigned() const { return FComPort != nullptr; }

bool TVykComPort::CommandPortActive() const { return FComPort && FComPort->IsBound(); }

void TVykComPort::OpenCommandPort()
{
    if (FComPort->IsBound()) return;
    if (!FComPort->Bind(FLinkConfig.BindAddress, FLinkConfig.LocalCommandPort))
        qWarning("command socket: cannot bind %s:%u: %s", qPrintable(FLinkConfig.BindAddress.toString()),
                 unsigned(FLinkConfig.LocalCommandPort), qPrintable(FComPort->LastError()));
    FComPort->SetBroadcastEnabled(true);
}

void TVykComPort::CloseCommandPort()
{
    if (FComPort) FComPort->Close();
}

// ---------------------------------------------------------------- datagram primitives

bool TVykComPort::SendBuffer(std::span<const uint8_t> Data, int Len, const QString &DestIPAddress)
{
    // An inactive command client opens itself again on its local port.
    OpenCommandPort();
    if (!FComPort->IsBound()) return false;
    if (Len < 0) return false;
    size_t n = std::min<size_t>(size_t(Len), Data.size());
    QByteArray bytes(reinterpret_cast<const char *>(Data.data()), qsizetype(n));
    QHostAddress to(DestIPAddress);
    if (to.isNull()) return false;
    return FComPort->SendTo(bytes, to, FLinkConfig.EcuCommandPort);
}

bool TVykComPort::ReceiveFrom(std::span<uint8_t> Data, int Len, const QString &DestIPAddress,
                              bool AnySender, int *Received, std::span<const uint8_t> Head, int ExactSize)
{
    return ReceiveWithin(Data, Len, DestIPAddress, AnySender, Received, FLinkConfig.ReceiveTimeoutMs, Head,
                         ExactSize);
}

void TVykComPort::DrainReply(std::span<uint8_t> Data, int Len)
{
    // Everything queued on the command socket is stale once a new request is about
    // to go: replies to exchanges that gave up, copies, junk. All of it goes, not just
    // the first datagram; then a stale reply still on its way is awaited as before.
    if (FSettlePeer) FSettlePeer();
    FComPort->Drain();
    if (ReceiveWithin(Data, Len, FDestIPAddress, false, nullptr, FLinkConfig.DrainTimeoutMs)) FComPort->Drain();
}

bool TVykComPort::ReceiveWithin(std::span<uint8_t> Data, int Len, const QString &DestIPAddress,
                                bool AnySender, int *Received, int TimeoutMs, std::span<const uint8_t> Head,
                                int ExactSize)
{
    if (Received) *Received = 0;
    if (!FComPort->IsBound() || Len <= 0) return false;
    const QHostAddress ecu(DestIPAddress);
    QDeadlineTimer deadline(TimeoutMs, Qt::PreciseTimer);
    bool settled = false;
    // Before giving up, a test's in-process peer may answer what it already holds.
    auto settle = [&] {
        if (settled || !FSettlePeer) return false;
        settled = true;
        FSettlePeer();
        return true;
    };
    while (true) {
        Datagram d;
        int left = int(deadline.remainingTime());
        if (!FComPort->Receive(d, left < 0 ? 0 : left)) {
            if (settle()) continue;
            return false;
        }
        // Our own datagram coming back (a broadcast) is nobody's answer.
        const bool ownEcho = d.senderPort == FComPort->LocalPort() &&
                             (SameHost(d.sender, FComPort->LocalAddress()) ||
                              SameHost(d.sender, QHostAddress(PC_IPAddress.HostOrder())));
        // The ECU may answer from any port of its address (a relay in front of it
        // does); the address is what tells its replies from anyone else's.
        const bool fromEcu = SameHost(d.sender, ecu) && !ownEcho;
        // A reply whose head does not repeat the request's belongs to another
        // exchange (a copy, or one that came too late) or is junk: skipped like a
        // stranger's.
        const bool stale = !Head.empty() &&
                           (size_t(d.data.size()) < Head.size() ||
                            !std::equal(Head.begin(), Head.end(), reinterpret_cast<const uint8_t *>(d.data.constData())));
        const bool wrongSize = ExactSize > 0 && d.data.size() != ExactSize;
        if ((fromEcu || (AnySender && !ownEcho)) && !stale && !wrongSize && !d.data.isEmpty()) {
            size_t n = std::min<size_t>({size_t(Len), Data.size(), size_t(d.data.size())});
            std::fill(Data.begin(), Data.begin() + std::min<size_t>(size_t(Len), Data.size()), uint8_t(0));
            quillon::CopyBytes(Data, 0,
                               quillon::CBytes(reinterpret_cast<const uint8_t *>(d.data.constData()),
                                               size_t(d.data.size())),
                               0, n);
            if (Received) *Received = int(d.data.size());
            return true;
        }
        // Someone else's datagram, or a stale one: dropped, the wait goes on.
        if (deadline.hasExpired() && !settle()) return false;
    }
}

bool TVykComPort::ReceiveBuffer(std::span<uint8_t> Data, int Len, const QString &DestIPAddress, int TimeOut)
{
    (void)TimeOut; // every receive waits the link's own time-out
    int got = 0;
    // A datagram longer than the buffer is not the reply awaited.
    return ReceiveFrom(Data, Len, DestIPAddress, false, &got) && got <= Len;
}

bool TVykComPort::ReceiveReply(MemCommandPacket &Reply, std::span<const uint8_t> Head)
{
    int got = 0;
    // Only the whole 9-byte packet that repeats the request's head is its reply: a
    // short one would read as a value padded with zeros, a longer one is something
    // else, and one with another command, address or (for a write) value answers
    // some other request. Those are dropped and the wait goes on.
    return ReceiveFrom(Reply.Bytes, 9, FDestIPAddress, false, &got, Head, 9) && got == 9;
}

void TVykComPort::LinkPause(int Ms) { UdpEndpoint::WaitMs(Ms); }

// ---------------------------------------------------------------- requests in flight

int64_t TVykComPort::LinkClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TVykComPort::InFlightUntil(std::span<const uint8_t> Head) const
{
    const int64_t now = LinkClockMs();
    int64_t until = 0;
    for (const TSentRequest &r : FSent)
        if (r.UntilMs > now && r.Size >= Head.size() && std::equal(Head.begin(), Head.end(), r.Head.begin()))
            until = std::max(until, r.UntilMs);
    return until;
}

void TVykComPort::NoteSent(std::span<const uint8_t> Head, int WindowMs)
{
    const int64_t now = LinkClockMs();
    std::erase_if(FSent, [now](const TSentRequest &r) { return r.UntilMs <= now; });
    TSentRequest r;
    r.Size = std::min(Head.size(), r.Head.size());
    std::copy_n(Head.begin(), r.Size, r.Head.begin());
    // A reply may still come at the very end of the wait: one more millisecond for
    // the clock's resolution.
    r.UntilMs = now + std::max(WindowMs, 0) + 1;
    FSent.push_back(r);
}

// ---------------------------------------------------------------- watchdog hold

void TVykComPort::StopWatchDog()
{
    FWatchDogTimer->stop();
    FWatchDog = 0;
}

void TVykComPort::StartWatchDog()
{
    FWatchDogTimer->start();
    FWatchDog = 0;
}

// ---------------------------------------------------------------- reads

bool TVykComPort::ReadMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    const uint8_t command = ReadCommand(OnOff);
    // A bad kind is a programming error; Bussy must not stay set behind the exception.
    if (command == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    const uint32_t value = DataValue;
    MemCommandPacket request;
    request.Set(command, (command == 1 || command == 3) ? OnChipAddress(MemLoc) : MemLoc, value);
    if (!FComPortOpen) {
        FSendingCommand = false;
        return false;
    }
    StopWatchDog();
    MemCommandPacket reply;
    DrainReply(reply.Bytes, 9);

    bool success = false;
    for (int attempt = 0; attempt < 10 && !success; ++attempt) {
        if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
            LinkPause(FLinkConfig.ReplyDelayMs);
            if (ReceiveReply(reply, std::span<const uint8_t>(request.Bytes).first(5))) {
                DataValue = reply.Value();
                success = true;
            }
        }
        if (!success) LinkPause(FLinkConfig.RetryPauseMs);
    }
    if (OnAfterReadFromECU) OnAfterReadFromECU(int32_t(DataValue), success);
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

bool TVykComPort::ReadMem_A(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    const uint8_t command = ReadCommand(OnOff);
    if (command == 0) throw ELinkError(kInvalidCommand);
    FSendingCommand = true;
    const uint32_t value = DataValue;
    const bool onChip = command == 1 || command == 3;
    const uint32_t address = (onChip && MemLoc >= 3072 && MemLoc <= 4095) ? MemLoc + 0x13F000 : MemLoc + 0xFC000;
    MemCommandPacket request;
    request.Set(command, address, value);

    MemCommandPacket reply;
    DrainReply(reply.Bytes, 9);
    bool success = false;
    for (int attempt = 0; attempt < 10 && !success; ++attempt) {
        StopWatchDog();
        if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
            LinkPause(FLinkConfig.ReplyDelayMs);
            if (ReceiveReply(reply, std::span<const uint8_t>(request.Bytes).first(5))) {
                DataValue = reply.Value();
                success = true;
            }
        }
    }
    if (OnAfterReadFromECU) OnAfterReadFromECU(int32_t(DataValue), success);
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

// ---------------------------------------------------------------- writes

bool TVykComPort::SingleWrite(uint8_t Command, uint32_t Address, std::array<uint8_t, 4> ValueField,
                              bool LittleEndianValue, uint32_t &DataValue)
{
    MemCommandPacket request;
    request.Bytes[0] = Command;
    quillon::SetU32BE(request.Bytes, 1, Address);
    std::copy(ValueField.begin(), ValueField.end(), request.Bytes.begin() + 5);
    // The value as the ECU keeps it: a byte, or a word high byte first.
    const uint32_t v = request.Value();
    const bool word = Command == 7 || Command == 8;
    const bool onChip = Command == 5 || Command == 7;
    const std::array<uint8_t, 2> keptBytes{uint8_t(word ? v >> 8 : v), uint8_t(v)};
    const std::span<const uint8_t> kept = std::span<const uint8_t>(keptBytes).first(word ? 2 : 1);
    const bool value = Command >= 5 && Command <= 8;
    if (value && FComPortOpen && RefuseWrites({TWire{onChip, Address, {kept.begin(), kept.end()}}})) return false;

    bool success = false;
    if (FComPortOpen) {
        StopWatchDog();
        MemCommandPacket reply;
        DrainReply(reply.Bytes, 9);
        if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
            // An identical request still in its reply window may be what answers this
            // one (this one lost, that one's reply late or copied): the echo is then no
            // proof, and the value is read back. The boot command and the restart byte
            // are orders, not values the ECU keeps: they have nothing to read back.
            const bool order = Command == 9 || (Command == 5 && Address == OnChipAddress(kResetByteLoc));
            const bool confirm = !order && InFlight(request.Bytes);
            NoteSent(request.Bytes, FLinkConfig.ReplyDelayMs + 10 * (FLinkConfig.ReceiveTimeoutMs + FLinkConfig.WritePauseMs));
            LinkPause(FLinkConfig.ReplyDelayMs);
            for (int i = 0; i < 10 && !success; ++i) {
                if (ReceiveReply(reply, request.Bytes)) {
                    DataValue = LittleEndianValue ? quillon::GetU32LE(reply.Bytes, 5) : reply.Value();
                    success = true;
                }
                if (!success) LinkPause(FLinkConfig.WritePauseMs);
            }
            if (success && confirm) success = ReadBack(onChip, Address, kept);
        }
        if (value && success) NoteEcuHolds(onChip, Address, kept);
        if (value && !success) ForgetEcuHolds(onChip, Address, kept);
        if (!success) NoteLostWrite(Command, Address);
        if (success) {
            StampUpdateDate();
            const uint32_t sent = LittleEndianValue ? quillon::GetU32LE(request.Bytes, 5) : request.Value();
            if (OnAfterWriteToECU) OnAfterWriteToECU(int32_t(sent), true);
            FECUUpdated = true;
        }
    }
    StartWatchDog();
    return success;
}

void TVykComPort::NoteLostWrite(uint8_t Command, uint32_t Address)
{
    // On-chip: blocks 3 and 2 and the parameter block up to the calibration block;
    // off-chip: the maps and the translation records.
    const bool onChip = Command == 5 || Command == 7 || Command == 20;
    const bool offChip = Command == 6 || Command == 8 || Command == 22;
    if ((onChip && Address >= Block3Base && Address < 0x13FFC0) || (offChip && Address < TranslationFirstLoc + 4096))
        ++FTuneWritesLost;
}

bool TVykComPort::WriteMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    if (!FUnitAttached) return false;
    const uint8_t command = WriteCommand(OnOff);
    if (command == 0) throw ELinkError(kInvalidCommand);
    const uint32_t address = (command == 5 || command == 7) ? OnChipAddress(MemLoc) : MemLoc;
    std::array<uint8_t, 4> field{};
    quillon::SetU32BE(field, 0, DataValue);
    return SingleWrite(command, address, field, false, DataValue);
}

bool TVykComPort::WriteMem_NoEndianSwap(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    FSendingCommand = true;
    if (!FUnitAttached) {
        FSendingCommand = false;
        return false;
    }
    const uint8_t command = WriteCommand(OnOff);
    if (command == 0 || command == 9) {
        FSendingCommand = false;
        throw ELinkError(kInvalidCommand);
    }
    const uint32_t address = (command == 5 || command == 7) ? OnChipAddress(MemLoc) : MemLoc;
    // The word travels in the image's own order: 0, 0, low byte, high byte.
    std::array<uint8_t, 4> field{0, 0, uint8_t(DataValue & 0xFF), uint8_t((DataValue >> 8) & 0xFF)};
    const bool ok = SingleWrite(command, address, field, true, DataValue);
    FSendingCommand = false;
    return ok;
}

void TVykComPort::StampUpdateDate()
{
    if (!WriteDate) return;
    WriteDate = false;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    SetUpdateYr(uint16_t(d.year()));
    SetUpdateMth(uint16_t(d.month()));
    SetUpdateDay(uint16_t(d.day()));
    SetUpdateHr(uint16_t(t.hour()));
    SetUpdateMin(uint16_t(t.minute()));
    if (UpdateLable) UpdateLable->SetCaption(now.toString(QStringLiteral("dd/MM/yyyy  HH:mm")));
}

// ---------------------------------------------------------------- ECU commands

void TVykComPort::ForceECUReset()
{
    LinkPause(FLinkConfig.ResetDelayMs);
    uint32_t v = 255;
    WriteMem(kResetByteLoc, 4, QStringLiteral("ON8"), v);
}

void TVykComPort::SetBootLoaderMode()
{
    WriteError = false;
    if (FUnitAttached) {
        uint32_t v = 0;
        WriteError = !WriteMem(0, 2, QStringLiteral("BOOT"), v);
    }
}

// ---------------------------------------------------------------- channel array

double TVykComPort::ReadGaugeData(int Index) const
{
    return (Index >= 0 && Index < GaugeChannelCount) ? FGaugesArray[size_t(Index)] : 0.0;
}

double TVykComPort::ReadAuxOutputData(int Index) const { return ReadGaugeData(Index); }

uint16_t TVykComPort::ReadRawData(int Index) const
{
    return (Index >= 0 && Index < GaugeChannelCount) ? uint16_t(RawAtoD[size_t(Index)]) : 0;
}

void TVykComPort::SetGaugeData(int Index, int Value)
{
    if (Index >= 0 && Index < GaugeChannelCount) FGaugesArray[size_t(Index)] = Value;
}

// ---------------------------------------------------------------- the tune as a whole

namespace {

// The tune's parts in TuneImage's order; the first EcuTuneParts are what the ECU holds.
constexpr size_t EcuTuneParts = 5;

template <class Port> auto TuneParts(Port &P)
{
    return std::array<std::span<const uint8_t>, EcuTuneParts + 2>{
        P.ParameterImage, P.OnChipBlock2Image, P.OnChipBlock3Image, P.MapImage,
        P.TranslationData, P.AuxNotesImage, P.TargetMapTable};
}

} // namespace

TVykComPort::TTuneImage TVykComPort::TuneImage() const
{
    TTuneImage image;
    for (const std::span<const uint8_t> part : TuneParts(*this)) image.insert(image.end(), part.begin(), part.end());
    return image;
}

bool TVykComPort::TuneMatches(const TTuneImage &Image, bool EcuOnly) const
{
    const auto parts = TuneParts(*this);
    size_t offset = 0;
    for (size_t i = 0; i < (EcuOnly ? EcuTuneParts : parts.size()); ++i) {
        const std::span<const uint8_t> part = parts[i];
        if (Image.size() < offset + part.size() || !std::equal(part.begin(), part.end(), Image.begin() + std::ptrdiff_t(offset)))
            return false;
        offset += part.size();
    }
    return EcuOnly || offset == Image.size();
}

void TVykComPort::SetECUUpdated(bool v)
{
    FECUUpdated = v;
    if (!v) FSavedTune = TuneImage();
}
