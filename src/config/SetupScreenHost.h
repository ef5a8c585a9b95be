#pragma once
// What the ECU Setup screen asks of the program around it: the fuel map display
// setting and the injector-scale maths of the data module, the other screens it
// hands changes on to (by class name, each only while it exists), the fuel
// screen's injector-scale edit, and the clock.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

#include "VEInjectorScale.h"

class TVYKSpinEdit;

namespace quillon::screens {
class TScreenFrame;
}

namespace quillon::config {

struct TSetupScreenHost
{
    // 0 raw, 1 milliseconds, 2 volumetric efficiency.
    std::function<int32_t()> MAPUnits;
    quillon::screens::TCalcInjScale Calc_InjScale;
    // The screen of that class name, or nullptr while it does not exist.
    std::function<quillon::screens::TScreenFrame *(const QString &ClassName)> FindScreen;
    // The fuel screen's injector-scale edit of map 1, or nullptr.
    std::function<TVYKSpinEdit *()> FuelInjectScale;
    // The PC's local date and time (unset: the system clock).
    std::function<QDateTime()> Now;
};

} // namespace quillon::config
