/*
 * Builds the hosts of the log analyser and the SD Card Manager and registers their factories. The
 * analyser host reads and writes most data-module state through lambdas at call time, but takes
 * Link and the folders when the host is built. The card host is all values taken when the host is
 * built, including a pointer to the logger data module's table found by type.
 */
#include "LogWindows.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "DMVyk1.h"
#include "Navigation.h"
#include "LoggerDataModule.h"
#include "RootServices.h"

namespace quillon::shell {

quillon::logwindows::TAnalyserHost AnalyserHostOf(TDMVyk1 &DM)
{
    quillon::logwindows::TAnalyserHost h;
    // Taken when the analyser's factory builds this host, not when the analyser uses it.
    h.Link = DM.ComPort1;
    h.ExLogData = [&DM] { return &DM.ExLogData(); };
    h.LogStarted = [&DM] { return DM.LogStarted; };
    h.SetAnalyserShowing = [&DM](bool On) { DM.AnalyserShowing = On; };
    h.SetAutoTuneLogData = [&DM](TkbmMemTable *Table) { DM.AutoTuneLogData = Table; };
    h.AutoTuneLogData = [&DM] { return DM.AutoTuneLogData; };
    h.MainWindowGeometry = MainWindowGeometryOf(DM);
    h.ProgramFolder = DM.BaseFolder();
    h.LogsFolder = DM.LogsFolder;
    // Card logs come through the SD Card Manager, restricted to extracting one log.
    h.ExtractCardLog = [&DM]() -> std::optional<QString> {
        // Create makes the card window on first use if start-up has not. The result is nullopt
        // when nothing is registered under that name or the object is of another type.
        auto *cards = dynamic_cast<quillon::logwindows::TfrmSDCard *>(DM.Windows.Create(QLatin1String(nav::SDCardWindow)));
        if (!cards) return std::nullopt;
        return cards->ExtractOneLog();
    };
    return h;
}

quillon::logwindows::TSDCardHost SDCardHostOf(TDMVyk1 &DM)
{
    quillon::logwindows::TSDCardHost h;
    h.Link = DM.ComPort1;
    // Found only if the logger data module exists when this runs; otherwise the field keeps its
    // default.
    if (auto *qlg = DM.Windows.First<TQLG_Data>()) h.LogDataTable = &qlg->LogDataTable;
    h.LogsFolder = DM.LogsFolder;
    // This is the executable's folder, whereas the analyser's host takes DM.BaseFolder.
    h.ProgramFolder = QCoreApplication::applicationDirPath();
    h.DataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return h;
}

void RegisterLogWindows(TDMVyk1 &DM)
{
    DM.Windows.Register(QLatin1String(nav::LogAnalyser), [&DM] { return new quillon::logwindows::TMainForm(AnalyserHostOf(DM)); });
    DM.Windows.Register(QLatin1String(nav::SDCardWindow), [&DM] { return new quillon::logwindows::TfrmSDCard(SDCardHostOf(DM)); });
}

} // namespace quillon::shell
