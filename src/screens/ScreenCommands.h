#pragma once
// The commands a screen offers the user (push and tool buttons, menu items,
// short-cuts) must each do something, or be disabled with a tooltip that says why
// (a command whose part of the program is not built yet). DeadCommands finds those
// that do neither; the screen frame runs it on every screen it builds, the first
// time the screen shows, and screen tests assert it finds nothing.
//
// A command does something when one of its use signals (clicked, pressed,
// released, toggled; triggered, toggled; activated) has a receiver, directly or
// through its button or action group or the menu it sits in. Value controls (check
// boxes, radio buttons), separators, sub-menus, and commands hidden on purpose
// are not commands in this sense.

#include <QString>

#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace quillon::screens {

struct TDeadCommand
{
    QString Kind; // "button", "action" or "shortcut"
    QString Name; // the object name, else the caption
    QString Text; // the caption the user sees
};

std::vector<TDeadCommand> DeadCommands(const QWidget &Root);
// The list as one text per command ("button Button3 'Calculate'"), for messages.
QString DescribeDeadCommands(const std::vector<TDeadCommand> &Dead);

// Disables a command whose work is not built yet, saying so in its tooltip.
void DisableUntilBuilt(QAbstractButton &Button, const QString &Why);
void DisableUntilBuilt(QAction &Action, const QString &Why);

} // namespace quillon::screens
