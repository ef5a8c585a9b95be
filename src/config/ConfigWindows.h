#pragma once
// How the program registers the ECU configuration screens with its data module,
// each made by the start-up in its place of the creation order. The data module is
// the program's TDMVyk1; this is a template so that this library needs nothing of
// the shell beside it: the program (and its tests) instantiate it.

#include <QString>

#include "FactoryCal.h"

namespace quillon::config {

template <class TDataModule>
void RegisterConfigWindows(TDataModule &DM)
{
    (void)DM;
    // The factory bench screen: made at start-up, shown by nothing in the program.
    DM.Windows.Register(QStringLiteral("TfrmCalibration"), [&DM] { return new TfrmCalibration(DM.ComPort1); });
}

} // namespace quillon::config
