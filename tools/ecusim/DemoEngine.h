#pragma once
// A plausible engine for manual runs of the simulator: the ECU's identity set up
// as a connected, unlocked, supported ECU, and live values of an engine that idles,
// pulls to 4000 rpm, holds, and falls back to idle, over and over.

#include "DemoTune.h"
#include "EcuSim.h"
#include "StreamGenerator.h"

namespace quillon::ecusim {

// Length of one idle - pull - hold - overrun - idle cycle, in seconds.
constexpr double DemoCycleSeconds = 24.0;

// Identity of a supported, unlocked ECU of Model (restriction level 230, features
// set, the lock code that means "no password", the simulator's own address in its
// calibration block), and the base tune of LoadDemoBaseTune.
void PrepareDemoEcu(EcuSim &Sim, uint8_t Model);

// The live values Seconds after the engine started (warming up over the first minutes).
StreamValues DemoEngineValues(double Seconds, const std::array<uint8_t, 4> &Address);

} // namespace quillon::ecusim
