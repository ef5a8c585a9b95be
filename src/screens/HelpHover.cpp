#include "HelpHover.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quillon::screens {

THelpHooks &HelpHooks()
{
    static THelpHooks hooks;
    return hooks;
}

namespace {

// Watches one widget and the widgets inside it (a spin edit's line edit takes the
// mouse over most of the spin edit).
class THelpFilter : public QObject
{
public:
    THelpFilter(QWidget *Owner, THelpContext Help) : QObject(Owner), FHelp(std::move(Help)) {}
    THelpContext FHelp;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        (void)Watched;
        const THelpHooks &hooks = HelpHooks();
        if (Event->type() == QEvent::MouseMove) {
            if (hooks.SetText) hooks.SetText(FHelp.Screen, FHelp.Context);
        } else if (Event->type() == QEvent::MouseButtonRelease && FHelp.Lock) {
            if (static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton && hooks.LockHelp) hooks.LockHelp();
        }
        return false;
    }
};

// The hover filter a widget owns, if any.
THelpFilter *FilterOf(QWidget *W)
{
    for (QObject *child : W->children())
        if (auto *f = dynamic_cast<THelpFilter *>(child)) return f;
    return nullptr;
}

} // namespace

void InstallHelpHover(QWidget *W, const THelpContext &Help)
{
    if (!W) return;
    if (THelpFilter *old = FilterOf(W)) {
        old->FHelp = Help;
        return;
    }
    auto *filter = new THelpFilter(W, Help);
    W->setMouseTracking(true);
    W->installEventFilter(filter);
    for (QWidget *child : W->findChildren<QWidget *>()) {
        // A control inside a container keeps its own hover.
        if (FilterOf(child)) continue;
        if (child->isWindow()) continue;
        child->setMouseTracking(true);
        child->installEventFilter(filter);
    }
}

} // namespace quillon::screens
