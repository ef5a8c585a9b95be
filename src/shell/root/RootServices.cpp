/*
 * Provides the main-window geometry callback and the file-error wrapper that the window hosts
 * share. The geometry lambda asks MainFormOf on every call, so it yields nullopt whenever no main
 * window is found.
 */
#include "RootServices.h"

#include "DMVyk1.h"
#include "FrmMain.h"

namespace quillon::shell {

TMainWindowGeometrySource MainWindowGeometryOf(TDMVyk1 &DM)
{
    return [&DM]() -> std::optional<TMainWindowGeometry> {
        if (const TfrmMain *main = MainFormOf(DM)) return main->Geometry();
        return std::nullopt;
    };
}

QString FileError(TDMVyk1 &DM, const std::function<bool()> &Operation, const QString &Fallback)
{
    // Cleared first, so a message left by an earlier operation is not reported for this one.
    DM.LastFileError.clear();
    if (Operation()) return QString();
    return DM.LastFileError.isEmpty() ? Fallback : DM.LastFileError;
}

} // namespace quillon::shell
