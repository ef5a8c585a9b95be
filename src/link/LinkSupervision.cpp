/*
 * Maps access-kind text to the single-value command bytes and runs the reconnect and watchdog
 * ticks. ReconnectTick guards itself with a flag the caller owns, so a tick that arrives during
 * another tick's run is dropped.
 */
#include "LinkSupervision.h"

#include <QTimer>

#include <algorithm>

namespace quillon::linkcommon {

uint8_t ReadCommand(const QString &OnOff)
{
    if (OnOff == QLatin1String("ON8")) return 1;
    if (OnOff == QLatin1String("OFF8")) return 2;
    if (OnOff == QLatin1String("ON16")) return 3;
    if (OnOff == QLatin1String("OFF16")) return 4;
    return 0;
}

uint8_t WriteCommand(const QString &OnOff)
{
    if (OnOff == QLatin1String("ON8")) return 5;
    if (OnOff == QLatin1String("OFF8")) return 6;
    if (OnOff == QLatin1String("ON16")) return 7;
    if (OnOff == QLatin1String("OFF16")) return 8;
    if (OnOff == QLatin1String("BOOT")) return 9;
    return 0;
}

void SetTimerEnabled(QTimer *Timer, bool On)
{
    if (!Timer) return;
    if (!On)
        Timer->stop();
    else if (!Timer->isActive())
        Timer->start();
}

void ReconnectTick(QTimer *Timer, bool &AlreadyHere, const std::function<bool()> &AutoConnect,
                   const std::function<void()> &Search, const std::function<bool()> &Attached,
                   const TReconnect &OnReconnect)
{
    SetTimerEnabled(Timer, false);
    if (AlreadyHere) return;
    AlreadyHere = true;
    // The guard's destructor clears AlreadyHere on every exit, including an exception thrown by a
    // callback, so one failed tick never blocks later ones.
    struct Clear
    {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{AlreadyHere};

    if (AutoConnect()) Search();
    if (Attached()) {
        bool Retry = false;
        if (OnReconnect) OnReconnect(Retry);
        SetTimerEnabled(Timer, Retry);
    } else {
        // With no device attached, the timer keeps ticking only while AutoConnect() still holds.
        SetTimerEnabled(Timer, AutoConnect());
    }
}

bool WatchDogLost(int &SilentTicks)
{
    // Nothing here resets the count. Starting from 0, three calls return false and the fourth
    // returns true; after that, every call returns true until the caller sets SilentTicks back.
    if (SilentTicks >= 3) return true;
    ++SilentTicks;
    return false;
}

} // namespace quillon::linkcommon
