#pragma once
// The sensor calibration screen's controls as a description table: the six pages of
// PageControl12 in their order, the three sensor curves and the knock threshold, and
// every bound control with its accessor pair, items and limits, the read-outs and
// the buttons. TfrmTempCal builds it and wires what rows cannot say.

#include "ScreenRows.h"

namespace quillon::tuning {

// The help screen of every hover pair.
inline constexpr const char *CalibrationHelpScreen = "CALIBRATION";

quillon::screens::TControlTable TempCalTable();

} // namespace quillon::tuning
