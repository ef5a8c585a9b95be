#include "GuiTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace quillon::test {

QString SaveSnapshot(QWidget *Widget, const QString &Name)
{
    const QString dir = qEnvironmentVariable("QUILLON_SNAPSHOT_DIR");
    if (dir.isEmpty() || !Widget) return {};
    if (!Widget->isVisible()) Widget->show();
    QApplication::processEvents();
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(Name + QStringLiteral(".png"));
    if (!Widget->grab().save(file, "PNG")) return {};
    return file;
}

} // namespace quillon::test
