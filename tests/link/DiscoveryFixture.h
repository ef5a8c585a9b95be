#pragma once
// A link whose ECU side (version block, calibration block, identity read, address
// write, command socket) is scripted, so the supervision state machine can be driven
// tick by tick.

#include "AdapterProvider.h"
#include "VykComPort.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class RecordingLabel : public TCaptionTarget
{
public:
    void SetCaption(const QString &text) override
    {
        text_ = text;
        history.push_back(text);
    }
    QString Caption() const override { return text_; }
    void SetColours(uint32_t Font, uint32_t Background) override
    {
        font = Font;
        background = Background;
    }
    QStringList history;
    uint32_t font = 0, background = 0;

private:
    QString text_;
};

class ScriptedLink : public TVykComPort
{
public:
    // The model in the ECU's version block: 0 means no answer.
    uint8_t ecuModel = 0;
    uint8_t ecuVersion = 20;
    int probes = 0;
    int commandOpens = 0;
    int commandCloses = 0;
    bool commandActive = false;
    std::function<void()> duringProbe;

    ScriptedLink()
    {
        // Never the real stream port: each test gets a free one on loopback.
        SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
        UseAdapters({});
    }

    bool addressWriteAnswered = true;
    QStringList addressWriteTargets;
    std::function<void()> duringAddressWrite; // datagrams arriving while the write waits
    TIPV4 calIPAddr{}, calSubNet{};

    using TVykComPort::StreamDatagramArrived;
    bool Attached() const { return FUnitAttached; }
    void ForceAttached(bool on) { FUnitAttached = on; }
    void SetModel(uint16_t m) { FECUModel = m; }
    QString GateWay() const { return FGateWay; }
    void SetWatchDogCount(int n) { FWatchDog = n; }

    void UseAdapters(std::vector<quillon::AdapterInfo> list)
    {
        SetAdapterProvider(std::make_shared<quillon::FakeAdapterProvider>(std::move(list)));
    }

protected:
    bool CommandPortActive() const override { return commandActive; }
    void OpenCommandPort() override
    {
        ++commandOpens;
        commandActive = true;
    }
    void CloseCommandPort() override
    {
        ++commandCloses;
        commandActive = false;
    }
    // The version block as the scripted ECU answers it; the probe around it is the link's own.
    bool ReadJOTVersion(uint32_t, uint32_t, const QString &) override
    {
        ++probes;
        // A transaction under way, as the link's own block read marks it.
        FSendingCommand = true;
        if (duringProbe) duringProbe();
        FSendingCommand = false;
        if (ecuModel == 0) return false;
        VersionBlockImage[0] = ecuModel;
        VersionBlockImage[1] = ecuVersion;
        return true;
    }
    void ProbeCalibrationBlock() override {}
    QString ReadUnitVersionText() override
    {
        if (OnChangeECU) OnChangeECU(FECUModel, uint8_t(FUnitVersion));
        return QStringLiteral("%1.%2.3.7.").arg(FECUModel).arg(FUnitVersion);
    }
    bool WriteAddressBlock(const QString &IPAddr) override
    {
        addressWriteTargets << IPAddr;
        if (duringAddressWrite) duringAddressWrite();
        return addressWriteAnswered;
    }
    void SetCalBlockAddress(TIPV4 IPAddr, TIPV4 SubNet) override
    {
        calIPAddr = IPAddr;
        calSubNet = SubNet;
    }
};

// A live-data datagram of the shortest live length claiming `claimed` in bytes 3 to 6.
inline TIdBytes LiveDatagram(const QString &claimed, int length = TVykComPort::StreamDatagramMinLength)
{
    TIdBytes d(length, '\0');
    const TIPV4 a = TVykComPort::StrToIPv4(claimed);
    for (int i = 0; i < 4; ++i) d[3 + i] = char(a.IPAddr[size_t(i)]);
    return d;
}

inline uint32_t HostOrder(const QString &dotted) { return TVykComPort::StrToIPv4(dotted).HostOrder(); }
