#pragma once
// The auxiliaries screen's description table and its two data tables: the thirteen
// analogue inputs' controls (one row per input, the window makes each page from its
// row) and the six digital circuits' controls (the table makes each circuit's rows
// from its row, and the window's mode logic finds a circuit's controls there).

#include <array>

#include "ScreenRows.h"

class TVykComPort;

namespace quillon::config {

// The help screen codes of the screen.
inline const char *const AuxInHelpScreen = "AUXILIARIES";
inline const char *const AuxFunctionsHelpScreen = "FUNCTIONS";

// One analogue input's controls, by object name.
struct TAuxInputNames
{
    int Input;           // 1..13
    const char *Grid, *Chart;
    const char *NameEdit, *UnitEdit, *Activate;
    const char *Pullup;  // nullptr: no pull-up (inputs 10 to 13)
    const char *MinMv, *MaxMv, *MinUnits, *MaxUnits;
    const char *Points;
    const char *Create, *Toggle, *Save, *Load;
};
const std::array<TAuxInputNames, 13> &AuxInputNames();

// One digital circuit's controls, by object name.
struct TAuxCircuitNames
{
    int Circuit;         // 1..6
    const char *Tab, *Caption;
    const char *RevActing, *ActAccessor;
    const char *Mode, *ModeAccessor;
    const char *Options; // the option page control
    bool LongList;
    const char *IdleUp, *NosFuel, *NosIgn, *RevLimit, *IgnitionCut, *ResetWait, *Inching;
    const char *RevLimitLabel, *RedNote, *DurationLabel, *WaitLabel, *MsLabel;
};
const std::array<TAuxCircuitNames, 6> &AuxCircuitNames();

// The pulse inputs' controls on circuits 1 and 2.
struct TAuxPulseNames
{
    const char *Mode, *Count, *Distance, *Measure;
    const char *CountLabel, *DistanceLabel, *MeasureLabel;
};
const std::array<TAuxPulseNames, 2> &AuxPulseNames();

// The protection thresholds with "Ignore" boxes: the edit, its box and the setter the
// box writes 0 through (boxes 1 to 11 in order).
struct TAuxIgnoreNames
{
    const char *Edit, *Box, *Setter;
};
const std::array<TAuxIgnoreNames, 11> &AuxIgnoreNames();
// The comparison combos of the analogue thresholds, inputs 1 to 8; each carries its
// row's caption.
const std::array<const char *, 8> &ProtectCompareNames();

// Every page of PageControl1 but the analogue inputs' pages, which the window makes
// from AuxInputNames onto "PageControl3". Conversions that need the link use Port.
quillon::screens::TControlTable AuxilariesTable(const TVykComPort *Port);

} // namespace quillon::config
