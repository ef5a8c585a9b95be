// The command-socket and identity-block operations discovery relies on, each a thin
// call into that work. Where the identity-block work is not there yet, the body here
// is an interim one, marked as such.

#include "VykComPort.h"

#include "UdpEndpoint.h"

bool TVykComPort::CommandPortAssigned() const { return FComPort != nullptr; }

void TVykComPort::ActivateCommandClient()
{
    if (!FComPort->IsBound() && FComPort->Bind(FLinkConfig.BindAddress, FLinkConfig.LocalCommandPort))
        FComPort->SetBroadcastEnabled(true);
}

void TVykComPort::DeactivateCommandClient()
{
    // The next request binds it again on its local port (SendBuffer does that).
    if (FComPort) FComPort->Close();
}

// Interim until the identity blocks land: GetJOTVersion.
void TVykComPort::ProbeVersionBlock() {}
// Interim until the identity blocks land: GetCalMem.
void TVykComPort::ProbeCalibrationBlock() {}
// Interim until the identity blocks land: InitUnitVersion.
QString TVykComPort::ReadUnitVersionText() { return QString(); }
// Interim until the identity blocks land: WriteCalBlock_BC(4038, 2, "ON", IPAddr).
bool TVykComPort::WriteAddressBlock(const QString &IPAddr)
{
    (void)IPAddr;
    return false;
}
// Interim until the identity blocks land: CalBlock.IPAddr and CalBlock.SubNet.
void TVykComPort::SetCalBlockAddress(TIPV4 IPAddr, TIPV4 SubNet)
{
    (void)IPAddr;
    (void)SubNet;
}
