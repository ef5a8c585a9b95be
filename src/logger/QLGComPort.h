#pragma once
// TQLGComPort: the link to the data logger over UDP. It sends single-value reads
// and writes of logger memory, moves 64-byte blocks, gives a logger that is not on
// the PC's subnet a new address, decodes the logger's live-data stream into 100
// channels, looks for the logger on a reconnect timer and declares the link lost
// through a watchdog timer.
//
// It shares with the ECU link the UDP endpoint and its anti-freeze waits, the
// endpoint and timing settings (QLGLinkConfig extends the ECU link's LinkConfig;
// EcuCommandPort there is the logger's command port here), the address helpers
// and the adapter lookup. Like the ECU link it never changes the PC's own address.
//
// Replies count only when they come from the logger's address (any source port)
// and are long enough for what is read from them; a live datagram counts only
// when its UDP source is the address it carries in bytes 0 to 3.

#include "AdapterProvider.h"
#include "EcuRecords.h"
#include "LinkConfig.h"
#include "LinkTypes.h"
#include "LoggerRecords.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QTimer;

namespace quillon {
class UdpEndpoint;
struct Datagram;
}

// The logger link's endpoints and waits: the ECU link's set and the pause between
// the receives of a block write.
struct QLGLinkConfig : quillon::LinkConfig
{
    int BlockWritePauseMs = 10;

    QLGLinkConfig Scaled(int divisor) const
    {
        QLGLinkConfig c = *this;
        static_cast<quillon::LinkConfig &>(c) = quillon::LinkConfig::Scaled(divisor);
        c.BlockWritePauseMs = BlockWritePauseMs / divisor > 0 ? BlockWritePauseMs / divisor : 1;
        return c;
    }

    QLGLinkConfig WithoutPauses() const
    {
        QLGLinkConfig c = *this;
        static_cast<quillon::LinkConfig &>(c) = quillon::LinkConfig::WithoutPauses();
        c.BlockWritePauseMs = 0;
        return c;
    }
};

using TAfterReadFromQLG = std::function<void(int32_t ReadValue, bool SuccessfullRead)>;
using TAfterWriteToQLG = std::function<void(int32_t WriteValue, bool SuccessfullWrite)>;

class TQLGComPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int GaugeChannelCount = 100;
    static constexpr int ReconnectIntervalMs = 3000;
    static constexpr int WatchDogIntervalMs = 750;
    static constexpr int Attempts = 10;
    static constexpr uint32_t DeviceTypeLoc = 1306651;
    static constexpr uint8_t LoggerDeviceType = 200;
    static constexpr uint32_t AddressLoc = 1306668;
    static constexpr uint32_t Block2Address = 1308672;
    static constexpr int BlockSize = 64;
    static constexpr int BlockPacketSize = 71;
    static constexpr int BlockHead = 7;
    static constexpr int Block1ImageSize = 1024;
    static constexpr int Block2ImageSize = 1078;
    static constexpr int TemplateTableSize = 21;
    // Shortest datagram that is live data: the fixed part up to byte 93. Bytes past
    // a shorter datagram's end (the extended part, byte 142) read as 0.
    static constexpr int StreamDatagramMinLength = 94;
    static constexpr int StreamExtendedFrom = 106;

    explicit TQLGComPort(QObject *AOwner = nullptr);
    ~TQLGComPort() override;

    // ----- events (assigned by the owner) -----
    TAfterReadFromQLG OnAfterReadFromQLG;
    TAfterWriteToQLG OnAfterWriteToQLG;
    TAfterReadFromMem OnAfterReadFromMem;
    TAfterWriteToMem OnAfterWriteToMem;
    TGotConnection OnGotConnection;
    TLostConnection OnLostConnection;
    TReconnect OnReconnect;
    TOnReadStream OnReadStream;
    // Declared; nothing raises them.
    std::function<void(uint16_t QLGType, TECUFeatures Features)> OnChangeFeatures, OnChangeQLG;
    TNoConnection OnNoConnection;
    TOnProgress OnProgress;
    TAfterReadOnChipBlock AfterReadOnChipBlock, AfterWriteOnChipBlock;

    // ----- labels and edits (assigned by the owner; optional) -----
    TCaptionTarget *StatusLabel = nullptr;
    TCaptionTarget *QLGIPLabel = nullptr;
    TCaptionTarget *UpdateLable = nullptr;
    TCaptionTarget *FeatureEdit = nullptr;
    TCaptionTarget *VersionEdit = nullptr;

    // ----- endpoints, waits and the PC's adapters (injectable) -----
    // The command socket's bind address and port, the logger's command port, the
    // broadcast target and the waits. Endpoints take effect at the next open.
    const QLGLinkConfig &LinkConfig() const { return FLinkConfig; }
    void SetLinkConfig(const QLGLinkConfig &Config) { FLinkConfig = Config; }
    // The live-data server's bind address and port (defaults: all interfaces, 65279;
    // port 0 picks a free one). Takes effect at the next open.
    void SetStreamEndpoint(const QString &BindAddress, uint16_t Port);
    uint16_t StreamLocalPort() const;
    void SetAdapterProvider(std::shared_ptr<quillon::AdapterProvider> Provider);
    // Returns a number from 0 to bound - 1; the default draws from the system's generator.
    void SetRandomGenerator(std::function<uint32_t(uint32_t bound)> Generator);
    quillon::UdpEndpoint *ApdComPort() const { return FClient.get(); }
    quillon::UdpEndpoint *DataStream() const { return FServer.get(); }

    // ----- properties -----
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool Value);
    bool Autosearch() const { return FAutosearch; }
    void SetAutosearch(bool Value) { FAutosearch = Value; }
    QString IPAddress() const { return FIPAddress; }
    void SetIPAddress(const QString &HostIPAddress);
    QString SubNet() const { return FSubNet; }
    void SetSubNet(const QString &SNM);
    QString DestIPAddress() const { return FDestIPAddress; }
    void SetDestIPAddress(const QString &QLGIPAddress);
    int32_t IPPort() const { return FIPPort; }
    void SetIPPort(int32_t Value) { FIPPort = Value; }
    QString IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &Value) { FIniFileName = Value; }
    uint16_t QLGVersion() const { return FQLGVersion; }
    void SetQLGVersion(uint16_t Value) { FQLGVersion = Value; }
    uint16_t QLGRelease() const { return FQLGRelease; }
    void SetQLGRelease(uint16_t Value) { FQLGRelease = Value; }
    bool QLGUpdated() const { return FQLGUpdated; }
    void SetQLGUpdated(bool Value) { FQLGUpdated = Value; }
    bool ComPortOpen() const { return FComPortOpen; }
    void SetComPortOpen(bool Value);
    // True while a logger answers as valid; only the validity check sets it.
    bool UnitAttached() const { return FUnitAttached; }
    // Stored apart from the attachment state; nothing reads it back.
    void SetUnitAttached(bool Value) { FUnitAttachedProperty = Value; }
    // True while a transaction is under way.
    bool Bussy() const { return FSendingCommand; }
    QString GateWay() const { return FGateWay; }

    // ----- connection -----
    int FindQLG();
    bool CheckValidQLG(uint16_t Tries);
    QString CheckUnitAttached(uint16_t Tries);
    void ResetConnection();
    void StopWatchDog();
    void StartWatchDog();
    void CreatePort();
    TOperationMode getoperationMode() const { return FOperationMode; }

    // ----- transactions (true on success; Tries is not used) -----
    // An access kind outside the accepted texts raises ELinkError.
    bool WriteMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue);
    bool ReadMem(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, uint32_t &DataValue);
    // 64 bytes at MemLoc into QLGTransferBuffer / from it (OnOff is not used).
    bool ReadOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff);
    bool WriteOnBlock(uint32_t MemLoc, uint32_t Tries, const QString &OnOff);
    // Broadcasts QLGIP (address and mask) to MemLoc; kind "ON" or "OFF" (IPAddr is
    // not used: the packet goes to the broadcast target).
    bool WriteQLGAddress(uint32_t MemLoc, uint32_t Tries, const QString &OnOff, const QString &IPAddr);
    // Sends Len bytes of Data (at most its size) to DestIPAddress at the logger's command port.
    bool SendBuffer(std::span<const uint8_t> Data, int Len, const QString &DestIPAddress);
    // Waits at most the receive time-out (TimeOut is not used) for one datagram from
    // DestIPAddress (any source port); others are dropped and the wait goes on. The
    // datagram is cut or zero-padded to Len bytes.
    bool ReceiveBuffer(std::span<uint8_t> Data, int Len, const QString &DestIPAddress, int TimeOut);

    // ----- images and block 2 -----
    void ClearQLGBuffer(bool ClearConfig);
    void GetOnChipBlk2();
    void SetOnChipBlk2();
    void EndianSwapOnChip(int Blk);
    void Set2dTemplate(uint8_t C, uint8_t R, uint16_t Value, bool UpdateQLG);
    void Set3dTemplate(uint8_t C, uint8_t R, uint16_t Value, bool UpdateQLG);
    void Get3dtemplate(uint8_t C, uint8_t R, uint16_t &DataValue);

    // ----- logger control -----
    void SetBootLoaderMode();
    void ForceQLGReset();
    void GetVersion();
    QString GetSerial() const { return QString(); }
    bool SetQLGMAC(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) { return false; }
    void RemoveIPAddress() {}
    void SetQLGIPAddr(const QString &) {}

    // ----- addresses -----
    static TIPV4 StrToIPv4(const QString &S);
    static QString IPToString(TIPV4 TestIP);
    bool GetCurrentIP(int AdapterType);
    // The PC's own IPv4 addresses (loopback left out), dotted.
    QStringList getIPs() const;
    int GetQLGIndex(TIPV4 TestIP);
    void SetECUIP_BC(const QString &IPString, const QString &SNMString, const QString &IPAddr);
    void SetIPAddr_BC(const QString &IPAddr);
    void SetQLGIP(const QString &IPString, const QString &SNMString);
    void SetQLGIP_BC(const QString &IPString, const QString &SNMString, const QString &IPAddr);

    // ----- live data -----
    // Decodes one datagram from the logger into the channels and raises OnReadStream.
    void TranslateStream(const TIdBytes &AData);
    static uint8_t GetBit(uint8_t BitNumber, uint8_t Data);
    // Channel Index (0 to 99) of the last decoded datagram; 0 for any other index.
    double ReadGaugeData(int Index) const;

    // ----- timers (handlers public so they can be driven directly) -----
    void ReconnectTimerTick();
    void WatchDogTimerTick();
    QTimer *ReconnectTimer() const { return FReconnectTimer; }
    QTimer *WatchDogTimer() const { return FWatchDogTimer; }
    int WatchDogCount() const { return FWatchDog; }

    // ----- fields -----
    bool NewIPSet = false;
    bool WriteError = false;
    bool ReadError = false;
    bool AlreadyReadFromQLG = false;
    bool AlreadyHere = false;
    bool WriteDate = false;
    TIPV4 QLG_IPAddress{};
    TIPV4 PC_IPAddress{};
    TIPV4 SubNetMask{};
    std::array<double, GaugeChannelCount> FGaugesArray{};
    uint16_t RawRPMValue = 0, TPSLoad = 0, IntLoad = 0, ExtLoad = 0;
    uint16_t RawAD1 = 0, RawAD2 = 0, RawAD3 = 0, RawAD4 = 0, RawAD5 = 0;
    TQLGIP QLGIP{};

    // ----- memory images -----
    std::array<uint8_t, Block1ImageSize> QLGBlock1Image{};     // locations 3072 to 4095
    std::array<uint16_t, TemplateTableSize> QLGTemplateTable{};
    std::array<uint8_t, BlockSize> QLGTransferBuffer{};
    std::array<uint8_t, Block2ImageSize> QLGBlock2Image{};     // first 1,024 bytes: 1308672 onward

protected:
    // One live datagram from the stream server; SourceIPv4 is its UDP source
    // (first octet most significant), 0 when it is not IPv4.
    void StreamDatagramArrived(const TIdBytes &AData, uint32_t SourceIPv4);

    bool FSendingCommand = false;
    bool FUnitAttached = false;
    int FWatchDog = 0;

private:
    struct Reply
    {
        bool Came = false;
        int Length = 0;
    };
    // One receive: a datagram from Peer (any port), or with AnyPeer from anyone but
    // this link itself. Data is zero-filled, then takes at most its size.
    Reply ReceiveFrom(std::span<uint8_t> Data, const QString &Peer, bool AnyPeer, int TimeoutMs);
    void DrainReply(int Len);
    void Pause(int Ms);
    void StampUpdateLabel();
    void SetTimerEnabled(QTimer *Timer, bool On);
    QTimer *MakeTimer(int IntervalMs, bool Enabled, void (TQLGComPort::*Handler)());
    bool IsOwnEcho(const quillon::Datagram &D) const;

    QLGLinkConfig FLinkConfig;
    std::unique_ptr<quillon::UdpEndpoint> FClient;
    std::unique_ptr<quillon::UdpEndpoint> FServer;
    QString FStreamBindAddress;
    uint16_t FStreamPortNumber = 65279;
    std::shared_ptr<quillon::AdapterProvider> FAdapterProvider;
    std::function<uint32_t(uint32_t)> FRandom;

    bool FUnitAttachedProperty = false;
    bool FQLGUpdated = false;
    bool FComPortOpen = false;
    bool FAutoConnect = false;
    bool FAutosearch = false;
    bool FConnectionLost = false;
    TOperationMode FOperationMode = omCorvane;
    QString FIPAddress;
    QString FSubNet = QStringLiteral("255.255.0.0");
    QString FDestIPAddress;
    QString FGateWay;
    int32_t FIPPort = 65278;
    QString FIniFileName;
    uint16_t FQLGVersion = 0, FQLGRelease = 0;
    // Loggers given a new address since the last search: datagrams still queued
    // from their old address do not start another address write.
    QSet<uint32_t> FReaddressed;
    bool FReaddressing = false; // an address write of GetQLGIndex is under way
    void ForgetReaddressed();

    QTimer *FReconnectTimer = nullptr;
    QTimer *FWatchDogTimer = nullptr;
};
