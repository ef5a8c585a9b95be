#pragma once
// TWrapTabs: the tabs of a page control as rows of buttons that wrap at the width
// they are given, so every tab stays whole and readable where one row of tabs would
// run past the window's edge. The page control's own tab bar is hidden; the buttons
// follow its tabs (text, shown, enabled, current) whenever Sync runs and whenever
// its page changes.

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QScrollArea;
class QTabWidget;

namespace quillon::screens {

class TWrapTabs : public QWidget
{
    Q_OBJECT
public:
    // Put in the place of Pages' tab bar, above Pages in its parent's box layout.
    explicit TWrapTabs(QTabWidget &Pages);

    // The buttons again from the tabs (after tabs are shown, hidden, enabled, renamed).
    void Sync();
    // The button of tab Index.
    QAbstractButton *Button(int Index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Of Width, what a scroll area around the buttons shows of them from their left
    // edge: the rows wrap there, so no tab lies where only scrolling reaches.
    int Room(int Width) const;
    void WatchScrollArea();

    // Lays the shown buttons out in rows of at most Width; moves them when Move is
    // set. The height the rows take.
    int Place(int Width, bool Move) const;

    QTabWidget &FPages;
    std::vector<QAbstractButton *> FButtons;
    QPointer<QScrollArea> FScroll;
};

} // namespace quillon::screens
