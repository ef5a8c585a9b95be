// The identity-block operations discovery relies on. Each is a thin call into
// that work; the bodies here are the interim ones until it lands.

#include "VykComPort.h"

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
