#pragma once
// How the program registers the data logger's windows with its data module: the
// log analyser, made in its place of the creation order. The data module is the
// program's TDMVyk1; this is a template so that this library needs nothing of the
// shell beside it: the program (and its tests) instantiate it.
//
// The main window counts the analyser among the open screens by watching it, so
// its own open-screen hook stays unset.

#include "LogAnalyser.h"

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
        if (const auto *main = DM.MainForm()) return main->Geometry();
        return std::nullopt;
    };
    h.ProgramFolder = DM.BaseFolder();
    h.LogsFolder = DM.LogsFolder;
    return h;
}

template <class TDataModule>
void RegisterLogWindows(TDataModule &DM)
{
    DM.Windows.Register(QStringLiteral("TMainForm"), [&DM] { return new TMainForm(AnalyserHostOf(DM)); });
}

} // namespace quillon::logwindows
