#pragma once
// The ignition screen's description table: every page of PageControl2 with its
// controls and grids, in creation order, each bound by name to the link's
// accessors, with its items, conversions, help context and model rules.

#include "ScreenRows.h"

namespace quillon::tuning {

quillon::screens::TControlTable IgnitionScreenTable();

// The help screen code of the ignition screen.
inline const char *const IgnitionHelpScreen = "IGNITION";

} // namespace quillon::tuning
