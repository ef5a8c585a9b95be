#pragma once
// A widget's events handed to a function, for the fuel screen's handlers that watch
// grids and edits without a class of their own. The function answers whether it took
// the event (the widget then does not see it).

#include <QEvent>
#include <QObject>

#include <functional>

namespace quillon::tuning {

class TEventHook : public QObject
{
public:
    using THandler = std::function<bool(QEvent *Event)>;
    TEventHook(QObject *Watched, THandler Handler) : QObject(Watched), FHandler(std::move(Handler))
    {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override { return FHandler(Event); }

private:
    THandler FHandler;
};

// Watches Watched for as long as it lives.
inline void HookEvents(QObject *Watched, TEventHook::THandler Handler) { new TEventHook(Watched, std::move(Handler)); }

} // namespace quillon::tuning
