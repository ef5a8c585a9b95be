/*
 * Builds the host objects that the configuration screens are given and registers a factory for
 * each screen. The hosts are lambdas that reach into the data module at the moment a screen asks,
 * not values copied now. Every lambda captures DM by reference, so the data module has to outlive
 * the screens. The setup, aux outputs and aux inputs screens also get the main window's geometry
 * through BesideMainWindow.
 */
#include "ConfigWindows.h"

#include "DMVyk1.h"
#include "Navigation.h"
#include "FactoryCal.h"
#include "RootServices.h"
#include "SetupScreen.h"
#include "VEInjectorScale.h"

namespace quillon::shell {

quillon::config::TSetupScreenHost SetupScreenHostOf(TDMVyk1 &DM)
{
    quillon::config::TSetupScreenHost h;
    // Read on each call, so a later change of units is seen.
    h.MAPUnits = [&DM] { return DM.MAPUnits; };
    h.Calc_InjScale = [&DM](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                            uint16_t FuelType) { return DM.Calc_InjScale(InjSize, Capacity, Cylinders, DesiredAFR, FuelType); };
    h.FuelInjectScale = [&DM]() -> TVYKSpinEdit * {
        // Looked up at call time; null while no object of that type exists in the registry.
        const auto *holder = DM.Windows.First<quillon::screens::TVEInjectorScaleHolder>();
        return holder ? holder->VEInjectorScaleEdit() : nullptr;
    };
    return h;
}

quillon::config::TAuxOutputsHost AuxOutputsHostOf(TDMVyk1 &DM)
{
    quillon::config::TAuxOutputsHost h;
    h.AuxNotesImage = [&DM] { return DM.AuxNotesImage(); };
    return h;
}

quillon::config::TAuxilariesHost AuxilariesHostOf(TDMVyk1 &DM)
{
    quillon::config::TAuxilariesHost h;
    h.CalibrationFolder = [&DM] { return DM.CalibrationFolder; };
    return h;
}

void RegisterConfigWindows(TDMVyk1 &DM)
{
    // The factory bench screen: made at start-up, shown by nothing in the program.
    DM.Windows.Register(QLatin1String(nav::FactoryCalWindow), [&DM] { return new TfrmCalibration(DM.ComPort1); });
    DM.Windows.Register(QLatin1String(nav::SetupScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmSetup(DM.ComPort1, SetupScreenHostOf(DM)));
    });
    DM.Windows.Register(QLatin1String(nav::AuxOutputsScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmAuxOutputs(DM.ComPort1, AuxOutputsHostOf(DM)));
    });
    DM.Windows.Register(QLatin1String(nav::AuxInputsScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmAuxilaries(DM.ComPort1, AuxilariesHostOf(DM)));
    });
}

} // namespace quillon::shell
