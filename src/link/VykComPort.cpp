#include "VykComPort.h"

TVykComPort::TVykComPort(QObject *AOwner) : QObject(AOwner) {}

TVykComPort::~TVykComPort() = default;
