#pragma once
// The ECU Setup screen's description table: the six pages of PageControl1 with their
// groups and controls, in creation order, each bound by name to the link's
// accessors, with its fixed items, conversions, form limits and help context. The
// lists that follow the model, the generated lists and the handlers are the
// screen's (SetupScreen.h).

#include <QString>

#include <vector>

#include "ScreenRows.h"

namespace quillon::config::setup {

quillon::screens::TControlTable SetupScreenTable();

// The limits a spin edit's shown value is held to: above the upper one it becomes
// the upper one as soon as it changes; below the lower one it becomes the lower one
// before it is written (while typing, the first digits of a value are often below
// its lower limit).
struct TSetupLimit
{
    QString Name;
    double Lower;
    double Upper;
};
const std::vector<TSetupLimit> &SetupChangeLimits();

// The object names of the thirty CAN frame combos, 50 Hz frames first.
QString CanFrameComboName(int Frame); // Frame 1 to 30: "VykCombo2" ... "VykCombo31"

} // namespace quillon::config::setup
