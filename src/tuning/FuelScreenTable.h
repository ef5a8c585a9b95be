#pragma once
// The fuel screen's description table: every page of PageControl2 with its
// controls and grids, in creation order, each bound by name to the link's
// accessors, with its items, help context and model rules.

#include "ScreenRows.h"

namespace quillon::tuning {

quillon::screens::TControlTable FuelScreenTable();

// The help screen code of the fuel screen.
inline const char *const FuelHelpScreen = "FUEL";

} // namespace quillon::tuning
