/*
 * Registers the windows of every screen library in the data module's registry and then gives the
 * data module its setting-places lookup. For the names that CreationOrder lists, creation follows
 * that list rather than the order of these calls.
 */
#include "ProgramWindows.h"

#include "ConfigWindows.h"
#include "DMVyk1.h"
#include "Navigation.h"
#include "DisplayGauges.h"
#include "FrmMain.h"
#include "LogWindows.h"
#include "SettingPlaces.h"
#include "TuningWindows.h"

namespace quillon::shell {

void RegisterGaugeWindows(TDMVyk1 &DM)
{
    DM.Windows.Register(QLatin1String(nav::GaugeScreen), [&DM] {
        auto *gauges = new TfrmDisplayGauges(DM.ComPort1);
        // The main window's tool window (the main window is made first).
        gauges->SetOwnerWindow(MainFormOf(DM));
        // Set after construction, so the constructor itself sees the default.
        gauges->TemplateFolder = DM.BaseFolder();
        return gauges;
    });
}

void RegisterProgramWindows(TDMVyk1 &DM)
{
    RegisterTuningWindows(DM);
    RegisterConfigWindows(DM);
    RegisterLogWindows(DM);
    RegisterGaugeWindows(DM);
    GiveSettingPlaces(DM);
}

} // namespace quillon::shell
