#include "ModalRunner.h"

#include <QDialog>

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

TScopedModalRunner::TScopedModalRunner(TModalRunner R) : FPrevious(std::move(Runner())) { Runner() = std::move(R); }

TScopedModalRunner::~TScopedModalRunner() { Runner() = std::move(FPrevious); }

} // namespace quillon::bound
