// The identity-block operations discovery relies on.

#include "VykComPort.h"

void TVykComPort::ProbeCalibrationBlock() { GetCalMem(); }
QString TVykComPort::ReadUnitVersionText() { return InitUnitVersion(); }
bool TVykComPort::WriteAddressBlock(const QString &IPAddr)
{
    // Returns whatever WriteCalBlock_BC reports, passing the address text through unchanged.
    return WriteCalBlock_BC(AddressWriteLoc, 2, QStringLiteral("ON"), IPAddr);
}
void TVykComPort::SetCalBlockAddress(TIPV4 IPAddr, TIPV4 SubNet)
{
    // Only the in-memory CalBlock changes here; nothing is sent to the ECU.
    CalBlock.IPAddr = IPAddr;
    CalBlock.SubNet = SubNet;
}
