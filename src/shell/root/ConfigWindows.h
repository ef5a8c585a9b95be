#pragma once
// The ECU configuration screens in the program: what each asks of the data module,
// and their registration, each made by the start-up in its place of the creation
// order.

#include "AuxOutputs.h"
#include "Auxilaries.h"
#include "FactoryCal.h"
#include "ScreenFrame.h"
#include "SetupScreen.h"
#include "SetupScreenHost.h"
#include "VYKSpinEdit.h"

class TDMVyk1;

namespace quillon::shell {

// What the ECU Setup screen asks of the data module: the fuel display setting and
// maths, and the fuel screen's injector-scale edit.
quillon::config::TSetupScreenHost SetupScreenHostOf(TDMVyk1 &DM);
// What the aux outputs screen asks of the data module.
quillon::config::TAuxOutputsHost AuxOutputsHostOf(TDMVyk1 &DM);
// What the auxiliaries screen asks of the data module.
quillon::config::TAuxilariesHost AuxilariesHostOf(TDMVyk1 &DM);

// The factory bench screen, the ECU Setup screen and the two aux screens.
void RegisterConfigWindows(TDMVyk1 &DM);

} // namespace quillon::shell
