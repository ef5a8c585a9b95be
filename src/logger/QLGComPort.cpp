/*
 * Drives a logger over UDP through two sockets: a client socket that sends request packets to the
 * logger's command port and waits for each reply, and a server socket that receives the logger's
 * live-data stream. Every command follows the same order: stop the watchdog, drain one stale
 * reply, send and wait for up to Attempts replies, then restart the watchdog. Stream datagrams are
 * accepted only when the address in their first four bytes is the sender's own; they reset the
 * watchdog counter, fill the gauge array and may pick the logger's address as destination. A
 * stream from a logger off the PC's subnet starts a single broadcast address write per search. Two
 * timers share the connection state: the reconnect timer drives FindQLG, and the watchdog timer
 * ends a connection that has gone quiet.
 */
#include "QLGComPort.h"

#include "ByteCodec.h"
#include "LinkAddress.h"
#include "LinkSupervision.h"
#include "LinkWaits.h"
#include "UdpEndpoint.h"

#include <QDate>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTime>
#include <QTimer>

#include <algorithm>

using quillon::Datagram;
using quillon::UdpEndpoint;

namespace {

// Thrown as ELinkError when the OnOff word maps to no command; the throw comes before anything is
// sent.
const char *const kInvalidQLGCommand = "Invalid Command issued to QLG";
const char *const kInvalidECUCommand = "Invalid Command issued to ECU";
// Memory packets are 9 bytes: a command byte, a big-endian 32-bit address at bytes 1 to 4 and a
// big-endian 32-bit value at bytes 5 to 8.
constexpr int kMemPacket = 9;

using quillon::linkcommon::ReadCommand;
using quillon::linkcommon::WriteCommand;

// Address a single-value write sends: parameter-block and RAM locations get the
// logger's offsets for the on-chip kinds.
uint32_t WriteAddress(uint8_t Command, uint32_t MemLoc)
{
    // Only commands 5 and 7 are moved. For example, 3312 lies in 3072 to 4095 and goes out as
    // 1309936, and 8760 lies in 8192 to 16383 and goes out as 1040952; any other location is sent
    // unchanged.
    if (Command != 5 && Command != 7) return MemLoc;
    if (MemLoc >= 3072 && MemLoc <= 4095) return MemLoc + 1306624;
    if (MemLoc >= 8192 && MemLoc <= 16383) return MemLoc + 1032192;
    return MemLoc;
}

std::array<uint8_t, kMemPacket> MemPacket(uint8_t Command, uint32_t Address, uint32_t Value)
{
    std::array<uint8_t, kMemPacket> p{};
    p[0] = Command;
    quillon::SetU32BE(p, 1, Address);
    quillon::SetU32BE(p, 5, Value);
    return p;
}

// Compares with IPv4-mapped IPv6 addresses read as plain IPv4, so a sender reported in mapped form
// still matches the same host.
bool SameHost(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// The words EndianSwapOnChip turns round, as byte offsets in each image.
std::vector<int> Block1SwapWords(const std::array<uint8_t, TQLGComPort::Block1ImageSize> &image)
{
    std::vector<int> w;
    // Each offset names a two-byte word (o, o+1); the three ranges step by two, so their words
    // never overlap.
    for (int o = 0; o <= 70; o += 2) w.push_back(o);
    for (int o = 174; o <= 194; o += 2) w.push_back(o);
    for (int o = 240; o <= 280; o += 2) w.push_back(o);
    for (int o : {208, 212, 222, 228, 300, 354, 356, 360, 362, 364, 366, 448, 483, 487, 531, 535, 579, 583, 627,
                  631, 868, 870, 926, 936})
        w.push_back(o);
    // These four words are swapped only when the byte 23 before each (480, 528, 576, 624) is
    // neither 9 nor 10. Those bytes lie outside every swapped word, so the list is the same before
    // and after a swap, and a second swap undoes the first.
    for (int o : {503, 551, 599, 647}) {
        const uint8_t kind = image[size_t(o - 23)];
        if (kind != 9 && kind != 10) w.push_back(o);
    }
    return w;
}

std::vector<int> Block2SwapWords()
{
    // Block 2's list is fixed: words 2 to 12, 80 to 174 and 224. Word 224 is the year that
    // GetOnChipBlk2 reads once the image is swapped.
    std::vector<int> w;
    for (int o = 2; o <= 12; o += 2) w.push_back(o);
    for (int o = 80; o <= 174; o += 2) w.push_back(o);
    w.push_back(224);
    return w;
}

} // namespace

TQLGComPort::TQLGComPort(QObject *AOwner)
    : QObject(AOwner), FClient(std::make_unique<UdpEndpoint>()), FServer(std::make_unique<UdpEndpoint>())
{
    // The reconnect timer starts at once; the watchdog timer stays off until a connection or
    // SetAutoConnect turns it on.
    FReconnectTimer = MakeTimer(ReconnectIntervalMs, true, &TQLGComPort::ReconnectTimerTick);
    FWatchDogTimer = MakeTimer(WatchDogIntervalMs, false, &TQLGComPort::WatchDogTimerTick);
    FServer->OnDatagram = [this](const Datagram &d) {
        // A sender that is not IPv4 is passed on as source 0, which StreamDatagramArrived rejects.
        bool ok = false;
        const quint32 src = d.sender.toIPv4Address(&ok);
        StreamDatagramArrived(d.data, ok ? src : 0);
    };
}

TQLGComPort::~TQLGComPort()
{
    // The timers stop before the sockets close, so no tick can run a search or a send during
    // teardown; the stream callback is cleared before the server closes.
    FReconnectTimer->stop();
    FWatchDogTimer->stop();
    SetComPortOpen(false);
    FClient->Close();
    FServer->OnDatagram = nullptr;
    FServer->Close();
}

QTimer *TQLGComPort::MakeTimer(int IntervalMs, bool Enabled, void (TQLGComPort::*Handler)())
{
    // The timers are children of this object, so Qt deletes them together with it.
    auto *t = new QTimer(this);
    t->setInterval(IntervalMs);
    connect(t, &QTimer::timeout, this, Handler);
    if (Enabled) t->start();
    return t;
}

void TQLGComPort::SetTimerEnabled(QTimer *Timer, bool On) { quillon::linkcommon::SetTimerEnabled(Timer, On); }

// ---------------------------------------------------------------- set-up

void TQLGComPort::SetStreamEndpoint(const QString &BindAddress, uint16_t Port)
{
    FStreamBindAddress = BindAddress;
    FStreamPortNumber = Port;
}

uint16_t TQLGComPort::StreamLocalPort() const { return FServer->IsBound() ? FServer->LocalPort() : 0; }

void TQLGComPort::SetAdapterProvider(std::shared_ptr<quillon::AdapterProvider> Provider)
{
    FAdapterProvider = std::move(Provider);
}

void TQLGComPort::SetRandomGenerator(std::function<uint32_t(uint32_t bound)> Generator)
{
    FRandom = std::move(Generator);
}

// ---------------------------------------------------------------- properties

void TQLGComPort::SetAutoConnect(bool Value)
{
    FAutoConnect = Value;
    // Auto-connect and the watchdog go on and off together.
    SetTimerEnabled(FWatchDogTimer, Value);
}

void TQLGComPort::SetIPAddress(const QString &HostIPAddress)
{
    FIPAddress = HostIPAddress;
    // The PC's address is kept both as text and as TIPV4; the gateway text is derived from the
    // parsed value.
    PC_IPAddress = StrToIPv4(HostIPAddress);
    FGateWay = quillon::GateWayText(PC_IPAddress);
}

void TQLGComPort::SetSubNet(const QString &SNM)
{
    FSubNet = SNM;
    SubNetMask = StrToIPv4(SNM);
}

void TQLGComPort::SetDestIPAddress(const QString &QLGIPAddress)
{
    FDestIPAddress = QLGIPAddress;
    QLG_IPAddress = StrToIPv4(QLGIPAddress);
}

void TQLGComPort::SetComPortOpen(bool Value)
{
    // Closing closes only the command socket and stops the reconnect timer; the server stays
    // bound, so stream datagrams keep arriving.
    if (!Value) {
        if (!FComPortOpen) return;
        FReconnectTimer->stop();
        FComPortOpen = false;
        FClient->Close();
        return;
    }
    FServer->SetBroadcastEnabled(true);
    // Each socket is bound only once. When binding fails, a warning is logged and the port still
    // counts as open; sends then return false in SendBuffer, because the client is not bound.
    if (!FServer->IsBound()) {
        // An empty bind address means every IPv4 interface.
        const QHostAddress bind = FStreamBindAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                               : QHostAddress(FStreamBindAddress);
        if (!FServer->Bind(bind, FStreamPortNumber))
            qWarning("logger live-data server: cannot bind %s:%u: %s", qPrintable(bind.toString()),
                     unsigned(FStreamPortNumber), qPrintable(FServer->LastError()));
    }
    if (!FClient->IsBound()) {
        if (!FClient->Bind(FLinkConfig.BindAddress, FLinkConfig.LocalCommandPort))
            qWarning("logger command socket: cannot bind %s:%u: %s", qPrintable(FLinkConfig.BindAddress.toString()),
                     unsigned(FLinkConfig.LocalCommandPort), qPrintable(FClient->LastError()));
        FClient->SetBroadcastEnabled(true);
    }
    // Opening clears NewIPSet and the set of loggers already re-addressed (unless an address write
    // is waiting).
    NewIPSet = false;
    ForgetReaddressed();
    FComPortOpen = true;
}

void TQLGComPort::CreatePort()
{
    // Opens nothing: it only marks the connection as lost and clears the updated and autosearch
    // flags.
    FQLGUpdated = false;
    FAutosearch = false;
    FConnectionLost = true;
}

// ---------------------------------------------------------------- datagrams

bool TQLGComPort::SendBuffer(std::span<const uint8_t> Data, int Len, const QString &DestIPAddress)
{
    // A negative Len or an unbound client sends nothing. Len is cut to the span's size, so Len 20
    // with a 9-byte span sends 9 bytes. The destination must parse as an address and always gets
    // the link's ECU command port.
    if (!FClient->IsBound() || Len < 0) return false;
    const QHostAddress to(DestIPAddress);
    if (to.isNull()) return false;
    const size_t n = std::min<size_t>(size_t(Len), Data.size());
    const QByteArray bytes(reinterpret_cast<const char *>(Data.data()), qsizetype(n));
    return FClient->SendTo(bytes, to, FLinkConfig.EcuCommandPort);
}

bool TQLGComPort::IsOwnEcho(const Datagram &D) const
{
    // Our own broadcast coming back is nobody's answer.
    return D.senderPort == FClient->LocalPort()
        && (SameHost(D.sender, FClient->LocalAddress()) || SameHost(D.sender, QHostAddress(PC_IPAddress.HostOrder())));
}

TQLGComPort::Reply TQLGComPort::ReceiveFrom(std::span<uint8_t> Data, const QString &Peer, bool AnyPeer, int TimeoutMs)
{
    // Reply.Came is false when nothing matching arrived in time.
    Reply r;
    if (!FClient->IsBound()) return r;
    const QHostAddress peer(Peer);
    Datagram d;
    bool got = false;
    {
        const quillon::TLinkWaitScope wait([] { return QStringLiteral("the logger's answer"); });
        got = FClient->ReceiveMatching(d, TimeoutMs, [&](const Datagram &x) {
            // Empty datagrams never match. With AnyPeer, any sender that is not our own echo
            // matches; otherwise only Peer does.
            if (x.data.isEmpty()) return false;
            return AnyPeer ? !IsOwnEcho(x) : SameHost(x.sender, peer);
        });
    }
    if (!got) return r;
    // The buffer is zeroed first and Length holds the datagram's full size. A 5-byte reply into a
    // 9-byte buffer leaves bytes 5 to 8 at zero and gives Length 5, which the callers' length
    // checks then reject.
    std::fill(Data.begin(), Data.end(), uint8_t(0));
    const size_t n = std::min<size_t>(Data.size(), size_t(d.data.size()));
    std::copy_n(reinterpret_cast<const uint8_t *>(d.data.constData()), n, Data.begin());
    r.Came = true;
    r.Length = int(d.data.size());
    return r;
}

bool TQLGComPort::ReceiveBuffer(std::span<uint8_t> Data, int Len, const QString &DestIPAddress, int TimeOut)
{
    (void)TimeOut; // every receive waits the link's own time-out
    // Len 0 or less receives nothing; a Len larger than the span is cut to the span.
    if (Len <= 0) return false;
    return ReceiveFrom(Data.first(std::min<size_t>(size_t(Len), Data.size())), DestIPAddress, false,
                       FLinkConfig.ReceiveTimeoutMs)
        .Came;
}

// Discards one stale reply from the logger: one already queued, or one arriving
// within the drain time-out.
void TQLGComPort::DrainReply(int Len)
{
    // At most one datagram is taken from the logger's address; the sink has at least one byte, so
    // even Len 0 drains one.
    std::vector<uint8_t> sink(size_t(std::max(Len, 1)));
    ReceiveFrom(sink, FDestIPAddress, false, FLinkConfig.DrainTimeoutMs);
}

void TQLGComPort::Pause(int Ms)
{
    if (Ms <= 0) return;
    // The wait is registered with the link-wait scope for as long as it lasts.
    const quillon::TLinkWaitScope wait([] { return QStringLiteral("the logger"); });
    UdpEndpoint::WaitMs(Ms);
}

void TQLGComPort::StampUpdateLabel()
{
    // One-shot: WriteDate is cleared even when there is no label to stamp.
    if (!WriteDate) return;
    WriteDate = false;
    if (UpdateLable)
        UpdateLable->SetCaption(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm")));
}

// ---------------------------------------------------------------- watchdog

void TQLGComPort::StopWatchDog()
{
    FWatchDogTimer->stop();
    // Both watchdog methods zero the counter, so a long command never counts against the
    // connection.
    FWatchDog = 0;
}

void TQLGComPort::StartWatchDog()
{
    FWatchDogTimer->start();
    FWatchDog = 0;
}

// ---------------------------------------------------------------- single values

bool TQLGComPort::WriteMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    // Writes require an attached logger; ReadMem does not, because CheckValidQLG uses it to find
    // one.
    if (!FUnitAttached) return false;
    const uint8_t command = WriteCommand(OnOff);
    if (command == 0) throw ELinkError(kInvalidQLGCommand);
    const uint32_t sent = DataValue;
    const auto request = MemPacket(command, WriteAddress(command, MemLoc), sent);

    bool success = false;
    if (FComPortOpen) {
        FSendingCommand = true;
        StopWatchDog();
        DrainReply(kMemPacket);
        std::array<uint8_t, kMemPacket> reply{};
        // A failed send goes straight on to the next attempt, with no pause.
        for (int attempt = 0; attempt < Attempts && !success; ++attempt) {
            if (!SendBuffer(request, kMemPacket, FDestIPAddress)) continue;
            Pause(FLinkConfig.ReplyDelayMs);
            const Reply r = ReceiveFrom(reply, FDestIPAddress, false, FLinkConfig.ReceiveTimeoutMs);
            // The value field must be there whole before it is compared.
            if (!r.Came || r.Length < kMemPacket) continue;
            // The logger echoes the value back. DataValue takes the echo even when it differs, and
            // success needs it to equal the value sent.
            DataValue = quillon::GetU32BE(reply, 5);
            success = DataValue == sent;
        }
        FSendingCommand = false;
        if (success) {
            StampUpdateLabel();
            if (OnAfterWriteToQLG) OnAfterWriteToQLG(int32_t(sent), true);
            FQLGUpdated = true;
        }
    }
    // The watchdog is restarted even when the port was closed and nothing was sent.
    StartWatchDog();
    return success;
}

bool TQLGComPort::ReadMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue)
{
    (void)Tries;
    // The OnOff word is checked before the open test, so an unknown word throws even when the port
    // is closed.
    const uint8_t command = ReadCommand(OnOff);
    if (command == 0) throw ELinkError(kInvalidQLGCommand);
    if (!FComPortOpen) return false;
    FSendingCommand = true;
    // A read sends the location as it is: no offsets.
    const auto request = MemPacket(command, MemLoc, DataValue);
    StopWatchDog();
    DrainReply(kMemPacket);

    bool success = false;
    std::array<uint8_t, kMemPacket> reply{};
    for (int attempt = 0; attempt < Attempts && !success; ++attempt) {
        if (SendBuffer(request, kMemPacket, FDestIPAddress)) {
            Pause(FLinkConfig.ReplyDelayMs);
            const Reply r = ReceiveFrom(reply, FDestIPAddress, false, FLinkConfig.ReceiveTimeoutMs);
            if (r.Came && r.Length >= kMemPacket) {
                DataValue = quillon::GetU32BE(reply, 5);
                // Success needs the echoed address to equal MemLoc. DataValue is still overwritten
                // by any whole reply, even one with the wrong address.
                success = quillon::GetU32BE(reply, 1) == MemLoc;
            }
        }
        // Every failed attempt is followed by the retry pause, the last one included.
        if (!success) Pause(FLinkConfig.RetryPauseMs);
    }
    FSendingCommand = false;
    // The event fires on failure too, carrying whatever DataValue then holds.
    if (OnAfterReadFromQLG) OnAfterReadFromQLG(int32_t(DataValue), success);
    StartWatchDog();
    return success;
}

// ---------------------------------------------------------------- blocks

bool TQLGComPort::ReadOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    (void)OnOff;
    if (!FComPortOpen) return false;
    FSendingCommand = true;
    std::array<uint8_t, kMemPacket> request{};
    // Command 19 asks for one block: address at bytes 1 to 4, the 16-bit block length at bytes 5
    // and 6, bytes 7 and 8 zero.
    request[0] = 19;
    quillon::SetU32BE(request, 1, MemLoc);
    quillon::SetU16BE(request, 5, BlockSize);
    StopWatchDog();
    DrainReply(BlockPacketSize);

    bool success = false;
    // The request is sent only once; the attempts repeat only the wait for its reply.
    if (SendBuffer(request, kMemPacket, FDestIPAddress)) {
        std::array<uint8_t, BlockPacketSize> reply{};
        for (int r = 0; r < Attempts && !success; ++r) {
            const Reply got = ReceiveFrom(reply, FDestIPAddress, false, FLinkConfig.ReceiveTimeoutMs);
            // Only a whole reply counts: a short one would leave part of the buffer stale.
            if (got.Came && got.Length >= BlockPacketSize) {
                // The block's BlockSize bytes start at BlockHead in the reply; the transfer buffer
                // changes only on success.
                std::copy_n(reply.begin() + BlockHead, BlockSize, QLGTransferBuffer.begin());
                success = true;
            } else {
                Pause(FLinkConfig.OnBlockReadPauseMs);
            }
        }
    }
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

bool TQLGComPort::WriteOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff)
{
    (void)Tries;
    (void)OnOff;
    if (!FComPortOpen) return false;
    FSendingCommand = true;
    std::array<uint8_t, BlockPacketSize> request{};
    // Command 20 carries the same header as a block read, followed by the transfer buffer's
    // contents from BlockHead.
    request[0] = 20;
    quillon::SetU32BE(request, 1, MemLoc);
    quillon::SetU16BE(request, 5, BlockSize);
    std::copy(QLGTransferBuffer.begin(), QLGTransferBuffer.end(), request.begin() + BlockHead);
    StopWatchDog();
    DrainReply(BlockPacketSize + 1);

    bool success = false;
    if (SendBuffer(request, BlockPacketSize, FDestIPAddress)) {
        std::array<uint8_t, BlockPacketSize> reply{};
        for (int r = 0; r < Attempts && !success; ++r) {
            Pause(FLinkConfig.BlockWritePauseMs);
            const Reply got = ReceiveFrom(reply, FDestIPAddress, false, FLinkConfig.ReceiveTimeoutMs);
            // Success needs only a reply whose first byte is 20.
            success = got.Came && got.Length >= 1 && reply[0] == 20;
        }
    }
    if (success) StampUpdateLabel();
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

bool TQLGComPort::WriteQLGAddress(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, const QString &IPAddr)
{
    (void)Tries;
    (void)IPAddr; // the packet always goes to the broadcast target
    uint8_t command = 0;
    // OFF maps to 22 and ON to 20; any other word throws before the port is checked.
    if (OnOff == QLatin1String("OFF")) command = 22;
    else if (OnOff == QLatin1String("ON")) command = 20;
    else throw ELinkError(kInvalidECUCommand);
    if (!FComPortOpen || !FClient->IsBound()) return false;
    FSendingCommand = true;
    std::array<uint8_t, BlockPacketSize> request{};
    request[0] = command;
    quillon::SetU32BE(request, 1, MemLoc);
    // The length field is TQLGIP's size and QLGIP's bytes follow at BlockHead; the rest of the
    // packet stays zero.
    quillon::SetU16BE(request, 5, TQLGIP::Size);
    QLGIP.Write(std::span<uint8_t>(request).subspan(BlockHead, TQLGIP::Size));
    StopWatchDog();
    DrainReply(BlockPacketSize);

    bool success = false;
    const QByteArray bytes(reinterpret_cast<const char *>(request.data()), BlockPacketSize);
    if (FClient->SendTo(bytes, FLinkConfig.BroadcastTarget, FLinkConfig.EcuCommandPort)) {
        std::array<uint8_t, BlockPacketSize> reply{};
        for (int r = 0; r < Attempts && !success; ++r) {
            Pause(FLinkConfig.ReplyDelayMs);
            // The logger is being moved: its answer may come from either address.
            success = ReceiveFrom(reply, QString(), true, FLinkConfig.ReceiveTimeoutMs).Came;
        }
    }
    StartWatchDog();
    FSendingCommand = false;
    return success;
}

// ---------------------------------------------------------------- connection

bool TQLGComPort::GetCurrentIP(int AdapterType)
{
    // Without a provider set through SetAdapterProvider, the Linux provider is created on first
    // use.
    if (!FAdapterProvider) FAdapterProvider = std::make_shared<quillon::LinuxAdapterProvider>();
    QString passedOver;
    if (const auto a = quillon::FindAdapter(FAdapterProvider->Adapters(), AdapterType, passedOver)) {
        SetIPAddress(a->Address);
        SetSubNet(a->Mask);
        return true;
    }
    // No adapter: the PC has no address a logger could be moved next to.
    FIPAddress = passedOver;
    PC_IPAddress = TIPV4{};
    return false;
}

QStringList TQLGComPort::getIPs() const
{
    QStringList out;
    // Lists every non-loopback IPv4 address on the PC.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) out << a.toString();
    return out;
}

bool TQLGComPort::CheckValidQLG(uint16_t Tries)
{
    (void)Tries;
    uint32_t value = 0;
    // The logger counts as attached only when it answers and the device-type location holds
    // LoggerDeviceType.
    const bool answered = ReadMem(DeviceTypeLoc, 2, QStringLiteral("ON8"), value);
    FUnitAttached = answered && value == LoggerDeviceType;
    return FUnitAttached;
}

int TQLGComPort::FindQLG()
{
    // A search starts afresh: a logger that did not take its new address may be given one again.
    ForgetReaddressed();
    // With the port closed, a search only opens it when an Ethernet adapter is found; the logger
    // is looked for on a later call.
    if (!FComPortOpen) {
        if (StatusLabel) StatusLabel->SetCaption(QStringLiteral("Searching"));
        if (GetCurrentIP(quillon::AdapterEthernet)) SetComPortOpen(true);
        return 0;
    }
    // The logger answered as ours: the connection is marked live and the watchdog takes over from
    // here.
    if (CheckValidQLG(2)) {
        if (VersionEdit) VersionEdit->SetCaption(QString());
        FConnectionLost = false;
        FWatchDog = 0;
        if (OnGotConnection) OnGotConnection();
        SetTimerEnabled(FWatchDogTimer, true);
        return 0;
    }
    // No valid logger: the port is reopened against the current adapter, and ResetConnection
    // leaves the reconnect timer running.
    if (GetCurrentIP(quillon::AdapterEthernet)) SetComPortOpen(true);
    ResetConnection();
    return 0;
}

QString TQLGComPort::CheckUnitAttached(uint16_t Tries)
{
    (void)Tries;
    // Stops the reconnect timer and raises OnGotConnection when a logger is attached, yet the text
    // returned is "OFF LINE" in every case.
    if (FClient->IsBound() && FUnitAttached) {
        FReconnectTimer->stop();
        if (OnGotConnection) OnGotConnection();
    }
    return QStringLiteral("OFF LINE");
}

void TQLGComPort::ResetConnection()
{
    FUnitAttached = false;
    // SetAutoConnect(true) turns the watchdog on, so the next line has to turn it off again;
    // because FAutoConnect is now true, the reconnect timer always starts.
    SetAutoConnect(true);
    SetTimerEnabled(FWatchDogTimer, false);
    SetTimerEnabled(FReconnectTimer, FAutoConnect);
    FWatchDog = 0;
}

void TQLGComPort::ReconnectTimerTick()
{
    quillon::linkcommon::ReconnectTick(
        FReconnectTimer, AlreadyHere, [this] { return FAutoConnect; }, [this] { FindQLG(); },
        [this] { return FUnitAttached; }, OnReconnect);
}

void TQLGComPort::WatchDogTimerTick()
{
    if (!quillon::linkcommon::WatchDogLost(FWatchDog)) return;
    // OnLostConnection is raised only when a logger had been attached; the reset happens either
    // way.
    if (OnLostConnection && FUnitAttached) OnLostConnection();
    ResetConnection();
}

// ---------------------------------------------------------------- addresses

TIPV4 TQLGComPort::StrToIPv4(const QString &S) { return quillon::StrToIPv4(S); }

QString TQLGComPort::IPToString(TIPV4 TestIP) { return quillon::IPToString(TestIP); }

int TQLGComPort::GetQLGIndex(TIPV4 TestIP)
{
    // Returns 0 on every path. While a logger is attached, stream datagrams never change the
    // destination or start an address write.
    if (FUnitAttached) return 0;
    if (PC_IPAddress.Value() == 0) return 0; // no adapter address to compare with
    // A sender on the PC's subnet simply becomes the destination; TranslateStream then accepts the
    // same datagram, since its address now equals QLG_IPAddress.
    if (quillon::OnPCSubnet(TestIP, PC_IPAddress, SubNetMask)) {
        SetDestIPAddress(IPToString(TestIP));
        return 0;
    }
    // One address write per logger and search: datagrams queued from its old
    // address, and those arriving while the write waits, start no other.
    if (FReaddressed.contains(TestIP.HostOrder())) return 0;
    // Never the PC's own address; when no other is drawn, the next datagram tries again.
    const std::optional<TIPV4> fresh = quillon::DrawAddressOnSubnet(PC_IPAddress, SubNetMask, FRandom);
    if (!fresh) return 0;
    // The old address is recorded before the write, so datagrams that arrive while it waits are
    // skipped. FReaddressing keeps ForgetReaddressed from clearing the set until the write
    // returns.
    FReaddressed.insert(TestIP.HostOrder());
    FReaddressing = true;
    SetECUIP_BC(IPToString(*fresh), IPToString(SubNetMask), FLinkConfig.BroadcastTarget.toString());
    FReaddressing = false;
    return 0;
}

// Not while an address write waits: a search in the middle of it must not open the
// door to the datagrams still queued from the logger's old address.
void TQLGComPort::ForgetReaddressed()
{
    // Only SetComPortOpen and FindQLG call this, and so start a fresh search.
    if (!FReaddressing) FReaddressed.clear();
}

void TQLGComPort::SetECUIP_BC(const QString &IPString, const QString &SNMString, const QString &IPAddr)
{
    const TIPV4 fresh = StrToIPv4(IPString);
    bool written = false;
    // Nothing is written while a logger is attached. An address with any zero octet is stored in
    // QLGIP but not sent. NewIPSet is set after a write whether or not it succeeded.
    if (!FUnitAttached) {
        QLGIP.IPAddr = fresh;
        QLGIP.SubNet = StrToIPv4(SNMString);
        if (quillon::AllOctetsNonZero(fresh)) {
            ReadError = !WriteQLGAddress(AddressLoc, 2, QStringLiteral("ON"), IPAddr);
            NewIPSet = true;
            written = !ReadError;
        }
    }
    // The event tells whether the address really went out and was answered.
    if (OnAfterWriteToMem) OnAfterWriteToMem(AddressLoc, fresh.Value(), written);
}

void TQLGComPort::SetIPAddr_BC(const QString &IPAddr)
{
    // With a logger attached, nothing is sent and ReadError is cleared; otherwise ReadError
    // reports the broadcast write.
    if (FUnitAttached)
        ReadError = false;
    else
        ReadError = !WriteQLGAddress(AddressLoc, 2, QStringLiteral("ON"), IPAddr);
}

void TQLGComPort::SetQLGIP(const QString &IPString, const QString &SNMString)
{
    // Changes only QLGIP in memory, sends nothing, and reports the write to the event as
    // successful.
    QLGIP.IPAddr = StrToIPv4(IPString);
    QLGIP.SubNet = StrToIPv4(SNMString);
    WriteError = false;
    if (OnAfterWriteToMem) OnAfterWriteToMem(AddressLoc, QLGIP.IPAddr.Value(), true);
}

void TQLGComPort::SetQLGIP_BC(const QString &IPString, const QString &SNMString, const QString &IPAddr)
{
    (void)IPAddr;
    // Identical to SetQLGIP; IPAddr is not used.
    SetQLGIP(IPString, SNMString);
}

// ---------------------------------------------------------------- live data

uint8_t TQLGComPort::GetBit(uint8_t BitNumber, uint8_t Data)
{
    // Bit 0 is the least significant: GetBit(2, 5) gives 1 and GetBit(1, 5) gives 0. Any bit
    // number over 7 gives 0.
    return BitNumber > 7 ? 0 : uint8_t((Data >> BitNumber) & 1);
}

double TQLGComPort::ReadGaugeData(int Index) const
{
    // An index outside the gauge array reads as 0.
    return (Index >= 0 && Index < GaugeChannelCount) ? FGaugesArray[size_t(Index)] : 0.0;
}

void TQLGComPort::StreamDatagramArrived(const TIdBytes &AData, uint32_t SourceIPv4)
{
    if (AData.size() < StreamDatagramMinLength) return;
    TIPV4 claimed;
    // The first four bytes carry the address the datagram claims, first octet first; it is
    // compared with the sender in host order.
    for (int i = 0; i < 4; ++i) claimed.IPAddr[size_t(i)] = uint8_t(AData[i]);
    // A datagram speaks for the address it carries only when it comes from there:
    // anything else neither teaches an address nor feeds the channels.
    if (SourceIPv4 == 0 || claimed.HostOrder() != SourceIPv4) return;
    TranslateStream(AData);
}

void TQLGComPort::TranslateStream(const TIdBytes &AData)
{
    // GetQLGIndex runs before the address test, so a datagram may set the destination that the
    // test then compares with.
    if (AData.size() < 4) return;
    const quillon::CBytes d(reinterpret_cast<const uint8_t *>(AData.constData()), size_t(AData.size()));
    TIPV4 sender;
    for (int i = 0; i < 4; ++i) sender.IPAddr[size_t(i)] = d[size_t(i)];
    GetQLGIndex(sender);
    if (!(sender == QLG_IPAddress) || AData.size() < StreamDatagramMinLength) return;
    // Only datagrams accepted from the current logger reset the watchdog counter.
    FWatchDog = 0;

    // Bytes past the datagram's end read as 0 (the codec's rule).
    auto b = [&](size_t k) { return double(quillon::GetU8(d, k)); };
    auto w = [&](size_t k) { return quillon::GetU16BE(d, k); };
    auto &g = FGaugesArray;
    // Raw byte 123 gives 12.3.
    g[0] = b(7) / 10.0;
    g[6] = b(13);
    g[7] = b(14);
    // Raw byte 32 gives 90.
    g[9] = b(16) * 2.8125;
    // Gauges 10 to 19 come from bytes 17 to 26: raw 63 gives (63 - 23) * 0.25 = 10.0.
    for (size_t k = 0; k <= 9; ++k) g[10 + k] = (b(17 + k) - 23.0) * 0.25;
    // A nonzero byte 142 overrides gauge 10 with (b - 127) * 0.5, so 147 gives 10.0. A datagram
    // too short to reach byte 142 reads it as 0 and keeps the byte-17 value.
    if (quillon::GetU8(d, 142) != 0) g[10] = (b(142) - 127.0) * 0.5;
    for (size_t k = 0; k <= 7; ++k) g[20 + k] = b(27 + k);
    // Gauges 28 to 37 are zeroed by every datagram. Gauges 1 to 5, 8, 39, 41, 51 to 55, 59 to 64
    // and 72 are never set here and keep their values.
    for (size_t k = 28; k <= 37; ++k) g[k] = 0.0;
    // Words are big-endian: bytes 52 and 53 holding 0x0F and 0xA0 give 4000.
    RawRPMValue = w(52);
    g[38] = RawRPMValue;
    IntLoad = w(54);
    TPSLoad = w(56);
    g[40] = TPSLoad / 10.0;
    // Gauges 42 to 50 come from words 60 to 76 scaled by 0.004, so 1250 gives 5.0.
    for (size_t k = 0; k <= 8; ++k) g[42 + k] = w(60 + 2 * k) * 0.004;
    RawAD1 = w(78);
    RawAD2 = w(80);
    RawAD3 = w(82);
    RawAD4 = w(84);
    RawAD5 = w(86);
    ExtLoad = RawAD5;
    // Signed words at 88, 90 and 92 go to gauges 56 to 58, so negative readings stay negative.
    for (size_t k = 0; k <= 2; ++k) g[56 + k] = quillon::GetI16BE(d, 88 + 2 * k);
    const uint8_t bits = quillon::GetU8(d, 15);
    // Bits 0 to 6 of byte 15 become gauges 65 to 71, each 0 or 1.
    for (uint8_t k = 0; k <= 6; ++k) g[65 + k] = GetBit(k, bits);
    // Gauges 73 to 96 are filled only from long datagrams; shorter ones leave them as they were.
    if (AData.size() >= StreamExtendedFrom) {
        for (size_t k = 0; k <= 11; ++k) g[73 + k] = w(106 + 2 * k);
        for (size_t k = 0; k <= 11; ++k) g[85 + k] = b(130 + k);
    }
    // The raw datagram is handed on after the gauges are updated.
    if (OnReadStream) OnReadStream(AData);
}

// ---------------------------------------------------------------- images and block 2

void TQLGComPort::ClearQLGBuffer(bool ClearConfig)
{
    (void)ClearConfig;
    // Only the block 1 image is zeroed; ClearConfig has no effect.
    QLGBlock1Image.fill(0);
}

void TQLGComPort::EndianSwapOnChip(int Blk)
{
    auto swap = [](std::span<uint8_t> image, const std::vector<int> &words) {
        // Swapping each listed pair turns the image between the logger's byte order and ours; any
        // Blk other than 1 or 2 is ignored.
        for (int o : words) std::swap(image[size_t(o)], image[size_t(o) + 1]);
    };
    if (Blk == 1) swap(QLGBlock1Image, Block1SwapWords(QLGBlock1Image));
    else if (Blk == 2) swap(QLGBlock2Image, Block2SwapWords());
}

void TQLGComPort::GetOnChipBlk2()
{
    // With no logger attached, the image stays as it is and the label is not touched.
    if (!FUnitAttached) {
        ReadError = false;
        return;
    }
    for (int k = 0; k < 16; ++k) {
        const bool ok = ReadOnBlock(Block2Address + uint32_t(BlockSize * k), 2, QStringLiteral("ON"));
        // A failed block leaves its part of the image as it was. ReadError reports only the last
        // block, and the swap runs even after failures.
        ReadError = !ok;
        if (ok) std::copy(QLGTransferBuffer.begin(), QLGTransferBuffer.end(), QLGBlock2Image.begin() + BlockSize * k);
    }
    EndianSwapOnChip(2);
    if (!UpdateLable) return;
    const quillon::CBytes img(QLGBlock2Image);
    // After the swap, the date reads as a little-endian year at 224, then month, day, hour and
    // minute at 226 to 229. An invalid date or time shows "Not Recorded".
    const QDate date(quillon::GetU16LE(img, 224), img[226], img[227]);
    const QTime time(img[228], img[229]);
    UpdateLable->SetCaption(date.isValid() && time.isValid()
                                ? QDateTime(date, time).toString(QStringLiteral("dd/MM/yyyy  HH:mm"))
                                : QStringLiteral("Not Recorded"));
}

void TQLGComPort::SetOnChipBlk2()
{
    if (!FUnitAttached) return;
    // The image is swapped into the logger's order for sending and swapped back afterwards, so the
    // copy in memory ends as it began even when a write fails.
    EndianSwapOnChip(2);
    for (int k = 0; k < 16; ++k) {
        std::copy_n(QLGBlock2Image.begin() + BlockSize * k, BlockSize, QLGTransferBuffer.begin());
        ReadError = !WriteOnBlock(Block2Address + uint32_t(BlockSize * k), 2, QStringLiteral("ON"));
        // Stops at the first block that fails, with ReadError set.
        if (ReadError) break;
    }
    EndianSwapOnChip(2);
}

void TQLGComPort::Set2dTemplate(uint8_t C, uint8_t R, uint16_t Value, bool UpdateQLG)
{
    (void)R;
    (void)UpdateQLG;
    // Changes only the template table in memory; a column beyond it is ignored.
    if (C < TemplateTableSize) QLGTemplateTable[C] = Value;
}

void TQLGComPort::Set3dTemplate(uint8_t C, uint8_t R, uint16_t Value, bool UpdateQLG)
{
    (void)R;
    (void)UpdateQLG;
    WriteError = false;
    // Column 3 gives location 3318, written little-endian at image offset 246, because the block 1
    // image starts at location 3072. The image changes even when no logger is attached.
    const uint32_t location = 3312 + 2u * C;
    quillon::SetU16LE(QLGBlock1Image, location - 3072, Value);
    if (FUnitAttached) {
        uint32_t v = Value;
        WriteError = !WriteMem(location, 2, QStringLiteral("ON16"), v);
    }
    if (OnAfterWriteToMem) OnAfterWriteToMem(location, Value, !WriteError);
}

void TQLGComPort::Get3dtemplate(uint8_t C, uint8_t R, uint16_t &DataValue)
{
    (void)R;
    // One byte per column: column 5 gives location 3167 and image offset 95.
    const uint32_t location = 3162 + uint32_t(C);
    uint8_t &cached = QLGBlock1Image[location - 3072];
    // The cached byte answers when no logger is attached or the image was already read. Otherwise
    // the logger is read and the cache takes its value even when the read failed.
    if (!FUnitAttached || AlreadyReadFromQLG) {
        DataValue = cached;
        ReadError = false;
    } else {
        uint32_t v = 0;
        const bool ok = ReadMem(location, 2, QStringLiteral("ON8"), v);
        cached = uint8_t(v);
        DataValue = uint16_t(v);
        ReadError = !ok;
    }
    if (OnAfterReadFromMem) OnAfterReadFromMem(location, DataValue, !ReadError);
}

// ---------------------------------------------------------------- logger control

void TQLGComPort::SetBootLoaderMode()
{
    WriteError = false;
    if (!FUnitAttached) return;
    uint32_t v = 0;
    // Sends the BOOT command word to address 0 with value 0; without a logger attached, nothing is
    // sent and WriteError stays false.
    WriteError = !WriteMem(0, 2, QStringLiteral("BOOT"), v);
}

void TQLGComPort::ForceQLGReset()
{
    uint32_t v = 255;
    // Writes 255 to location 8760. WriteMem sends nothing unless a logger is attached, and the
    // result is not checked.
    WriteMem(8760, 2, QStringLiteral("ON8"), v);
}

void TQLGComPort::GetVersion()
{
    // With a logger attached, only ReadError is cleared; otherwise the device type is read,
    // ReadError records the outcome and the value is dropped.
    if (FUnitAttached) {
        ReadError = false;
        return;
    }
    uint32_t v = 0;
    ReadError = !ReadMem(DeviceTypeLoc, 2, QStringLiteral("ON8"), v);
}

#include "moc_QLGComPort.cpp"
