#include "ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QWheelEvent>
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

// What was under a click held during a wait: the widget under its point, with the
// point in that widget's coordinates.
QObject *WidgetUnder(QObject *Receiver, const QPointF &At, QPointF &TargetAt)
{
    TargetAt = At;
    if (Receiver->isWidgetType()) return Receiver;
    QWidget *top = const_cast<QWidget *>(WindowOf(Receiver));
    if (!top) return Receiver;
    QWidget *under = top->childAt(At.toPoint());
    if (!under) return top;
    TargetAt = under->mapFrom(top, At);
    return under;
}

// Hands a held click on to the widget it was made on: through its window as it came
// where that widget is still what lies under the point, else to the widget itself.
// Not when the widget has gone, is hidden, or a modal window it is not part of stands
// in front of it.
bool DeliverHeldPointer(QObject *Receiver, QObject *Target, const QPointF &TargetAt, QEvent &Event)
{
    if (!Target->isWidgetType()) {
        QCoreApplication::sendEvent(Receiver ? Receiver : Target, &Event);
        return true;
    }
    auto *w = static_cast<QWidget *>(Target);
    if (!w->isVisible()) return false;
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != w->window() && !modal->isAncestorOf(w))
        return false;
    if (Receiver && Receiver != Target) {
        const auto *pointer = static_cast<const QSinglePointEvent *>(&Event);
        QPointF at;
        if (WidgetUnder(Receiver, pointer->position(), at) == Target) {
            QCoreApplication::sendEvent(Receiver, &Event);
            return true;
        }
    }
    if (Receiver == Target) {
        QCoreApplication::sendEvent(Target, &Event);
        return true;
    }
    const QPointF global = w->mapToGlobal(TargetAt);
    if (Event.type() == QEvent::Wheel) {
        const auto &wheel = static_cast<const QWheelEvent &>(Event);
        QWheelEvent moved(TargetAt, global, wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                          wheel.phase(), wheel.inverted(), Qt::MouseEventNotSynthesized, wheel.pointingDevice());
        QCoreApplication::sendEvent(w, &moved);
        return true;
    }
    const auto &mouse = static_cast<const QMouseEvent &>(Event);
    QMouseEvent moved(mouse.type(), TargetAt, w->mapTo(w->window(), TargetAt), global, mouse.button(), mouse.buttons(), mouse.modifiers(),
                      mouse.pointingDevice());
    QCoreApplication::sendEvent(w, &moved);
    return true;
}

// Input given just before a dialog opens (keys typed after the key that opens it,
// faster than the window system shows it) is already on its way to the window the
// dialog is about to cover; that window takes no input once the dialog runs, so it
// would be lost. It is taken now into the one input hold, and handed on once the
// dialog runs: a key to the dialog, as if typed once it showed, a click to what it
// was made on (or dropped with a notice where the dialog covers that).
void HoldInputGivenMeanwhile()
{
    const quillon::TLinkWaitScope hold([] { return QStringLiteral("the form to open"); });
    QCoreApplication::processEvents();
}

} // namespace

void RouteHeldPointerInput()
{
    if (!quillon::TLinkWaits::PointerRouted()) quillon::TLinkWaits::SetPointerRoute({WidgetUnder, DeliverHeldPointer});
}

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
    RouteHeldPointerInput();
}

void SetModalRunner(TModalRunner R) { Runner() = std::move(R); }

int RunModal(QDialog &Dialog)
{
    if (!Runner()) {
        HoldInputGivenMeanwhile();
        return Dialog.exec();
    }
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
