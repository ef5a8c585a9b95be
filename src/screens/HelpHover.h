#pragma once
// Help hover: moving the mouse over a control shows the help record of its screen
// code and context in the help window; releasing the right mouse button over a
// control marked for it locks the help text.
//
// The screens reach the help window through HelpHooks(), which the program points at
// the help window's SetText and LockHelp; until it does (and in tests that do not
// set them) a hover does nothing.

#include <QString>

#include <functional>

#include "ScreenRows.h"

class QWidget;

namespace quillon::screens {

struct THelpHooks
{
    std::function<void(const QString &Screen, const QString &Context)> SetText;
    std::function<void()> LockHelp;
};

// The program's one pair of hooks.
THelpHooks &HelpHooks();

// Installs the hover (and the lock when Help.Lock) on W and the widgets inside it.
// Installing again replaces the context.
void InstallHelpHover(QWidget *W, const THelpContext &Help);

} // namespace quillon::screens
