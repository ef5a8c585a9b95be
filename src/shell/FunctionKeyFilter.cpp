#include "FunctionKeyFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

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

namespace {

// A widget the user types text into, where cut and paste keys mean what they say.
bool IsEditableText(const QWidget *W)
{
    if (!W || !W->isEnabled()) return false;
    if (const auto *e = qobject_cast<const QLineEdit *>(W)) return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QTextEdit *>(W)) return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(W)) return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QAbstractSpinBox *>(W)) return !e->isReadOnly();
    if (const auto *c = qobject_cast<const QComboBox *>(W)) return c->isEditable();
    // The viewport of a text edit has the focus through its editor.
    return W->parentWidget() && (qobject_cast<const QTextEdit *>(W->parentWidget())
                                 || qobject_cast<const QPlainTextEdit *>(W->parentWidget()))
        && IsEditableText(W->parentWidget());
}

} // namespace

bool TFunctionKeyFilter::IsControlKey(const QKeyEvent &Key) const
{
    if (!OnControlKey) return false;
    const QKeyCombination k(Key.modifiers() & ~Qt::KeypadModifier, Qt::Key(Key.key()));
    if (!ControlKeys.contains(k)) return false;
    if (EditorKeys.contains(k) && IsEditableText(QApplication::focusWidget())) return false;
    // A modal dialog keeps its keys: no transfer starts behind it.
    return QApplication::activeModalWidget() == nullptr;
}

bool TFunctionKeyFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride) return QObject::eventFilter(Watched, Event);
    const auto *key = static_cast<QKeyEvent *>(Event);
    if (IsControlKey(*key)) {
        // The same path as the function keys: taken before any window's short-cuts,
        // so the command runs once, whichever window has the focus.
        if (t == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        if (!Watched->isWidgetType()) return false;
        OnControlKey(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        return true;
    }
    const int n = FunctionKeyNumber(key->key());
    if (n == 0) return QObject::eventFilter(Watched, Event);
    // The focused window's own use of the key goes first (the help editor's F3).
    if (Watched->isWidgetType()) {
        const QWidget *window = static_cast<QWidget *>(Watched)->window();
        if (window->property(OwnKeysProperty).toList().contains(QVariant(n))) return false;
    }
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

#include "moc_FunctionKeyFilter.cpp"
