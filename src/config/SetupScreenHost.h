#pragma once
// What the ECU Setup screen asks of the program around it: the fuel map display
// setting and the injector-scale maths of the data module, the fuel screen's
// injector-scale edit (while that screen exists), and the clock.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

#include "VEInjectorScale.h"

class TVYKSpinEdit;

namespace quillon::config {

struct TSetupScreenHost
{
    // 0 raw, 1 milliseconds, 2 volumetric efficiency.
    std::function<int32_t()> MAPUnits;
    quillon::screens::TCalcInjScale Calc_InjScale;
    // The fuel screen's injector-scale edit of map 1, or nullptr.
    std::function<TVYKSpinEdit *()> FuelInjectScale;
    // The PC's local date and time (unset: the system clock).
    std::function<QDateTime()> Now;
};

} // namespace quillon::config
