#pragma once
// A menu bar that wraps onto further rows when its entries do not fit its width,
// as the narrow main window needs: every top-level menu stays one click away
// instead of disappearing behind an overflow arrow. Each row is an ordinary
// QMenuBar, so menus, short-cuts and styles behave as usual.

#include <QList>
#include <QWidget>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QVBoxLayout;

class TWrapMenuBar : public QWidget
{
    Q_OBJECT
public:
    explicit TWrapMenuBar(QWidget *Parent = nullptr);

    // A top-level menu, or a plain entry that acts when clicked.
    QMenu *AddMenu(const QString &Title);
    void AddEntry(QAction *Action);

    // The entries in order; the rows in use.
    const QList<QAction *> &Entries() const { return m_entries; }
    std::vector<QMenuBar *> Rows() const;
    // How many entries each row holds at Width.
    std::vector<int> Split(int Width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    int EntryWidth(QAction *Action) const;
    int RowHeight() const;
    void Distribute(int Width);

    QVBoxLayout *m_layout = nullptr;
    QList<QAction *> m_entries;
    std::vector<QMenuBar *> m_rows;
    std::vector<int> m_split;
};
