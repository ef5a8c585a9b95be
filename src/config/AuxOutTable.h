#pragma once
// The aux outputs screen's description: one descriptor per output holding the
// object names its controls carry (their naming grew irregular over the outputs),
// and the screen's control table built from those descriptors, the output record's
// field table and the throttle page's rows. No output has code of its own.

#include <QString>

#include <array>

#include "ScreenRows.h"
#include "link/accessors/AccessorRow.h"

namespace quillon::config {

inline constexpr int AuxOutputCount = 16;
inline constexpr int PwmOutputCount = 8; // outputs 1 to 8 have the PWM and idle pages

// The names of one output's controls. Empty where the output has no such control.
struct TAuxOutputNames
{
    int Output = 0;
    QString Tab, Mode, RevAct, Freq, FreqLabel, Pages, Heading, Notes, OptionsGroup;
    std::array<QString, 8> Thresholds;        // OnAboveA .. OffBelowB
    std::array<QString, 8> ThresholdAccessors; // the accessor stems they bind
    QString Grid, Series, ChartPanel, IdlePanel;
    // The idle page (outputs 1 to 8).
    QString IdleCont, TargetIdle, InitialOpen, StepperSpeed, MaxSteps, AddCold, UseTPS, IdleGain, AddColdOpen,
        ColdIdle, StartSustain, FreqEdit, ContMotor, IdleVac;
    // The option pages by index: 0 conditions, 1 PWM, 2 idle, 3 empty (outputs 9 to
    // 16: 0 conditions, 1 empty).
    QString ConditionsPage, PwmPage, IdlePage, EmptyPage;
};
const TAuxOutputNames &AuxOutputNames(int Output);

// The help screen codes of the aux outputs screen.
inline const char *const AuxHelpScreen = "AUXILIARIES";
inline const char *const FunctionsHelpScreen = "FUNCTIONS";

// The reminder notes hold at most this many characters in their edits.
quillon::screens::TControlTable AuxOutScreenTable();

// The throttle page's sensors: their enable box, closed and open position edits and
// the buttons that read them.
struct TThrottleSensor
{
    const char *Caption;
    const char *Enable, *Start, *End;
    const char *EnableAccessor, *StartAccessor, *EndAccessor;
    const char *ClosedButton, *OpenButton;
    int AtoDIndex; // raw A/D index of the live stream; -1: the ECU's RAM word ThrottleARamLocation
};
std::span<const TThrottleSensor> ThrottleSensors();
inline constexpr uint32_t ThrottleARamLocation = quillon::accessors::kLocThrottleAtoD;

} // namespace quillon::config
