#pragma once
// Helpers for tests that build windows (QT_QPA_PLATFORM=offscreen).

#include <QString>

class QWidget;

namespace quillon::test {

// Saves a PNG of the widget as drawn into $QUILLON_SNAPSHOT_DIR/<Name>.png when that
// variable is set, so anyone can run the suite and look at every window. Returns the
// file written, or an empty string when snapshots are off. The widget is laid out
// (shown offscreen) first if it was not yet.
QString SaveSnapshot(QWidget *Widget, const QString &Name);

} // namespace quillon::test
