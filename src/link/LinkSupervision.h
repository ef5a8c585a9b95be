#pragma once
// Pieces both links (ECU and data logger) use alike: the command bytes of the
// 9-byte single-value requests, and the supervision ticks of the reconnect and
// watchdog timers.

#include "LinkTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace quillon::linkcommon {

// The refusal of a transaction whose access kind has no command byte.
inline constexpr const char *kInvalidCommand = "Invalid Command issued to ECU";

// Command byte of a single-value read by access kind: "ON8" 1, "OFF8" 2, "ON16" 3,
// "OFF16" 4; 0 for any other kind.
uint8_t ReadCommand(const QString &OnOff);
// Command byte of a single-value write: "ON8" 5, "OFF8" 6, "ON16" 7, "OFF16" 8,
// "BOOT" 9; 0 for any other kind.
uint8_t WriteCommand(const QString &OnOff);

// Switches a timer on (leaving a running one undisturbed; QTimer::start would
// restart it) or off.
void SetTimerEnabled(QTimer *Timer, bool On);

// One tick of a reconnect timer: the timer goes off; a tick that comes while
// another runs (through a transaction's wait) returns at once and leaves it off.
// Otherwise Search runs while AutoConnect() holds, and then the timer runs on
// when a device is attached and OnReconnect asks for it (Retry, false unless
// set), or while AutoConnect() holds when none is.
void ReconnectTick(QTimer *Timer, bool &AlreadyHere, const std::function<bool()> &AutoConnect,
                   const std::function<void()> &Search, const std::function<bool()> &Attached,
                   const TReconnect &OnReconnect);

// One tick of a watchdog: counts a silent tick; true on the fourth silent tick in
// a row, when the link is lost.
bool WatchDogLost(int &SilentTicks);

} // namespace quillon::linkcommon
