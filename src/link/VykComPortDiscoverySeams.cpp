// The identity-block operations discovery relies on. Each is a thin call into
// that work; where it has not landed yet, the body here is an interim one, marked
// as such, doing just what a connection and an address write need.

#include "VykComPort.h"

#include "ByteCodec.h"
#include "UdpEndpoint.h"

// Interim until the identity blocks land: GetJOTVersion over ReadJOTVersion(10242).
void TVykComPort::ProbeVersionBlock()
{
    bool ok = false;
    if (FComPortOpen) {
        FSendingCommand = true;
        StopWatchDog();
        std::array<uint8_t, 9> req{};
        req[0] = 19;
        quillon::SetU32BE(req, 1, 10242 + 0xFC000);
        quillon::SetU16BE(req, 5, 64);
        std::array<uint8_t, 71> reply{};
        ReceiveBuffer(reply, 71, FDestIPAddress, 15); // drain a stale reply
        if (SendBuffer(req, 9, FDestIPAddress)) {
            LinkPause(FLinkConfig.VersionDelayMs);
            ok = ReceiveBuffer(reply, 71, FDestIPAddress, 15);
        }
        if (ok) quillon::CopyBytes(VersionBlockImage, 0, reply, 7, VersionBlockImage.size());
        StartWatchDog();
        FSendingCommand = false;
    }
    if (ok) {
        const uint8_t model = VersionBlockImage[0];
        if (model == 81 || model == 161) {
            FUnitAttached = true;
            FECUModel = model;
            FUnitVersion = VersionBlockImage[1];
        } else {
            FUnitAttached = false;
            if (OnGotInvalidECU) OnGotInvalidECU();
        }
    }
    ReadError = false;
    if (ECUIPLabel) ECUIPLabel->SetCaption(QStringLiteral("No ECU"));
}

// Interim until the identity blocks land: GetCalMem.
void TVykComPort::ProbeCalibrationBlock() {}

// Interim until the identity blocks land: InitUnitVersion (the version text only).
QString TVykComPort::ReadUnitVersionText()
{
    QString text;
    for (int i = 0; i < 4; ++i) text += QString::number(VersionBlockImage[size_t(i)]) + QLatin1Char('.');
    if (OnChangeECU) OnChangeECU(FECUModel, uint8_t(FUnitVersion));
    return text;
}

// Interim until the identity blocks land: WriteCalBlock_BC(4038, 2, "ON", IPAddr).
bool TVykComPort::WriteAddressBlock(const QString &IPAddr)
{
    if (!FComPortOpen || !CommandPortActive()) return false;
    const QHostAddress to = IPAddr == QLatin1String("255.255.255.255") ? FLinkConfig.BroadcastTarget
                                                                       : QHostAddress(IPAddr);
    std::array<uint8_t, 71> req{};
    req[0] = 20;
    quillon::SetU32BE(req, 1, AddressWriteLoc + 0x13F000);
    quillon::SetU16BE(req, 5, 8);
    quillon::CopyBytes(req, 7, FCalAddressPart, 0, 8);
    FSendingCommand = true;
    StopWatchDog();
    FComPort->Drain();
    bool ok = false;
    if (FComPort->SendTo(QByteArray(reinterpret_cast<const char *>(req.data()), qsizetype(req.size())), to,
                         FLinkConfig.EcuCommandPort)) {
        LinkPause(FLinkConfig.ReplyDelayMs);
        const QHostAddress self(PC_IPAddress.HostOrder());
        for (int i = 0; i < 10 && !ok; ++i) {
            quillon::Datagram d;
            while (!ok && FComPort->Receive(d, FLinkConfig.ReceiveTimeoutMs)) {
                // Our own broadcast coming back is not the ECU's answer.
                const bool echo = d.senderPort == FComPort->LocalPort() &&
                                  (d.sender.isEqual(self, QHostAddress::TolerantConversion) ||
                                   d.sender.isEqual(FComPort->LocalAddress(), QHostAddress::TolerantConversion));
                ok = !echo && !d.data.isEmpty();
            }
            if (!ok) LinkPause(FLinkConfig.WritePauseMs);
        }
    }
    StartWatchDog();
    FSendingCommand = false;
    return ok;
}

// Interim until the identity blocks land: CalBlock.IPAddr and CalBlock.SubNet.
void TVykComPort::SetCalBlockAddress(TIPV4 IPAddr, TIPV4 SubNet)
{
    quillon::CopyBytes(FCalAddressPart, 0, IPAddr.IPAddr, 0, 4);
    quillon::CopyBytes(FCalAddressPart, 4, SubNet.IPAddr, 0, 4);
}
