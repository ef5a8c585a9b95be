#pragma once
// The demo engine's base tune: a turbocharged 2.0 litre four-cylinder on 440 cc/min
// injectors, fuelled by manifold pressure. The simulator's memory starts at zero for
// the link's tests; the demo and the screen tests load this tune instead, so a read
// brings back rising axes, shaped maps, neutral trims and usable translations.
//
// The shaping functions are shared with the demo's live stream, so the live values
// agree with the map cell under the cursor.

#include <array>
#include <cstdint>

#include "EcuSim.h"

namespace quillon::ecusim::demotune {

// The engine.
constexpr int Cylinders = 4;
constexpr int CapacityCc = 1998;
constexpr int InjectorCcPerMin = 440;
// Injector time scale of both fuel maps in tenths (9.0): a cell of 255 is then about
// 9 ms at atmospheric pressure, so the richest full-boost cell stays below 255.
constexpr uint8_t InjectorScale = 90;

// The engine-speed axis (rpm) and the load axis (kPa above atmosphere) of the fuel
// and ignition maps, lowest first.
constexpr std::array<uint16_t, 18> RpmAxis{500,  750,  1000, 1250, 1500, 1750, 2000, 2500, 3000,
                                           3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500};
constexpr std::array<int, 20> LoadAxisKpa{-90, -80, -70, -60, -50, -40, -30, -20, -10, 0,
                                          10,  20,  30,  40,  50,  60,  70,  80,  90,  100};

// A pressure load as the ECU keeps it: 0.5 kPa a count, 200 at atmospheric pressure.
constexpr uint16_t RawLoad(double Kpa) { return uint16_t(200 + int(Kpa * 2)); }

// Volumetric efficiency (0..1) at an engine speed and a load.
double VolumetricEfficiency(double Rpm, double Kpa);
// The air/fuel ratio the tune aims at.
double TargetAfr(double Rpm, double Kpa);
// Ignition advance in degrees before top dead centre.
double IgnitionAdvance(double Rpm, double Kpa);
// The raw fuel map cell that gives TargetAfr at VolumetricEfficiency.
uint8_t FuelCell(double Rpm, double Kpa);
// Injection time in milliseconds of a raw fuel cell at a load: the ECU scales the
// cell by the injector scale and by the manifold-pressure compensation.
double InjectionMs(double Cell, double Kpa);

} // namespace quillon::ecusim::demotune

namespace quillon::ecusim {

// Writes the base tune into the simulator's memory, in the ECU's byte order: the
// engine set-up, both fuel and ignition maps with their axes, the target air/fuel
// map, injection timing, cam and throttle-transient maps, the compensation tables,
// neutral trims, the sensor calibrations and the analogue and lambda translations.
// The identity areas are not touched.
void LoadDemoBaseTune(EcuSim &Sim);

} // namespace quillon::ecusim
