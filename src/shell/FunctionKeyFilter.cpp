#include "FunctionKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

TFunctionKeyFilter::TFunctionKeyFilter(QObject *Parent) : QObject(Parent) { Install(); }

TFunctionKeyFilter::~TFunctionKeyFilter() { Remove(); }

void TFunctionKeyFilter::Install()
{
    if (m_installed || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void TFunctionKeyFilter::Remove()
{
    if (!m_installed) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

int TFunctionKeyFilter::FunctionKeyNumber(int QtKey)
{
    return (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F10) ? QtKey - Qt::Key_F1 + 1 : 0;
}

bool TFunctionKeyFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride) return QObject::eventFilter(Watched, Event);
    const int n = FunctionKeyNumber(static_cast<QKeyEvent *>(Event)->key());
    if (n == 0) return QObject::eventFilter(Watched, Event);
    // A key press travels up the widget chain and is seen here once per object it
    // is offered to; only the first offer (to the widget with the focus, or to a
    // window without one) counts.
    if (t == QEvent::ShortcutOverride) {
        // Accepting the override keeps menus' short-cuts from eating the key.
        Event->accept();
        return true;
    }
    if (!Watched->isWidgetType() && !Watched->isWindowType()) return false;
    if (Watched->isWindowType()) return false; // the widget inside gets it next
    if (OnFunctionKey) OnFunctionKey(n);
    return true;
}
