#pragma once
// How the program registers the ECU configuration screens with its data module,
// each made by the start-up in its place of the creation order. The data module is
// the program's TDMVyk1; this is a template so that this library needs nothing of
// the shell beside it: the program (and its tests) instantiate it.

#include <optional>

#include <QString>

#include "AuxOutputs.h"
#include "Auxilaries.h"
#include "FactoryCal.h"
#include "ScreenFrame.h"
#include "SetupScreen.h"
#include "SetupScreenHost.h"
#include "VEInjectorScale.h"
#include "VYKSpinEdit.h"

namespace quillon::config {

// What the ECU Setup screen asks of the data module: the fuel display setting and
// maths, and the fuel screen's injector-scale edit.
template <class TDataModule>
TSetupScreenHost SetupScreenHostOf(TDataModule &DM)
{
    TSetupScreenHost h;
    h.MAPUnits = [&DM] { return DM.MAPUnits; };
    h.Calc_InjScale = [&DM](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                            uint16_t FuelType) { return DM.Calc_InjScale(InjSize, Capacity, Cylinders, DesiredAFR, FuelType); };
    h.FuelInjectScale = [&DM]() -> TVYKSpinEdit * {
        const auto *holder = DM.Windows.template First<quillon::screens::TVEInjectorScaleHolder>();
        return holder ? holder->VEInjectorScaleEdit() : nullptr;
    };
    return h;
}

// What the aux outputs screen asks of the data module.
template <class TDataModule>
TAuxOutputsHost AuxOutputsHostOf(TDataModule &DM)
{
    TAuxOutputsHost h;
    h.AuxNotesImage = [&DM] { return DM.AuxNotesImage(); };
    return h;
}

// What the auxiliaries screen asks of the data module.
template <class TDataModule>
TAuxilariesHost AuxilariesHostOf(TDataModule &DM)
{
    TAuxilariesHost h;
    h.CalibrationFolder = [&DM] { return DM.CalibrationFolder; };
    return h;
}

// A screen of this library laid out beside the main window.
template <class TDataModule, class TScreen>
TScreen *BesideMainWindow(TDataModule &DM, TScreen *Screen)
{
    Screen->MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
        if (const auto *main = MainFormOf(DM)) return main->Geometry();
        return std::nullopt;
    };
    return Screen;
}

template <class TDataModule>
void RegisterConfigWindows(TDataModule &DM)
{
    // The factory bench screen: made at start-up, shown by nothing in the program.
    DM.Windows.Register(QStringLiteral("TfrmCalibration"), [&DM] { return new TfrmCalibration(DM.ComPort1); });
    DM.Windows.Register(QStringLiteral("TfrmSetup"),
                        [&DM] { return BesideMainWindow(DM, new TfrmSetup(DM.ComPort1, SetupScreenHostOf(DM))); });
    DM.Windows.Register(QStringLiteral("TfrmAuxOutputs"), [&DM] {
        return BesideMainWindow(DM, new TfrmAuxOutputs(DM.ComPort1, AuxOutputsHostOf(DM)));
    });
    DM.Windows.Register(QStringLiteral("TfrmAuxilaries"), [&DM] {
        return BesideMainWindow(DM, new TfrmAuxilaries(DM.ComPort1, AuxilariesHostOf(DM)));
    });
}

} // namespace quillon::config
