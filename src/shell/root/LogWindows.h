#pragma once
// The data logger's windows in the program: the log analyser and the SD Card
// Manager, what each asks of the data module, and their registration, each made in
// its place of the creation order (the logger data module, whose card-log table the
// manager fills, before them).
//
// The main window counts the analyser among the open screens by watching it, so
// its own open-screen hook stays unset.

#include "LogAnalyser.h"
#include "LoggerDataModule.h"
#include "SDCardWindow.h"

class TDMVyk1;

namespace quillon::shell {

quillon::logwindows::TAnalyserHost AnalyserHostOf(TDMVyk1 &DM);
quillon::logwindows::TSDCardHost SDCardHostOf(TDMVyk1 &DM);

void RegisterLogWindows(TDMVyk1 &DM);

} // namespace quillon::shell
