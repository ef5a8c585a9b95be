// Discovery and connection supervision: the reconnect and watchdog timers, the
// address properties, the learning and re-addressing of the ECU from its live-data
// datagrams, and the lookup of the PC's own address.

#include "VykComPort.h"

#include "AdapterProvider.h"
#include "LinkAddress.h"
#include "LinkSupervision.h"
#include "UdpEndpoint.h"

#include <QHostAddress>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

const QString kBroadcast = QStringLiteral("255.255.255.255");

using quillon::linkcommon::SetTimerEnabled;

// Sets a flag for a scope and clears it on the way out, exceptions included.
struct ScopedFlag
{
    bool &flag;
    explicit ScopedFlag(bool &f) : flag(f) { flag = true; }
    ~ScopedFlag() { flag = false; }
};

bool AllOctetsNonZero(const TIPV4 &a)
{
    for (uint8_t o : a.IPAddr)
        if (o == 0) return false;
    return true;
}

} // namespace

QTimer *TVykComPort::MakeDiscoveryTimer(int IntervalMs, bool Enabled, void (TVykComPort::*Handler)())
{
    auto *t = new QTimer(this);
    t->setInterval(IntervalMs);
    connect(t, &QTimer::timeout, this, Handler);
    if (Enabled) t->start();
    return t;
}

// ---------------------------------------------------------------- addresses

TIPV4 TVykComPort::StrToIPv4(const QString &S) { return quillon::StrToIPv4(S); }

QString TVykComPort::IPToString(TIPV4 TestIP) { return quillon::IPToString(TestIP); }

void TVykComPort::SetIPAddress(const QString &HostIPAddress)
{
    PC_IPAddress = StrToIPv4(HostIPAddress);
    FIPAddress = HostIPAddress;
    FGateWay = quillon::GateWayText(PC_IPAddress);
}

void TVykComPort::SetSubNet(const QString &SNM)
{
    SubNetMask = StrToIPv4(SNM);
    FSubNet = SNM;
}

void TVykComPort::SetDestIPAddress(const QString &ECUIPAddress)
{
    ECU_IPAddress = StrToIPv4(ECUIPAddress);
    if (FDestIPAddress != ECUIPAddress) ForgetEcuHeld(); // another ECU: nothing of it is known
    FDestIPAddress = ECUIPAddress;
}

void TVykComPort::SetConfiguredECUAddress(const QString &ECUIPAddress)
{
    FConfiguredECU = ECUIPAddress;
    FConfiguredSilent = false;
    if (!ECUIPAddress.isEmpty()) SetDestIPAddress(ECUIPAddress);
}

QString TVykComPort::ConfiguredSilentText(const QString &Address)
{
    return QStringLiteral("No answer from the ECU at %1").arg(Address);
}

QString TVykComPort::GetECUModel() const
{
    return QStringLiteral("JOT") + QString::number(FECUModel);
}

bool TVykComPort::IsValidECU(uint8_t Datavalue)
{
    const bool valid = Datavalue == 81 || Datavalue == 161;
    Invalid_ECU = !valid;
    return valid;
}

bool TVykComPort::IsValidPELLAM(uint8_t Datavalue) const
{
    switch (Datavalue) {
    case 210: case 211: case 220: case 221: case 230: case 231:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- PC adapters

void TVykComPort::SetAdapterProvider(std::shared_ptr<quillon::AdapterProvider> Provider)
{
    FAdapterProvider = std::move(Provider);
}

bool TVykComPort::GetCurrentIP(int AdapterType)
{
    if (!FAdapterProvider) FAdapterProvider = std::make_shared<quillon::LinuxAdapterProvider>();
    QString passedOver;
    if (const auto a = quillon::FindAdapter(FAdapterProvider->Adapters(), AdapterType, passedOver)) {
        SetIPAddress(a->Address);
        SetSubNet(a->Mask);
        return true;
    }
    // No adapter: the text lists the kinds passed over, and the PC has no address,
    // so nothing can be re-addressed against it.
    FIPAddress = passedOver;
    PC_IPAddress = TIPV4{};
    return false;
}

// ---------------------------------------------------------------- properties

void TVykComPort::SetUnitAttached(bool Value)
{
    FECUConnected = Value;
}

void TVykComPort::SetAutoConnect(bool Value)
{
    FAutoConnect = Value;
    SetTimerEnabled(FWatchDogTimer, Value);
}

void TVykComPort::SetStreamEndpoint(const QString &BindAddress, uint16_t Port)
{
    FStreamBindAddress = BindAddress;
    FStreamPortNumber = Port;
}

uint16_t TVykComPort::StreamLocalPort() const
{
    return (FStreamPort && FStreamPort->IsBound()) ? FStreamPort->LocalPort() : 0;
}

void TVykComPort::SetComPortOpen(bool Value)
{
    if (!CommandPortAssigned()) return;
    FComPortOpen = false;
    // A link closed (off line) or opened again holds no ECU session: whatever answers
    // next may be another ECU, or the same one changed meanwhile.
    ForgetEcuHeld();
    if (!Value) return; // the sockets stay as they are and the timers keep their state

    if (!FStreamPort) {
        FStreamPort = new quillon::UdpEndpoint(this);
        FStreamPort->OnDatagram = [this](const quillon::Datagram &d) {
            bool ok = false;
            const quint32 src = d.sender.toIPv4Address(&ok);
            StreamDatagramArrived(d.data, ok ? src : 0);
        };
    }
    FStreamPort->SetBroadcastEnabled(true);
    if (!FStreamPort->IsBound()) {
        const QHostAddress bind = FStreamBindAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                               : QHostAddress(FStreamBindAddress);
        if (!FStreamPort->Bind(bind, FStreamPortNumber))
            qWarning("live-data server: cannot bind %s:%u: %s", qPrintable(bind.toString()),
                     unsigned(FStreamPortNumber), qPrintable(FStreamPort->LastError()));
    }
    OpenCommandPort();
    NewIPSet = false;
    SetUnitAttached(false);
    FComPortOpen = true;
}

// ---------------------------------------------------------------- state machine

// "No ECU" in white on red: the tuner sees at a glance that nothing answers.
void TVykComPort::ShowNoECU()
{
    if (!ECUIPLabel) return;
    ECUIPLabel->SetCaption(QStringLiteral("No ECU"));
    ECUIPLabel->SetColours(0xFFFFFF, 0xFF0000);
}

void TVykComPort::ResetConnection()
{
    FUnitAttached = false;
    // The ECU session ends: an ECU lost and found again, or one taken off line and back,
    // may hold anything by then (another ECU at the same address, the same one changed
    // by another tool, restarted or updated): every location is unknown until read.
    ForgetEcuHeld();

    // Starting over: the next ECU heard streaming may become the destination.
    FHeldUntil = {};
    SetAutoConnect(true);
    SetTimerEnabled(FWatchDogTimer, false);
    SetTimerEnabled(FReconnectTimer, FAutoConnect);
    CloseCommandPort();
    FWatchDog = 0;
}

QString TVykComPort::GetUnitVersion(uint16_t Tries)
{
    (void)Tries;
    if (!CommandPortAssigned() || !FUnitAttached) return QString();
    return ReadUnitVersionText();
}

bool TVykComPort::CheckValidECU(uint16_t Tries)
{
    (void)Tries;
    if (!CommandPortAssigned()) return false;
    GetJOTVersion();
    ProbeCalibrationBlock();
    if (!FUnitAttached) return false;
    const bool valid = IsValidECU(uint8_t(FECUModel & 0xFF));
    if (valid && OnChangeECU) OnChangeECU(FECUModel, uint8_t(FUnitVersion));
    return valid;
}

int TVykComPort::FindECU()
{
    // Opens the link on the adapter of the connection method, when it has an address.
    auto openOnAdapter = [this] {
        // While the named ECU is silent the status says so, not only that the link searches.
        auto searching = [this](const QString &Text) {
            if (StatusLabel) StatusLabel->SetCaption(FConfiguredSilent ? ConfiguredSilentText(FConfiguredECU) : Text);
        };
        if (FConnectionMethod == 0) {
            if (GetCurrentIP(quillon::AdapterEthernet)) {
                searching(QStringLiteral("Searching on cable"));
                SetComPortOpen(true);
            }
        } else if (FConnectionMethod == 1) {
            if (GetCurrentIP(quillon::AdapterWifi)) {
                searching(QStringLiteral("Searching on WIFI"));
                SetComPortOpen(true);
            } else if (GetCurrentIP(quillon::AdapterEthernet)) {
                searching(QStringLiteral("Searching on cable"));
                SetComPortOpen(true);
            }
        }
    };

    if (!FComPortOpen) {
        openOnAdapter();
        return 0;
    }
    const bool valid = CheckValidECU(2);
    if (FUnitAttached && FComPortOpen && valid) {
        FConfiguredSilent = false;
        const QString version = GetUnitVersion(2);
        if (VersionEdit) VersionEdit->SetCaption(version);
        FConnectionLost = false;
        FWatchDog = 0;
        WriteDate = true;
        if (OnGotConnection) OnGotConnection();
        // The handler may have taken the link off line (the tuner kept another ECU
        // from the tune): then nothing watches for it.
        if (FComPortOpen) SetTimerEnabled(FWatchDogTimer, true);
        return 0;
    }
    FConfiguredSilent = !FConfiguredECU.isEmpty();
    openOnAdapter();
    ShowNoECU();
    SetUnitAttached(false);
    SetComPortOpen(false);
    ResetConnection();
    return 0;
}

void TVykComPort::ReconnectTimerTick()
{
    if (FReaddressing && !AlreadyHere) {
        // An address write is waiting for its answer on the command socket: a probe
        // now would take that answer or close the socket under it. Try next time.
        FReconnectTimer->stop();
        quillon::linkcommon::SetTimerEnabled(FReconnectTimer, FAutoConnect);
        return;
    }
    quillon::linkcommon::ReconnectTick(
        FReconnectTimer, AlreadyHere, [this] { return FAutoConnect; }, [this] { FindECU(); },
        [this] { return FUnitAttached; }, OnReconnect);
}

void TVykComPort::WatchDogTimerTick()
{
    if (!quillon::linkcommon::WatchDogLost(FWatchDog)) return;
    if (OnLostConnection && FUnitAttached) OnLostConnection();
    ResetConnection();
}

// ---------------------------------------------------------------- live datagrams

void TVykComPort::StreamDatagramArrived(const TIdBytes &AData, uint32_t SourceIPv4)
{
    if (AData.size() < StreamDatagramMinLength) return;
    TIPV4 claimed;
    for (int i = 0; i < 4; ++i) claimed.IPAddr[size_t(i)] = uint8_t(AData[3 + i]);
    // A datagram speaks for the address it claims only when it comes from there
    // (from any port): anything else (a spoofed claim, our own broadcast echo, a
    // stray sender) neither teaches an address nor feeds the channels.
    if (SourceIPv4 == 0 || claimed.HostOrder() != SourceIPv4) return;
    // The ECU being given a new address is moving: what it sent from the old one
    // while the write waits says nothing new.
    if (FReaddressing && claimed == FReaddressFrom) return;
    GetECUIndex(claimed);
    if (!(claimed == ECU_IPAddress)) return;
    FWatchDog = 0;
    const auto now = StreamNow();
    const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / StreamDecodeRate;
    if (!FStreamDecodedAt || now - *FStreamDecodedAt >= interval || now < *FStreamDecodedAt) {
        // A new interval: this datagram is the newest there is.
        FStreamHeld.clear();
        if (FStreamFlush) FStreamFlush->stop();
        FStreamDecodedAt = now;
        DecodeStreamDatagram(AData);
        return;
    }
    // Within the interval of the last decode: the newest waits for the interval's end.
    FStreamHeld = AData;
    if (!FStreamFlush) {
        FStreamFlush = new QTimer(this);
        FStreamFlush->setSingleShot(true);
        FStreamFlush->setTimerType(Qt::PreciseTimer);
        connect(FStreamFlush, &QTimer::timeout, this, &TVykComPort::StreamIntervalEnded);
    }
    if (!FStreamFlush->isActive()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*FStreamDecodedAt + interval - now);
        FStreamFlush->start(int(std::clamp<int64_t>(left.count(), 1, 1000 / StreamDecodeRate)));
    }
}

void TVykComPort::StreamIntervalEnded()
{
    if (FStreamHeld.isEmpty()) return;
    const TIdBytes held = std::move(FStreamHeld);
    FStreamHeld.clear();
    FStreamDecodedAt = StreamNow();
    DecodeStreamDatagram(held);
}

void TVykComPort::DecodeStreamDatagram(const TIdBytes &AData)
{
    // While a log is replayed the decoder declines and no consumer hears of it.
    if (!TranslateStream(AData)) return;
    if (OnReadStream) OnReadStream(AData);
}

void TVykComPort::SetRandomGenerator(std::function<uint32_t(uint32_t bound)> Generator)
{
    FRandom = std::move(Generator);
}

void TVykComPort::SetStreamClock(TStreamClock Clock)
{
    FStreamClock = std::move(Clock);
}

std::chrono::steady_clock::time_point TVykComPort::StreamNow() const
{
    return FStreamClock ? FStreamClock() : std::chrono::steady_clock::now();
}

void TVykComPort::FollowStreamingECU(TIPV4 Sender)
{
    const auto now = StreamNow();
    // An ECU counts as streaming until the watchdog would have declared it lost.
    const auto hold = std::chrono::milliseconds(qint64(FWatchDogTimer->interval()) * 4);
    if (!(Sender == ECU_IPAddress)) {
        // Several ECUs stream at once: the one the link is already talking to stays
        // while it streams, so the probe and the identity reads that follow all go
        // to it; and a transaction under way is never pointed elsewhere halfway.
        if (FSendingCommand) return;
        if (FHeldECU == ECU_IPAddress && now < FHeldUntil) return;
        SetDestIPAddress(IPToString(Sender));
    }
    FHeldECU = Sender;
    FHeldUntil = now + hold;
}

int TVykComPort::GetECUIndex(TIPV4 TestIP)
{
    if (FUnitAttached) return 0;
    // A named ECU is the only one: others streaming are neither followed nor re-addressed.
    if (!FConfiguredECU.isEmpty()) return 0;
    if (PC_IPAddress.Value() == 0) return 0; // no adapter address to compare with
    if (quillon::OnPCSubnet(TestIP, PC_IPAddress, SubNetMask)) {
        FollowStreamingECU(TestIP);
        return 0;
    }
    // Off the PC's subnet: give the ECU an address next to the PC's. One write at a
    // time, and none to an ECU written a moment ago: live datagrams queue up while
    // a write waits for its answer, and each would otherwise start a write of its
    // own, long after the ECU took its new address.
    if (FReaddressing || ReaddressHeldOff(TestIP)) return 0;
    // Never the PC's own address.
    const std::optional<TIPV4> drawn =
        quillon::DrawAddressOnSubnet(PC_IPAddress, SubNetMask, FRandom, MaxAddressDraws);
    if (!drawn) return 0;
    const TIPV4 fresh = *drawn;

    FReaddressFrom = TestIP;
    ScopedFlag writing(FReaddressing);
    // Only a write that goes out holds the ECU off: an address with a zero octet is
    // not sent, and nothing is sent while the command client is closed.
    const bool sends = AllOctetsNonZero(fresh) && CommandPortActive();
    SetECUIP_BC(IPToString(fresh), IPToString(SubNetMask), kBroadcast);
    if (sends) {
        FReaddressHeld[TestIP.Value()] =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(FLinkConfig.ReaddressHoldOffMs);
        // What queued up during the write was sent before the ECU moved.
        if (FStreamPort) FStreamPort->Drain();
    }
    return 0;
}

bool TVykComPort::ReaddressHeldOff(TIPV4 Claimed)
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(FReaddressHeld, [&](const auto &entry) { return entry.second <= now; });
    return FReaddressHeld.count(Claimed.Value()) != 0;
}

// ---------------------------------------------------------------- address writes

void TVykComPort::SetECUIP_BC(const QString &IPString, const QString &SNMString, const QString &IPAddr)
{
    const TIPV4 fresh = StrToIPv4(IPString);
    bool written = false;
    if (!FUnitAttached) {
        SetCalBlockAddress(fresh, StrToIPv4(SNMString));
        WriteError = false;
        if (quillon::AllOctetsNonZero(fresh)) {
            SetIPAddr_BC(IPAddr);
            NewIPSet = true;
            written = !ReadError;
        }
    }
    // The event tells whether the address really went out and was answered.
    if (OnAfterWriteToMem) OnAfterWriteToMem(AddressWriteLoc, fresh.Value(), written);
}

void TVykComPort::SetIPAddr_BC(const QString &IPAddr)
{
    if (FUnitAttached)
        ReadError = false;
    else
        ReadError = !WriteAddressBlock(IPAddr);
}

void TVykComPort::SetECUIP(const QString &IPString, const QString &SNMString)
{
    const TIPV4 fresh = StrToIPv4(IPString);
    SetCalBlockAddress(fresh, StrToIPv4(SNMString));
    WriteError = false;
    // To the named ECU alone when there is one: everyone hears a broadcast.
    if (FConfiguredECU.isEmpty()) SetECUIPAddr(kBroadcast);
    else ReadError = !WriteAddressBlock(FConfiguredECU);
    if (OnAfterWriteToMem) OnAfterWriteToMem(AddressWriteLoc, fresh.Value(), !ReadError);
}

void TVykComPort::SetECUIPAddr(const QString &IPAddr)
{
    (void)IPAddr; // the request always goes to the broadcast target
    ReadError = !WriteAddressBlock(kBroadcast);
}
