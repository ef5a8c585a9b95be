#pragma once
// How the program registers the data logger's windows with its data module: the
// log analyser and the SD Card Manager, each made in its place of the creation
// order (the logger data module, whose card-log table the manager fills, before them). The data module is the
// program's TDMVyk1; this is a template so that this library needs nothing of the
// shell beside it: the program (and its tests) instantiate it.
//
// The main window counts the analyser among the open screens by watching it, so
// its own open-screen hook stays unset.

#include "LogAnalyser.h"
#include "LoggerDataModule.h"
#include "SDCardWindow.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace quillon::logwindows {

template <class TDataModule>
TAnalyserHost AnalyserHostOf(TDataModule &DM)
{
    TAnalyserHost h;
    h.Link = DM.ComPort1;
    h.ExLogData = [&DM] { return &DM.ExLogData(); };
    h.LogStarted = [&DM] { return DM.LogStarted; };
    h.SetAnalyserShowing = [&DM](bool On) { DM.AnalyserShowing = On; };
    h.SetAutoTuneLogData = [&DM](TkbmMemTable *Table) { DM.AutoTuneLogData = Table; };
    h.AutoTuneLogData = [&DM] { return DM.AutoTuneLogData; };
    h.MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
        if (const auto *main = MainFormOf(DM)) return main->Geometry();
        return std::nullopt;
    };
    h.ProgramFolder = DM.BaseFolder();
    h.LogsFolder = DM.LogsFolder;
    // Card logs come through the SD Card Manager, restricted to extracting one log.
    h.ExtractCardLog = [&DM]() -> std::optional<QString> {
        auto *cards = dynamic_cast<TfrmSDCard *>(DM.Windows.Create(QStringLiteral("TfrmSDCard")));
        if (!cards) return std::nullopt;
        return cards->ExtractOneLog();
    };
    return h;
}

template <class TDataModule>
TSDCardHost SDCardHostOf(TDataModule &DM)
{
    TSDCardHost h;
    h.Link = DM.ComPort1;
    if (auto *qlg = DM.Windows.template As<TQLG_Data>(QStringLiteral("TQLG_Data"))) h.LogDataTable = &qlg->LogDataTable;
    h.LogsFolder = DM.LogsFolder;
    h.ProgramFolder = QCoreApplication::applicationDirPath();
    h.DataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return h;
}

template <class TDataModule>
void RegisterLogWindows(TDataModule &DM)
{
    DM.Windows.Register(QStringLiteral("TMainForm"), [&DM] { return new TMainForm(AnalyserHostOf(DM)); });
    DM.Windows.Register(QStringLiteral("TfrmSDCard"), [&DM] { return new TfrmSDCard(SDCardHostOf(DM)); });
}

} // namespace quillon::logwindows
