/*
 * Shows a tab widget's pages as checkable tool buttons that wrap into rows, in place of its hidden
 * tab bar. Clicking a button selects its page, and each page change runs Sync, which copies tab
 * text, visibility, enabled state and the current page onto the buttons. Place does all the
 * layout: with Move false it only measures, for heightForWidth and the size hints, and with Move
 * true it positions the buttons. Room narrows the width to what an enclosing scroll area shows;
 * that area is found on first show and followed on its viewport's resizes.
 */
#include "WrapTabs.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace quillon::screens {

namespace {
constexpr int Gap = 2;
}

TWrapTabs::TWrapTabs(QTabWidget &Pages) : QWidget(Pages.parentWidget()), FPages(Pages)
{
    setObjectName(Pages.objectName() + QStringLiteral("Tabs"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < Pages.count(); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(Pages.widget(i)->objectName() + QStringLiteral("Tab"));
        b->setCheckable(true);
        // Auto-exclusive buttons that share one parent act as a radio group, so checking one
        // unchecks the rest.
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, [this, i] { FPages.setCurrentIndex(i); });
        FButtons.push_back(b);
    }
    Pages.tabBar()->hide();
    // Outside a box layout, or when Pages is not in that layout, the widget is only parented, not
    // placed.
    if (auto *box = qobject_cast<QBoxLayout *>(Pages.parentWidget() ? Pages.parentWidget()->layout() : nullptr)) {
        const int at = box->indexOf(&Pages);
        if (at >= 0) box->insertWidget(at, this);
    }
    connect(&Pages, &QTabWidget::currentChanged, this, [this] { Sync(); });
    Sync();
}

QAbstractButton *TWrapTabs::Button(int Index) const
{
    return Index >= 0 && Index < int(FButtons.size()) ? FButtons[size_t(Index)] : nullptr;
}

void TWrapTabs::Sync()
{
    for (int i = 0; i < int(FButtons.size()) && i < FPages.count(); ++i) {
        QAbstractButton *b = FButtons[size_t(i)];
        b->setText(FPages.tabText(i));
        b->setVisible(FPages.isTabVisible(i));
        b->setEnabled(FPages.isTabEnabled(i));
        b->setChecked(i == FPages.currentIndex());
    }
    updateGeometry();
    Place(Room(width()), true);
}

int TWrapTabs::Place(int Width, bool Move) const
{
    int x = 0, y = 0, row = 0;
    for (QAbstractButton *b : FButtons) {
        if (b->isHidden()) continue;
        const QSize s = b->sizeHint();
        // x > 0 lets a button wider than Width take a row alone rather than open an empty row.
        // E.g. width 100, buttons 60 and 50 wide and 20 high: 62 + 50 > 100, so the second button
        // goes to (0, 22).
        if (x > 0 && x + s.width() > Width) {
            x = 0;
            y += row + Gap;
            row = 0;
        }
        if (Move) b->setGeometry(x, y, s.width(), s.height());
        x += s.width() + Gap;
        row = std::max(row, s.height());
    }
    return y + row;
}

int TWrapTabs::Room(int Width) const
{
    if (!FScroll || !FScroll->widget()) return Width;
    const int left = mapTo(FScroll->widget(), QPoint(0, 0)).x();
    // left is the widget's offset in the scrolled content; a result that is not positive falls
    // back to Width.
    const int shown = FScroll->viewport()->width() - left;
    return shown > 0 ? std::min(Width, shown) : Width;
}

void TWrapTabs::WatchScrollArea()
{
    if (FScroll) return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            FScroll = area;
            area->viewport()->installEventFilter(this);
            updateGeometry();
            return;
        }
}

bool TWrapTabs::eventFilter(QObject *Watched, QEvent *Event)
{
    if (FScroll && Watched == FScroll->viewport() && Event->type() == QEvent::Resize) {
        updateGeometry();
        Place(Room(width()), true);
    }
    return QWidget::eventFilter(Watched, Event);
}

void TWrapTabs::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    WatchScrollArea();
    Place(Room(width()), true);
}

int TWrapTabs::heightForWidth(int Width) const { return Place(Room(Width), false); }

QSize TWrapTabs::sizeHint() const
{
    int w = 0;
    for (QAbstractButton *b : FButtons)
        if (!b->isHidden()) w += b->sizeHint().width() + Gap;
    return {std::max(0, w - Gap), Place(std::max(1, w), false)};
}

QSize TWrapTabs::minimumSizeHint() const
{
    // At least half the tabs side by side: two rows (three where the widths fall
    // unevenly), not a column of buttons.
    int widest = 0, total = 0;
    for (QAbstractButton *b : FButtons)
        if (!b->isHidden()) {
            widest = std::max(widest, b->sizeHint().width());
            total += b->sizeHint().width() + Gap;
        }
    // E.g. widths 80, 60 and 40 give a total of 186 with gaps, so w = 93, which Place fills as
    // three rows: 80, then 60, then 40.
    const int w = std::max(widest, (total + 1) / 2);
    return {w, Place(w, false)};
}

void TWrapTabs::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    Place(Room(Event->size().width()), true);
}

} // namespace quillon::screens

#include "moc_WrapTabs.cpp"
