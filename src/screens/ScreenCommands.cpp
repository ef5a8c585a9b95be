#include "ScreenCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

namespace quillon::screens {

namespace {

// QObject::isSignalConnected is protected; a member pointer named through a class
// derived from QObject reaches it for any object.
struct TConnectionProbe : QObject
{
    static bool Connected(const QObject *Object, const QMetaMethod &Signal)
    {
        return (Object->*(&TConnectionProbe::isSignalConnected))(Signal);
    }
    static int Receivers(const QObject *Object, const char *Signal)
    {
        return (Object->*(&TConnectionProbe::receivers))(Signal);
    }
};

template <typename Signal> bool Has(const QObject *Object, Signal S)
{
    return Object && TConnectionProbe::Connected(Object, QMetaMethod::fromSignal(S));
}

QString Stripped(QString Text)
{
    Text.remove(QLatin1Char('&'));
    return Text.trimmed();
}

// Disabled, with a tooltip of its own (an action's default tooltip is its caption).
bool DisabledWithReason(bool Enabled, const QString &ToolTip, const QString &Caption)
{
    return !Enabled && !ToolTip.trimmed().isEmpty() && ToolTip.trimmed() != Stripped(Caption);
}

bool ButtonWorks(const QAbstractButton &b)
{
    if (Has(&b, &QAbstractButton::clicked) || Has(&b, &QAbstractButton::pressed)
        || Has(&b, &QAbstractButton::released) || Has(&b, &QAbstractButton::toggled))
        return true;
    if (const QButtonGroup *g = b.group())
        if (Has(g, &QButtonGroup::buttonClicked) || Has(g, &QButtonGroup::idClicked)
            || Has(g, &QButtonGroup::buttonToggled) || Has(g, &QButtonGroup::idToggled))
            return true;
    if (const auto *t = qobject_cast<const QToolButton *>(&b); t && t->menu()) return true;
    return false;
}

bool ActionWorks(const QAction &a)
{
    // The menus and menu bars an action sits in, and its group, listen to its
    // triggered signal themselves: only a receiver beyond those does the work.
    int own = a.actionGroup() ? 1 : 0;
    for (const QObject *o : a.associatedObjects())
        if (qobject_cast<const QMenu *>(o) || qobject_cast<const QMenuBar *>(o)) ++own;
    if (TConnectionProbe::Receivers(&a, SIGNAL(triggered(bool))) > own || Has(&a, &QAction::toggled)) return true;
    if (const QActionGroup *g = a.actionGroup())
        if (Has(g, &QActionGroup::triggered)) return true;
    for (const QObject *o : a.associatedObjects())
        if (const auto *m = qobject_cast<const QMenu *>(o); m && Has(m, &QMenu::triggered)) return true;
    return false;
}

QString NameOf(const QObject &o, const QString &Caption)
{
    return o.objectName().isEmpty() ? Stripped(Caption) : o.objectName();
}

} // namespace

std::vector<TDeadCommand> DeadCommands(const QWidget &Root)
{
    std::vector<TDeadCommand> dead;
    for (const QAbstractButton *b : Root.findChildren<QAbstractButton *>()) {
        // Value controls, and a tool button standing for an action (judged as the action).
        if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) continue;
        if (const auto *t = qobject_cast<const QToolButton *>(b); t && t->defaultAction()) continue;
        if (b->isHidden() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (ButtonWorks(*b) || DisabledWithReason(b->isEnabled(), b->toolTip(), b->text())) continue;
        dead.push_back({QStringLiteral("button"), NameOf(*b, b->text()), Stripped(b->text())});
    }
    // The actions the screen made and those its widgets and menus carry.
    QList<QAction *> actions = Root.findChildren<QAction *>();
    for (const QWidget *w : Root.findChildren<QWidget *>()) actions += w->actions();
    actions += Root.actions();
    QSet<const QAction *> seen;
    for (const QAction *a : actions) {
        if (!a || seen.contains(a)) continue;
        seen.insert(a);
        if (a->isSeparator() || a->menu() || !a->isVisible()) continue;
        if (a->objectName().startsWith(QLatin1String("qt_"))) continue;
        // Actions Qt's own widgets make for themselves (a line edit's clear button...).
        if (a->text().isEmpty() && a->shortcut().isEmpty()) continue;
        if (ActionWorks(*a) || DisabledWithReason(a->isEnabled(), a->toolTip(), a->text())) continue;
        dead.push_back({QStringLiteral("action"), NameOf(*a, a->text()), Stripped(a->text())});
    }
    for (const QShortcut *s : Root.findChildren<QShortcut *>()) {
        if (!s->isEnabled() || Has(s, &QShortcut::activated) || Has(s, &QShortcut::activatedAmbiguously)) continue;
        dead.push_back({QStringLiteral("shortcut"), NameOf(*s, s->key().toString()), s->key().toString()});
    }
    return dead;
}

QString DescribeDeadCommands(const std::vector<TDeadCommand> &Dead)
{
    QStringList out;
    for (const TDeadCommand &d : Dead) out << QStringLiteral("%1 %2 '%3'").arg(d.Kind, d.Name, d.Text);
    return out.join(QStringLiteral(", "));
}

void DisableUntilBuilt(QAbstractButton &Button, const QString &Why)
{
    Button.setEnabled(false);
    Button.setToolTip(Why);
}

void DisableUntilBuilt(QAction &Action, const QString &Why)
{
    Action.setEnabled(false);
    Action.setToolTip(Why);
}

} // namespace quillon::screens
