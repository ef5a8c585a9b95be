#include "VykComPort.h"

#include <QTimer>

#include "platform/UdpEndpoint.h"

TVykComPort::TVykComPort(QObject *AOwner) : QObject(AOwner)
{
    FECUPassword.clear();
    FGaugesActive = true;
    FAutoConnect = false;
    FAutoSearch = false;
    MilliVoltCalc = 0.8192f;

    FComPort = std::make_unique<quillon::UdpEndpoint>();

    FReconnectTimer = new QTimer(this);
    FReconnectTimer->setInterval(3000);
    connect(FReconnectTimer, &QTimer::timeout, this, [this] { ReconnectTimerTick(); });
    FReconnectTimer->start();

    FWatchDogTimer = new QTimer(this);
    FWatchDogTimer->setInterval(750);
    connect(FWatchDogTimer, &QTimer::timeout, this, [this] { WatchDogTimerTick(); });

    FWatchDog = 0;
    AlreadyReadFromECU = false;
    AlreadyReadFromFile = false;
    WriteError = false;
    ReadError = false;
    WriteDate = false;
    FAnaliseMode = false;
}

TVykComPort::~TVykComPort()
{
    FReconnectTimer->stop();
    FWatchDogTimer->stop();
    CloseCommandPort();
}
