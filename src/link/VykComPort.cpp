#include "VykComPort.h"

#include <QTimer>

#include <random>

#include "PendingChanges.h"
#include "RequestRecord.h"
#include "UdpEndpoint.h"

// The two timers are made with the supervision members (3000 ms reconnect, left
// enabled; 750 ms watchdog, disabled).
TVykComPort::TVykComPort(QObject *AOwner) : QObject(AOwner)
{
    FEcuAccess = MakeEcuAccess();
    FPendingChanges = std::make_unique<TPendingChanges>(*FEcuAccess);
    // Channel pickers offer the newest model's channels until an ECU says otherwise.
    StoreUnitType(180);
    FECUPassword.clear();
    FGaugesActive = true;
    FAutoConnect = false;
    FAutoSearch = false;
    MilliVoltCalc = 0.8192f;
    FComPort = std::make_unique<quillon::UdpEndpoint>();
    // This run's mark on the requests it records: the next run on the port tells them
    // from its own by it.
    std::random_device entropy;
    FRunId = uint64_t(entropy()) << 32 | entropy();
    FWatchDog = 0;
    AlreadyReadFromECU = false;
    AlreadyReadFromFile = false;
    WriteError = false;
    ReadError = false;
    WriteDate = false;
    FAnaliseMode = false;
    // The blank tune is nothing to save.
    FSavedTune = TuneImage();
}

TVykComPort::~TVykComPort()
{
    FReconnectTimer->stop();
    FWatchDogTimer->stop();
    FComPortOpen = false;
    // Not through the virtual member: a derived part is already gone here.
    if (FComPort) FComPort->Close();
}

#include "moc_VykComPort.cpp"
