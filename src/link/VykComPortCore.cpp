// Single-value transactions, datagram primitives, watchdog hold and channel array.

#include "VykComPort.h"

#include "PendingChanges.h"
#include "TuneWords.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "ByteCodec.h"
#include "ImageGate.h"
#include "LinkSupervision.h"
#include "LinkWaits.h"
#include "RequestRecord.h"
#include "TuneParts.h"
#include "UdpEndpoint.h"
#include "accessors/AccessorRow.h"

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

uint32_t TVykComPort::OnChipAddress(uint32_t MemLoc) { return quillon::tune::OnChipAddress(MemLoc); }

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
    if (FComPort->IsBound()) StartRequestRecord();
}

void TVykComPort::StartRequestRecord()
{
    FRequestRecord.reset();
    if (FLinkConfig.LocalCommandPort == 0) return;
    const QString folder =
        FLinkConfig.RequestRecordFolder.isEmpty() ? quillon::DefaultRequestRecordFolder() : FLinkConfig.RequestRecordFolder;
    if (folder.isEmpty()) return;
    FRequestRecord = std::make_unique<quillon::RequestRecord>(folder, FLinkConfig.BindAddress.toString(),
                                                              FComPort->LocalPort(), FRunId);
    // What earlier runs asked on this port may still be answered, late or by a copy:
    // those requests count as this run's own, sent when they were, and as answered
    // (their replies measure nothing of this run's ECU, and a read that finds every
    // way of asking used waits for one to come free rather than fail).
    const int64_t now = LinkClockMs();
    for (const quillon::RequestRecord::TEntry &e : FRequestRecord->Earlier(now, FLinkConfig.ReplyHorizonMs)) {
        TSentRequest r;
        r.Size = e.Size;
        std::copy(e.Head.begin(), e.Head.end(), r.Head.begin());
        r.SentMs = e.SentMs;
        r.Answered = true;
        FSent.push_back(r);
    }
    std::stable_sort(FSent.begin(), FSent.end(), [](const TSentRequest &a, const TSentRequest &b) { return a.SentMs < b.SentMs; });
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
    // On file before it leaves: a run that ends the moment after has still told the
    // next one what it asked.
    if (FRequestRecord)
        FRequestRecord->Note(LinkClockMs(), std::span<const uint8_t>(Data).first(n), FLinkConfig.ReplyHorizonMs);
    if (!FComPort->SendTo(bytes, to, FLinkConfig.EcuCommandPort)) return false;
    NoteWriteSent(std::span<const uint8_t>(Data).first(n));
    return true;
}

void TVykComPort::NoteWriteSent(std::span<const uint8_t> Request)
{
    if (Request.size() < 7) return;
    // Single values (5 to 8: a byte or a word) and blocks (20, 22: their length).
    const uint8_t command = Request[0];
    size_t bytes = 0;
    if (command == 5 || command == 6) bytes = 1;
    else if (command == 7 || command == 8) bytes = 2;
    else if (command == 20 || command == 22) bytes = quillon::GetU16BE(Request, 5);
    else return;
    if (!FActionOpen) {
        FActionOpen = true;
        FActionBytes = 0;
        FActionWrites.clear();
        const int level = QThread::currentThread()->loopLevel();
        QTimer::singleShot(0, this, [this, level] { EndActionAt(level); });
    }
    const std::pair<uint8_t, uint32_t> write{command, quillon::GetU32BE(Request, 1)};
    if (std::find(FActionWrites.begin(), FActionWrites.end(), write) != FActionWrites.end()) return;
    FActionWrites.push_back(write);
    FActionBytes += bytes;
}

void TVykComPort::EndActionAt(int Level)
{
    // Still inside one of the action's own waits: it goes on.
    if (QThread::currentThread()->loopLevel() > Level) {
        QTimer::singleShot(5, this, [this, Level] { EndActionAt(Level); });
        return;
    }
    FActionOpen = false;
    FActionBytes = 0;
    FActionWrites.clear();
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
    // A late reply drained is still a measure of the ECU's pace.
    const QHostAddress ecu(FDestIPAddress);
    auto seen = [&](const Datagram &d) {
        if (SameHost(d.sender, ecu))
            NoteReplySeen(quillon::CBytes(reinterpret_cast<const uint8_t *>(d.data.constData()), size_t(d.data.size())));
    };
    FComPort->Drain(seen);
    if (ReceiveWithin(Data, Len, FDestIPAddress, false, nullptr, FLinkConfig.DrainTimeoutMs)) FComPort->Drain(seen);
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
        bool got = false;
        {
            const quillon::TLinkWaitScope wait([this] { return AwaitingText(); });
            got = FComPort->Receive(d, left < 0 ? 0 : left);
        }
        if (!got) {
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
        if (fromEcu && SameHost(ecu, QHostAddress(FDestIPAddress)))
            NoteReplySeen(quillon::CBytes(reinterpret_cast<const uint8_t *>(d.data.constData()), size_t(d.data.size())));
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

void TVykComPort::LinkPause(int Ms)
{
    if (Ms <= 0) return;
    const quillon::TLinkWaitScope wait([this] { return AwaitingText(); });
    UdpEndpoint::WaitMs(Ms);
}

QString TVykComPort::AwaitingText() const
{
    const TAwaiting &a = FAwaiting;
    // The parameter at the address, as the ECU's memory numbers its locations.
    const auto place = [&a] {
        uint32_t loc = a.Address;
        if (a.OnChip && a.Address >= 0x13FC00 && a.Address < 0x140000) loc = a.Address - 0x13F000;
        else if (a.OnChip && a.Address >= 0xFE000 && a.Address < 0x100000) loc = a.Address - 0xFC000;
        const QString name = quillon::gate::ParameterAt(a.OnChip, loc);
        if (!name.isEmpty()) return name;
        return QStringLiteral("%1 location %2").arg(a.OnChip ? QStringLiteral("on-chip") : QStringLiteral("off-chip")).arg(loc);
    };
    switch (a.Kind) {
    case TAwait::WriteAnswer: return QStringLiteral("the ECU to answer the write of %1").arg(place());
    case TAwait::ReadAnswer: return QStringLiteral("the ECU to answer the read of %1").arg(place());
    case TAwait::ReadBack:
        return QStringLiteral("the ECU to confirm the write of %1 (it is read back from the ECU)").arg(place());
    case TAwait::BlockWrite: return QStringLiteral("the ECU to take the block written at %1").arg(place());
    case TAwait::BlockRead: return QStringLiteral("the ECU to answer the read of the block at %1").arg(place());
    case TAwait::Restart: return QStringLiteral("the ECU to start again after its restart");
    case TAwait::Answer: break;
    }
    return QStringLiteral("the ECU to answer");
}

// ---------------------------------------------------------------- requests in flight

int64_t TVykComPort::LinkClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool TVykComPort::InHorizon(std::span<const uint8_t> Head) const
{
    const int64_t since = LinkClockMs() - FLinkConfig.ReplyHorizonMs;
    for (const TSentRequest &r : FSent)
        if (r.SentMs >= since && r.Size >= Head.size() && std::equal(Head.begin(), Head.end(), r.Head.begin()))
            return true;
    return false;
}

bool TVykComPort::LastAnswered(std::span<const uint8_t> Head) const
{
    const int64_t since = LinkClockMs() - FLinkConfig.ReplyHorizonMs;
    for (auto r = FSent.rbegin(); r != FSent.rend(); ++r)
        if (r->SentMs >= since && r->Size >= Head.size() && std::equal(Head.begin(), Head.end(), r->Head.begin()))
            return r->Answered;
    return false;
}

bool TVykComPort::AnsweredAfter(std::span<const uint8_t> Head) const
{
    const int64_t since = LinkClockMs() - FLinkConfig.ReplyHorizonMs;
    for (auto r = FSent.rbegin(); r != FSent.rend(); ++r) {
        if (r->SentMs < since) continue;
        if (r->Size >= Head.size() && std::equal(Head.begin(), Head.end(), r->Head.begin()))
            return std::any_of(FSent.rbegin(), r, [](const TSentRequest &Later) { return Later.Answered; });
    }
    return false;
}

int64_t TVykComPort::HorizonEndMs(std::span<const uint8_t> Head) const
{
    int64_t end = 0;
    for (const TSentRequest &r : FSent)
        if (r.Size >= Head.size() && std::equal(Head.begin(), Head.end(), r.Head.begin()))
            end = std::max(end, r.SentMs + FLinkConfig.ReplyHorizonMs);
    return end > LinkClockMs() ? end : 0;
}

void TVykComPort::NoteSent(std::span<const uint8_t> Head)
{
    const int64_t now = LinkClockMs();
    const int64_t since = now - FLinkConfig.ReplyHorizonMs;
    std::erase_if(FSent, [since](const TSentRequest &r) { return r.SentMs < since; });
    TSentRequest r;
    r.Size = std::min(Head.size(), r.Head.size());
    std::copy_n(Head.begin(), r.Size, r.Head.begin());
    r.SentMs = now;
    FSent.push_back(r);
}

void TVykComPort::NoteReplySeen(std::span<const uint8_t> Datagram)
{
    // The newest request the datagram repeats: a copy of a reply that was already
    // seen measures nothing (it is a copy, not the ECU's pace).
    for (auto r = FSent.rbegin(); r != FSent.rend(); ++r) {
        if (r->Size == 0 || Datagram.size() < r->Size || !std::equal(r->Head.begin(), r->Head.begin() + std::ptrdiff_t(r->Size), Datagram.begin()))
            continue;
        if (r->Answered) return;
        r->Answered = true;
        FReplyTimes.push_back(int(std::min<int64_t>(LinkClockMs() - r->SentMs, FLinkConfig.ReplyHorizonMs)));
        if (FReplyTimes.size() > 8) FReplyTimes.erase(FReplyTimes.begin());
        return;
    }
}

int TVykComPort::MeasuredReplyMs() const
{
    return FReplyTimes.empty() ? 0 : *std::max_element(FReplyTimes.begin(), FReplyTimes.end());
}

int TVykComPort::LongestExchangeMs() const
{
    return FLinkConfig.ReplyDelayMs + 10 * (FLinkConfig.ReceiveTimeoutMs + FLinkConfig.WritePauseMs);
}

int TVykComPort::ListenMs(int StatedMs) const
{
    const int measured = MeasuredReplyMs();
    if (measured == 0) return StatedMs;
    return std::max(StatedMs, std::min(2 * measured + FLinkConfig.ReceiveTimeoutMs, LongestExchangeMs()));
}

int TVykComPort::AttemptsFor(int Attempts, int StatedMs) const
{
    const int listen = ListenMs(StatedMs);
    if (listen <= StatedMs || Attempts <= 2) return Attempts;
    const int whole = std::max(Attempts * StatedMs, LongestExchangeMs());
    return std::clamp((whole + listen - 1) / listen, 2, Attempts);
}

bool TVykComPort::ListenUntil(std::span<uint8_t> Reply, int Len, int64_t DeadlineMs, std::span<const uint8_t> Head,
                              int ExactSize, int *Received)
{
    const int64_t left = DeadlineMs - LinkClockMs();
    if (left <= 0) return false;
    return ReceiveWithin(Reply, Len, FDestIPAddress, false, Received, int(left), Head, ExactSize);
}

bool TVykComPort::SingleReadExchange(uint8_t Command, uint32_t Address, uint32_t RequestValue, uint32_t &Value)
{
    const TAwaitingScope awaiting(*this, TAwait::ReadAnswer, Command == 1 || Command == 3, Address);
    MemCommandPacket request;
    request.Set(Command, Address, RequestValue);
    MemCommandPacket reply;
    DrainReply(reply.Bytes, 9);
    const std::span<const uint8_t> head = std::span<const uint8_t>(request.Bytes).first(5);
    const int stated = FLinkConfig.ReplyDelayMs + FLinkConfig.ReceiveTimeoutMs;
    const int attempts = AttemptsFor(10, stated);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
            NoteSent(head);
            const int64_t sent = LinkClockMs();
            LinkPause(FLinkConfig.ReplyDelayMs);
            int got = 0;
            if (ReceiveReply(reply, head) ||
                (ListenUntil(reply.Bytes, 9, sent + ListenMs(stated), head, 9, &got) &&
                 got == 9)) {
                Value = reply.Value();
                return true;
            }
        }
        LinkPause(FLinkConfig.RetryPauseMs);
    }
    return false;
}

bool TVykComPort::SingleRead(uint8_t Command, uint32_t Address, uint32_t RequestValue, uint32_t &Value)
{
    MemCommandPacket request;
    request.Set(Command, Address, RequestValue);
    const std::span<const uint8_t> head = std::span<const uint8_t>(request.Bytes).first(5);
    const bool word = Command == 3 || Command == 4;
    const bool onChip = Command == 1 || Command == 3;
    const uint32_t end = Address + (word ? 2 : 1);
    // The memory areas a read may move in: the on-chip parameter blocks, the RAM, the
    // off-chip space. Elsewhere (the throttle's command and status word) a value is
    // asked as it is: its few other ways would be used up by its own polls and leave a
    // write's read-back waiting for them.
    const bool inArea = ReadArea(onChip, Address, end).has_value();
    if (!inArea || !InHorizon(head)) return SingleReadExchange(Command, Address, RequestValue, Value);
    // The same value was asked for within the reply horizon: a late or copied reply to
    // that request would carry what the ECU held then. It is asked with requests none
    // of the horizon's was. A value polled faster than those ways come free is asked as
    // it is once they are used up: waiting for one to leave the horizon would hold a
    // poll for up to 15 s.
    std::array<uint8_t, 2> held{};
    // A value is the ECU's as it is now, never bytes an earlier read brought along.
    FReadAhead.reset();
    bool noWayLeft = false;
    const bool ok = ReadRange(onChip, Address, std::span<uint8_t>(held).first(word ? 2 : 1), 10, false, &noWayLeft);
    FReadAhead.reset();
    if (!ok && noWayLeft) return SingleReadExchange(Command, Address, RequestValue, Value);
    if (ok) Value = word ? uint32_t(held[0]) << 8 | held[1] : held[0];
    return ok;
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
    const bool success = SingleRead(command, request.Address(), value, DataValue);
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
    StopWatchDog();
    const bool success = SingleRead(command, address, value, DataValue);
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
    if (value && FComPortOpen && KeepFromOtherEcu(onChip, Address, kept.size())) return false;
    if (value && FComPortOpen && RefuseWrites({TWire{onChip, Address, {kept.begin(), kept.end()}}})) return false;

    bool success = false;
    if (FComPortOpen) {
        const TAwaitingScope awaiting(*this, TAwait::WriteAnswer, onChip, Address);
        StopWatchDog();
        MemCommandPacket reply;
        DrainReply(reply.Bytes, 9);
        FReadAhead.reset(); // what was read before a write may no longer be what the ECU holds
        if (SendBuffer(request.Bytes, 9, FDestIPAddress)) {
            // An identical request within the reply horizon may be what answers this
            // one (this one lost, that one's reply late or copied): the echo is then no
            // proof, and the value is read back. The boot command and the restart byte
            // are orders, not values the ECU keeps: they have nothing to read back.
            const bool order = Command == 9 || (Command == 5 && Address == OnChipAddress(kResetByteLoc));
            const bool confirm = !order && InHorizon(request.Bytes);
            NoteSent(request.Bytes);
            const int64_t sent = LinkClockMs();
            LinkPause(FLinkConfig.ReplyDelayMs);
            for (int i = 0; i < 10 && !success; ++i) {
                if (ReceiveReply(reply, request.Bytes)) success = true;
                else if (i < 9) LinkPause(FLinkConfig.WritePauseMs);
            }
            // The window is the whole wait, the last pause included: a reply that comes
            // in it is taken.
            int got = 0;
            if (!success && ListenUntil(reply.Bytes, 9, sent + LongestExchangeMs(), request.Bytes, 9, &got) && got == 9)
                success = true;
            if (success) DataValue = LittleEndianValue ? quillon::GetU32LE(reply.Bytes, 5) : reply.Value();
            if (success && confirm) success = ReadBack(onChip, Address, kept);
        }
        if (value && success) {
            NoteEcuWrote(onChip, Address, kept);
            FPendingChanges->Clear(onChip, Address, kept.size());
        }
        if (value && !success) {
            ForgetEcuHolds(onChip, Address, kept);
            FPendingChanges->Show(onChip, Address, kept.size());
        }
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
    // A write into one of the tune's parts (the calibration block is none).
    const bool onChip = Command == 5 || Command == 7 || Command == 20;
    const bool offChip = Command == 6 || Command == 8 || Command == 22;
    if ((onChip || offChip) && quillon::tune::PartAt(onChip, Address)) ++FTuneWritesLost;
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

bool TVykComPort::ForceECUReset()
{
    if (Change.Depth > 0) {
        Change.RestartOwed = true;
        return true;
    }
    // An ECU that is not the tune's took none of the tuner's work (only the whole write
    // the tuner chose goes into it): it is not restarted for work that did not go.
    if (OtherEcuAttached() && !FWholeTuneWrite) return false;
    LinkPause(FLinkConfig.ResetDelayMs);
    uint32_t v = 255;
    WriteMem(kResetByteLoc, 4, QStringLiteral("ON8"), v);
    // The restart's own answer may be lost with the ECU going down: it is waited for
    // all the same.
    return AwaitAnswerAfterRestart();
}

bool TVykComPort::TellHeadingsChanged()
{
    if (OtherEcuAttached() && !FWholeTuneWrite) return false;
    uint32_t changed = 255;
    return WriteMem(quillon::accessors::kLocHeadingsChanged, 1, QStringLiteral("ON8"), changed);
}

bool TVykComPort::AwaitAnswerAfterRestart()
{
    if (!FUnitAttached || !FComPortOpen) return false;
    const bool busy = FSendingCommand;
    FSendingCommand = true;
    const TAwaitingScope awaiting(*this, TAwait::Restart, true, OnChipAddress(kResetByteLoc));
    StopWatchDog();
    const int64_t until = LinkClockMs() + FLinkConfig.RestartAnswerMs;
    bool answered = false;
    // Any read will do; the reset byte is one the ECU always has. A read's own ways of
    // asking keep an earlier reply from passing for an answer (SingleRead).
    do {
        uint32_t value = 0;
        answered = SingleRead(1, OnChipAddress(kResetByteLoc), 0, value);
    } while (!answered && FUnitAttached && FComPortOpen && LinkClockMs() < until);
    StartWatchDog();
    FSendingCommand = busy;
    return answered;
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
