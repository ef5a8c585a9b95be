#pragma once
// How the program registers the ECU configuration screens with its data module,
// each made by the start-up in its place of the creation order. The data module is
// the program's TDMVyk1; this is a template so that this library needs nothing of
// the shell beside it: the program (and its tests) instantiate it.

#include <optional>
#include <utility>

#include "Auxilaries.h"
#include "ScreenProtocol.h"

namespace quillon::config {

// What the auxiliaries screen asks of the data module.
template <class TDataModule>
TAuxilariesHost AuxilariesHostOf(TDataModule &DM)
{
    TAuxilariesHost h;
    h.CalibrationFolder = [&DM] { return DM.CalibrationFolder; };
    return h;
}

template <class TDataModule>
void RegisterConfigWindows(TDataModule &DM)
{
    DM.Windows.Register(QStringLiteral("TfrmAuxilaries"), [&DM] {
        auto *aux = new TfrmAuxilaries(DM.ComPort1, AuxilariesHostOf(DM));
        aux->MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
            if (const auto *main = MainFormOf(DM)) return main->Geometry();
            return std::nullopt;
        };
        return aux;
    });
}

} // namespace quillon::config
