// What a window shows that nobody can read: a control cut by the edge of its window
// or of the box around it, two controls drawn over each other, a caption cut short.
#include "GuiTestUtil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace quillon::test {

namespace {

QString RectText(const QRect &R)
{
    return QStringLiteral("[%1,%2 %3x%4]").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

// The control's class and name, and where it is in the window checked.
QString Describe(const QWidget *W, const QWidget *Root)
{
    QString name = W->objectName();
    if (name.isEmpty()) {
        if (auto *l = qobject_cast<const QLabel *>(W)) name = QLatin1Char('"') + l->text() + QLatin1Char('"');
        else if (auto *b = qobject_cast<const QAbstractButton *>(W)) name = QLatin1Char('"') + b->text() + QLatin1Char('"');
        else if (auto *g = qobject_cast<const QGroupBox *>(W)) name = QLatin1Char('"') + g->title() + QLatin1Char('"');
        else name = QStringLiteral("(unnamed)");
    }
    const QRect at(W == Root ? QPoint(0, 0) : W->mapTo(Root, QPoint(0, 0)), W->size());
    return QLatin1String(W->metaObject()->className()) + QLatin1Char(' ') + name + QLatin1Char(' ') + RectText(at);
}

// Controls whose child widgets are their own parts, placed by the control itself (a
// spin box's edit, a combo's list, a view's viewport and scroll bars, the tab bar's
// scroll buttons, a chart's overlays drawn over the plot on purpose): they are
// checked as one control and not looked into.
bool KeepsItsOwnParts(const QWidget *W)
{
    return qobject_cast<const QAbstractSpinBox *>(W) || qobject_cast<const QComboBox *>(W) ||
           qobject_cast<const QAbstractItemView *>(W) || qobject_cast<const QTextEdit *>(W) ||
           qobject_cast<const QPlainTextEdit *>(W) || qobject_cast<const QLineEdit *>(W) ||
           qobject_cast<const QTabBar *>(W) || qobject_cast<const QCalendarWidget *>(W) ||
           qobject_cast<const QMenuBar *>(W) || qobject_cast<const QToolBar *>(W) ||
           W->inherits("QCustomPlot");
}

// Widgets that are not controls of the window but drawn over others by design: the
// focus frame and rubber bands follow what they mark, the size grip sits in the
// corner it resizes from, and a splitter's handle is given a grip wider than the gap
// it shows (masked to the gap) when the gap is narrow.
bool IsOverlay(const QWidget *W)
{
    return qobject_cast<const QFocusFrame *>(W) || qobject_cast<const QRubberBand *>(W) ||
           qobject_cast<const QSizeGrip *>(W) || qobject_cast<const QSplitterHandle *>(W);
}

// A gauge window on a screen's gauge panel sits where the user dragged it and is as
// large as the user made it (both kept in the gauge screen file), over its neighbours
// or past the panel's edge, which the user also sizes: an arrangement, not a layout.
// What the gauge draws inside itself is still checked.
bool PlacedByTheUser(const QWidget *W) { return W->inherits("TGaugeForm"); }

// Pages of a stack share one place; only the current one shows (a stacked layout that
// shows all of them lays them over each other on purpose).
bool StacksItsChildren(const QWidget *W)
{
    return qobject_cast<const QStackedWidget *>(W) || qobject_cast<const QStackedLayout *>(W->layout());
}

// A scroll area's contents are as large as they need and move under the viewport; the
// viewport shows part of them by design.
bool Scrolls(const QWidget *W)
{
    const QWidget *viewport = W->parentWidget();
    auto *area = viewport ? qobject_cast<const QScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == W;
}

QString TextOf(const QString &Text) { return QString(Text).remove(QLatin1Char('\n')); }

// Where a group box draws its title (and its check box), as its style lays them out;
// empty without a title.
QRect TitleRect(const QGroupBox *G)
{
    if (G->title().isEmpty()) return {};
    QStyleOptionGroupBox opt;
    opt.initFrom(G);
    opt.text = G->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = Qt::Alignment(G->alignment());
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (G->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (G->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    QRect title = G->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, G);
    if (G->isCheckable()) title |= G->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, G);
    return title;
}

// How much of its text a text control leaves out: empty when the whole text has room.
QString TextCut(const QWidget *W)
{
    if (auto *l = qobject_cast<const QLabel *>(W)) {
        if (l->text().isEmpty()) return {};
        if (l->wordWrap()) {
            const int needed = l->heightForWidth(l->width());
            if (l->height() < needed)
                return QStringLiteral("needs %1 px of height for \"%2\"").arg(needed).arg(TextOf(l->text()));
            return {};
        }
        const QSize needed = l->sizeHint();
        if (l->width() < needed.width() || l->height() < needed.height())
            return QStringLiteral("needs %1x%2 for \"%3\"").arg(needed.width()).arg(needed.height()).arg(TextOf(l->text()));
        return {};
    }
    if (auto *b = qobject_cast<const QAbstractButton *>(W)) {
        if (b->text().isEmpty()) return {};
        auto *tool = qobject_cast<const QToolButton *>(b);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QRect room;
        int icon = opt.icon.isNull() ? 0 : opt.iconSize.width() + 4;
        if (qobject_cast<const QCheckBox *>(b)) {
            room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
        } else if (qobject_cast<const QRadioButton *>(b)) {
            room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
        } else if (auto *p = qobject_cast<const QPushButton *>(b)) {
            if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
            room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        } else {
            room = b->rect();
        }
        const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        room = room.intersected(b->rect());
        if (room.width() < text.width() + icon || room.height() < text.height())
            return QStringLiteral("has %1x%2 for \"%3\", which needs %4x%5")
                .arg(room.width())
                .arg(room.height())
                .arg(TextOf(b->text()))
                .arg(text.width() + icon)
                .arg(text.height());
        return {};
    }
    if (auto *g = qobject_cast<const QGroupBox *>(W)) {
        const QRect title = TitleRect(g);
        if (!title.isEmpty() && !g->rect().contains(title))
            return QStringLiteral("draws its title \"%1\" at %2, past its edges").arg(TextOf(g->title()), RectText(title));
        return {};
    }
    return {};
}

void Walk(const QWidget *Parent, const QWidget *Root, QStringList &Faults)
{
    if (const QString cut = TextCut(Parent); !cut.isEmpty())
        Faults << Describe(Parent, Root) + QStringLiteral(" is cut: it ") + cut;
    if (KeepsItsOwnParts(Parent)) return;
    QList<const QWidget *> shown;
    for (const QObject *o : Parent->children()) {
        auto *w = qobject_cast<const QWidget *>(o);
        // Another window (a dialog, a floating gauge) is checked on its own; a widget
        // with no area shows nothing of itself or of what it holds (a collapsed pane).
        if (!w || w->isWindow() || w->isHidden() || w->size().isEmpty()) continue;
        if (IsOverlay(w)) continue;
        shown << w;
    }
    const bool stack = StacksItsChildren(Parent);
    auto *box = qobject_cast<const QGroupBox *>(Parent);
    const QRect title = box ? TitleRect(box) : QRect();
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget *w = shown[i];
        if (PlacedByTheUser(w)) {
            Walk(w, Root, Faults);
            continue;
        }
        if (!Scrolls(w) && !Parent->rect().contains(w->geometry()))
            Faults << Describe(w, Root) + QStringLiteral(" sticks out of ") + Describe(Parent, Root);
        if (!stack)
            for (int j = 0; j < i; ++j)
                if (!PlacedByTheUser(shown[j]) && shown[j]->geometry().intersects(w->geometry()))
                    Faults << Describe(w, Root) + QStringLiteral(" overlaps ") + Describe(shown[j], Root);
        if (title.intersects(w->geometry()))
            Faults << Describe(w, Root) + QStringLiteral(" covers the title of ") + Describe(Parent, Root);
        Walk(w, Root, Faults);
    }
}

} // namespace

QStringList LayoutFaults(QWidget *Window)
{
    QStringList faults;
    if (Window) Walk(Window, Window, faults);
    return faults;
}

void ExpectLaidOut(QWidget *Window, const QString &Name)
{
    if (!Window) return;
    if (!Window->isVisible()) Window->show();
    // Layouts settle over a few posted events (a label's new text, a page just shown).
    QStringList faults;
    (void)QTest::qWaitFor([&] {
        faults = LayoutFaults(Window);
        return faults.isEmpty();
    }, 2000);
    if (faults.isEmpty()) return;
    ADD_FAILURE() << qPrintable(Name) << ": " << Window->metaObject()->className() << ' '
                  << qPrintable(Window->objectName()) << ' ' << Window->width() << 'x' << Window->height()
                  << " shows what cannot be read:\n  " << qPrintable(faults.join(QStringLiteral("\n  ")));
}

} // namespace quillon::test
