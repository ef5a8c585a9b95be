/*
 * Lays the entries out over a column of plain QMenuBar rows. Split measures each visible entry as
 * a menu bar would and starts a new row whenever the next entry would pass the width. Distribute
 * moves the actions into that many rows, creating rows when more are needed and hiding spare ones,
 * which are never deleted. Adding an entry and every resize both redistribute. heightForWidth
 * reports the row count times one bar's height, so the layout gives the widget room for every row.
 */
#include "WrapMenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

TWrapMenuBar::TWrapMenuBar(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    m_layout = new QVBoxLayout(this);
    // With no margins and no spacing, the rows stack with no gap, so the height is exactly the
    // rows times the row height.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QMenu *TWrapMenuBar::AddMenu(const QString &Title)
{
    auto *menu = new QMenu(Title, this);
    AddEntry(menu->menuAction());
    return menu;
}

void TWrapMenuBar::AddEntry(QAction *Action)
{
    m_entries << Action;
    // Clearing the cached split makes Distribute rebuild even when the row counts come out
    // unchanged, since the new action still has to be placed.
    m_split.clear();
    // Before the widget is laid out its width is 0, so the split uses the width from sizeHint
    // (240).
    Distribute(width() > 0 ? width() : sizeHint().width());
    updateGeometry();
}

std::vector<QMenuBar *> TWrapMenuBar::Rows() const
{
    std::vector<QMenuBar *> out;
    for (size_t r = 0; r < m_split.size() && r < m_rows.size(); ++r) out.push_back(m_rows[r]);
    return out;
}

int TWrapMenuBar::EntryWidth(QAction *Action) const
{
    // As a menu bar sizes its items: the text, the style's item padding, the spacing.
    const QMenuBar *probe = m_rows.empty() ? nullptr : m_rows.front();
    const QWidget *w = probe ? static_cast<const QWidget *>(probe) : this;
    QStyleOptionMenuItem opt;
    opt.initFrom(w);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = Action->text();
    const QSize text = w->fontMetrics().size(Qt::TextShowMnemonic, Action->text());
    const QSize item = w->style()->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, w);
    return item.width() + w->style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, w);
}

int TWrapMenuBar::RowHeight() const
{
    if (!m_rows.empty()) return m_rows.front()->sizeHint().height();
    // With no row yet, a throwaway menu bar gives the height.
    QMenuBar probe;
    return probe.sizeHint().height();
}

std::vector<int> TWrapMenuBar::Split(int Width) const
{
    const QWidget *w = m_rows.empty() ? static_cast<const QWidget *>(this) : m_rows.front();
    // Counted on both sides of every row.
    const int margins = 2 * (w->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, w)
                             + w->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, w));
    std::vector<int> rows;
    int used = margins;
    for (QAction *a : m_entries) {
        if (!a->isVisible()) continue;
        const int need = EntryWidth(a);
        // For example, at width 300 with margins 6 and three entries 100 wide: the first entry
        // opens a row (used 106), the second fits (206), and the third would reach 306, so it
        // opens a second row, giving {2, 1}. An entry wider than Width still gets a row of its
        // own.
        if (rows.empty() || used + need > Width) {
            rows.push_back(0);
            used = margins;
        }
        ++rows.back();
        used += need;
    }
    return rows;
}

void TWrapMenuBar::Distribute(int Width)
{
    const std::vector<int> split = Split(Width);
    // The cache means that a resize which keeps the same split does no work.
    if (split == m_split) return;
    m_split = split;
    while (m_rows.size() < split.size()) {
        auto *bar = new QMenuBar(this);
        bar->setNativeMenuBar(false);
        bar->setObjectName(QStringLiteral("MenuRow%1").arg(m_rows.size() + 1));
        m_layout->addWidget(bar);
        m_rows.push_back(bar);
    }
    for (QMenuBar *bar : m_rows)
        for (QAction *a : bar->actions()) bar->removeAction(a);
    size_t row = 0;
    int inRow = 0;
    for (QAction *a : m_entries) {
        if (!a->isVisible()) continue;
        // Moves to the next row once the current one holds its count.
        while (row < split.size() && inRow >= split[row]) {
            ++row;
            inRow = 0;
        }
        if (row >= m_rows.size()) break;
        m_rows[row]->addAction(a);
        ++inRow;
    }
    // With no visible entries the split is empty, so every row is hidden.
    for (size_t r = 0; r < m_rows.size(); ++r) m_rows[r]->setVisible(r < split.size());
    updateGeometry();
}

int TWrapMenuBar::heightForWidth(int Width) const
{
    // At least one row's height, even with no visible entries.
    return int(std::max<size_t>(1, Split(Width).size())) * RowHeight();
}

QSize TWrapMenuBar::sizeHint() const
{
    const int w = width() > 0 ? width() : 240;
    return {w, heightForWidth(w)};
}

QSize TWrapMenuBar::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 240)}; }

void TWrapMenuBar::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Runs on every resize so the rows follow the width the layout gives.
    Distribute(Event->size().width());
}

#include "moc_WrapMenuBar.cpp"
