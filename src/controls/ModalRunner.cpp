#include "ModalRunner.h"

#include <QDialog>
#include <QWindow>

namespace quillon::bound {

namespace {
TModalRunner &Runner()
{
    static TModalRunner r;
    return r;
}
} // namespace

void SetModalRunner(TModalRunner R) { Runner() = std::move(R); }

int RunModal(QDialog &Dialog)
{
    if (!Runner()) return Dialog.exec();
    Dialog.setResult(QDialog::Rejected);
    Runner()(Dialog);
    return Dialog.result();
}

void KeepAboveOwner(QWidget &Dialog, const QWidget *Owner)
{
    if (!Owner) return;
    const QWidget *owner = Owner->window();
    if (owner == &Dialog) return;
    if (owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !Dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        Dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A window of its own (no parent) still belongs to the owner's.
    if (!Dialog.parentWidget() && owner->windowHandle()) {
        Dialog.winId();
        if (QWindow *w = Dialog.windowHandle()) w->setTransientParent(owner->windowHandle());
    }
}

TScopedModalRunner::TScopedModalRunner(TModalRunner R) : FPrevious(std::move(Runner())) { Runner() = std::move(R); }

TScopedModalRunner::~TScopedModalRunner() { Runner() = std::move(FPrevious); }

} // namespace quillon::bound
