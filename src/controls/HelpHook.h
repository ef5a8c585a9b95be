#pragma once
// How the screens reach the interactive help window without knowing its class: the
// help window registers itself here while it exists, and the screens' mouse handlers
// call HelpSetText (pointer moved over a control) and HelpLockHelp (right button
// released over it). With no help window every call does nothing.

#include <QString>

class QObject;
class QWidget;

namespace quillon::help {

class THelpTarget
{
public:
    virtual ~THelpTarget() = default;
    // Show the entry of (Screen, Context) when the window is showing and not locked.
    virtual void SetText(const QString &Screen, const QString &Context) = 0;
    // Freeze the entry shown.
    virtual void LockHelp() = 0;
};

// The help window now in use, or nullptr.
THelpTarget *HelpTarget();
// Installs the target (not owned); nullptr removes it. A target that goes away
// removes itself (ClearHelpTarget), so no call reaches a destroyed window.
void SetHelpTarget(THelpTarget *Target);
// Removes Target when it is the one installed.
void ClearHelpTarget(THelpTarget *Target);

void HelpSetText(const QString &Screen, const QString &Context);
void HelpLockHelp();

// Gives a control the screens' help behaviour (attaching again replaces its context): moving the pointer over it calls
// HelpSetText(Screen, Context); releasing the right button over it calls
// HelpLockHelp when LockOnRightRelease is set. The control's area is its own and that
// of the parts and controls inside it when it is attached (a group's combos and spin
// edits): attach a container's help after its controls are in. A control inside with
// help of its own answers for itself, whichever was attached first; for a scrolling
// view (grid, list) its viewport counts as its area. Mouse tracking is switched on so
// moves without a button held are seen. The helper object belongs to the control.
QObject *AttachHelp(QWidget *Control, const QString &Screen, const QString &Context, bool LockOnRightRelease = true);

} // namespace quillon::help
