#include "ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>

#include "platform/LinkWaits.h"

namespace quillon::bound {

namespace {
TModalRunner &Runner()
{
    static TModalRunner r;
    return r;
}
constexpr char AnswersProperty[] = "quillonTakesAnswers";

// The window a key or click goes to: the widget's window, or the top-level widget
// whose window system window receives it.
const QWidget *WindowOf(QObject *Receiver)
{
    if (Receiver->isWidgetType()) return static_cast<QWidget *>(Receiver)->window();
    if (Receiver->isWindowType())
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == Receiver) return w;
    return nullptr;
}

} // namespace

void TakesAnswersWhileWaiting(QWidget &Window)
{
    Window.setProperty(AnswersProperty, true);
    static const bool ruled = [] {
        quillon::TLinkWaits::SetAnswerRule([](QObject *Receiver) {
            const QWidget *w = WindowOf(Receiver);
            return w && w->property(AnswersProperty).toBool();
        });
        return true;
    }();
    (void)ruled;
}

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
