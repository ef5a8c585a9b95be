#pragma once
// The injector size calculator's arithmetic, apart from its window: from the engine's
// speed, cylinders, capacity, boost, richest mixture and efficiency, the fuel each
// cylinder needs per cycle and the injector flow that delivers it in the time two
// crank revolutions leave, less the injector's dead time.

#include <optional>

namespace quillon::tuning {

struct TInjectorInputs
{
    double MaxRPM = 6000;
    double Cylinders = 4;
    double Capacity = 1000;  // cc
    double Load = 0;         // kPa above atmosphere
    double AFR = 10.0;
    double Efficiency = 80;  // percent
    double InjDeadTime = 0;  // ms
};

struct TInjectorOutputs
{
    double MaxTime = 0;        // ms of one cycle
    double CylCapacity = 0;    // effective cc per cylinder
    double CapacityLiters = 0; // charge volume (cubic metres)
    double AirMass = 0;        // kg per cylinder and cycle
    double FuelMass = 0;       // kg
    double InjCapacity = 0;    // cc of fuel per stroke
    // The flows in cc per minute; none when the dead time leaves no time to inject.
    std::optional<double> PetrolSize;
    std::optional<double> EthanolSize;
    std::optional<double> MethSize;
};

TInjectorOutputs CalcInjectorSize(const TInjectorInputs &In);

// The dead time a change leaves: a negative one is none.
inline double InjDeadTimeHeld(double Value) { return Value < 0 ? 0 : Value; }

} // namespace quillon::tuning
