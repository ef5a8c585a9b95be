#pragma once
// What the log analyser window's source files share (LogAnalyser.cpp: creation,
// the logs and the program around it; LogAnalyserLayout.cpp: its controls and
// menus; LogAnalyserChart.cpp: charting from the plan).

#include <QApplication>
#include <QString>

namespace quillon::logwindows::analyserparts {

inline constexpr int DefaultColWidth = 100;
inline constexpr int DefaultRowHeight = 20;
inline const QString AnalysisHelp = QStringLiteral("ANALYSIS");

// The hourglass while a long operation runs.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace quillon::logwindows::analyserparts
