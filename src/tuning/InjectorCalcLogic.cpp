#include "InjectorCalcLogic.h"

namespace quillon::tuning {

TInjectorOutputs CalcInjectorSize(const TInjectorInputs &In)
{
    TInjectorOutputs o;
    const double cycle = 1 / (In.MaxRPM / 120);
    o.MaxTime = cycle * 1000;
    o.CylCapacity = In.Efficiency / 100 * In.Capacity / In.Cylinders;
    o.CapacityLiters = (In.Load + 101.3) / 101.3 * o.CylCapacity * 1e-6;
    o.AirMass = o.CapacityLiters * 1.204;
    o.FuelMass = o.AirMass / In.AFR;
    o.InjCapacity = o.FuelMass / 789 / 1e-6;
    // A dead time as long as the cycle leaves no time to inject: no injector is big
    // enough.
    const double open = cycle - In.InjDeadTime / 1000;
    if (open > 0) {
        o.PetrolSize = 1 / open * o.InjCapacity * 60;
        o.EthanolSize = *o.PetrolSize * 1.63333;
        o.MethSize = *o.PetrolSize * 2.29;
    }
    return o;
}

} // namespace quillon::tuning
