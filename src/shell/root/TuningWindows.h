#pragma once
// The tuning screens in the program: the tune analyser's options window, the fuel
// screen, the ignition screen, the sensor calibration screen and the injector size
// calculator; what each asks of the data module, and their registration, each made
// by the start-up in its place of the creation order.
//
// The main window counts the screens that show by watching them, so the map
// screens' own open-screen hooks stay unset; their lay-out beside the main window
// asks the main window for its geometry.

#include "FrmAutoTune.h"
#include "FuelScreenHost.h"
#include "FuelTune.h"
#include "IgnitionScreenHost.h"
#include "IgnitionTune.h"
#include "InjectorCalc.h"
#include "ScreenProtocol.h"
#include "TempCal.h"
#include "TempCalHost.h"

class TDMVyk1;

namespace quillon::shell {

// What the fuel screen asks of the data module.
quillon::tuning::TFuelScreenHost FuelScreenHostOf(TDMVyk1 &DM);
// What the ignition screen asks of the data module.
quillon::tuning::TIgnitionScreenHost IgnitionScreenHostOf(TDMVyk1 &DM);
// What the sensor calibration screen asks of the data module: the calibration
// files, which pass through the link's calibration work table.
quillon::tuning::TTempCalHost TempCalHostOf(TDMVyk1 &DM);

void RegisterTuningWindows(TDMVyk1 &DM);

} // namespace quillon::shell
