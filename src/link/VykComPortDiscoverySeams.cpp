// The command-socket and identity-block operations discovery relies on. Each is a
// thin call into that work; the bodies here are the interim ones until it lands.

#include "VykComPort.h"

bool TVykComPort::CommandPortAssigned() const { return true; }
bool TVykComPort::CommandPortActive() const { return false; }
void TVykComPort::OpenCommandPort() {}
void TVykComPort::CloseCommandPort() {}
void TVykComPort::ProbeVersionBlock() {}
void TVykComPort::ProbeCalibrationBlock() {}
QString TVykComPort::ReadUnitVersionText() { return QString(); }
bool TVykComPort::WriteAddressBlock(const QString &IPAddr)
{
    (void)IPAddr;
    return false;
}
void TVykComPort::SetCalBlockAddress(TIPV4 IPAddr, TIPV4 SubNet)
{
    (void)IPAddr;
    (void)SubNet;
}
