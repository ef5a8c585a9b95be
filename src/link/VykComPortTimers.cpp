// Tick handlers of the reconnect and watchdog timers. Connection supervision gives
// them their behaviour; until then a tick does nothing.

#include "VykComPort.h"

void TVykComPort::ReconnectTimerTick() {}
void TVykComPort::WatchDogTimerTick() {}
