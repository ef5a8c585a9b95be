#pragma once
// Runs a dialog modally. The program's default is QDialog::exec(); tests install a
// runner that works the dialog's controls and closes it, so no test opens a modal loop.

#include <functional>

class QDialog;
class QWidget;

namespace quillon::bound {

using TModalRunner = std::function<void(QDialog &Dialog)>;
// Installs Runner for every modal dialog of the controls; an empty runner goes back
// to QDialog::exec().
void SetModalRunner(TModalRunner Runner);
// Runs Dialog and returns its result (QDialog::Accepted or QDialog::Rejected).
int RunModal(QDialog &Dialog);

// A dialog opened from Owner shows above Owner's window: it becomes transient for
// it, and stays on top when that window does (else an always-on-top window would
// cover the dialog it waits for). Nothing without an owner.
void KeepAboveOwner(QWidget &Dialog, const QWidget *Owner);

// Window is a message or question of the program: it takes its keys and clicks
// whenever it shows, also while a wait for the ECU holds the rest of the program's
// input (quillon::TLinkWaits). Every message box of the dialog service is one, and so
// is the warning that the ECU went away.
void TakesAnswersWhileWaiting(QWidget &Window);

// A click held during a wait for the ECU (quillon::TLinkWaits) goes to the widget it was
// made on, or is dropped with a notice when that widget has gone or a question now
// stands in front of it. The program installs it once, with the wait's notice.
void RouteHeldPointerInput();

// Installs a runner for a test's scope and puts the previous one back afterwards.
class TScopedModalRunner
{
public:
    explicit TScopedModalRunner(TModalRunner Runner);
    ~TScopedModalRunner();
    TScopedModalRunner(const TScopedModalRunner &) = delete;
    TScopedModalRunner &operator=(const TScopedModalRunner &) = delete;

private:
    TModalRunner FPrevious;
};

} // namespace quillon::bound
