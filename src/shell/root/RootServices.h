#pragma once
// What the composition root gives every window it registers: the main window's
// geometry for a lay-out beside it, and the data module's file operations as the
// screens' hosts report them.

#include <QString>

#include <functional>
#include <optional>

#include "ScreenProtocol.h"

class TDMVyk1;

namespace quillon::shell {

// The main window's geometry while the main window exists.
using TMainWindowGeometrySource = std::function<std::optional<TMainWindowGeometry>()>;
TMainWindowGeometrySource MainWindowGeometryOf(TDMVyk1 &DM);

// A screen laid out beside the main window.
template <class TScreen> TScreen *BesideMainWindow(TDMVyk1 &DM, TScreen *Screen)
{
    Screen->MainWindowGeometry = MainWindowGeometryOf(DM);
    return Screen;
}

// Runs one of the data module's file operations: an empty text when it succeeded,
// else the data module's message (Fallback when it gave none).
QString FileError(TDMVyk1 &DM, const std::function<bool()> &Operation, const QString &Fallback = QString());

} // namespace quillon::shell
