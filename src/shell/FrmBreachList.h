#pragma once
// The list of values outside their records, every one of them, in a window the tuner
// can keep open beside the screens while mending them, or copy: where each is set
// (screen and page), its label, its cell as the grid draws it ([row, column], row 0 at
// the top), what it holds and what its record allows, in the units the screen shows.
// "Go To" (or a double-click) opens the screen on the control and selects the cell.
// It opens (modeless) wherever the program tells such a list; the message says how
// many values there are and points here.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "ImageGate.h"
#include "ScreenProtocol.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TfrmBreachList : public QWidget
{
public:
    explicit TfrmBreachList(QWidget *Parent = nullptr);

    // Shows Title over the list, one row per value. Shown gives how a screen shows
    // each (nothing: no screen shows it); Place, for those, where it is set by name
    // (empty: not known).
    using TShown = std::function<std::optional<TShownSetting>(const quillon::gate::TBreach &)>;
    void ShowList(const QString &Title, const std::vector<quillon::gate::TBreach> &Breaches, const TShown &Shown,
                  const std::function<QString(const QString &Name)> &Place);
    // Opens the screen on a value's control and selects it; false when no screen shows
    // it. Set by the main window.
    std::function<bool(const quillon::gate::TBreach &)> OnGoTo;
    // The list shows as Window's own (in front of it, coming to the front with it);
    // Window is the screen whose command the list tells of, or the main window.
    void BelongTo(QWidget *Window);
    // Lists nothing (what it listed is gone) and closes.
    void ClearList();
    // Goes to the value of the list's row (the current one when -1).
    bool GoToRow(int Row = -1);
    // The list as text: a heading line, then one line per value, fields apart by tabs
    // (what Copy puts on the clipboard; with rows selected, those rows only).
    QString ListText(bool SelectedOnly = false) const;

    QLabel *TitleLabel = nullptr;
    QTableWidget *List = nullptr;
    QPushButton *GoToButton = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *CloseButton = nullptr;

    static constexpr int Columns = 5;
    static QStringList Headings();

protected:
    // Ctrl+C in the list copies rows, not the one cell the view would.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Copy();
    void UpdateGoTo();
    std::vector<quillon::gate::TBreach> FBreaches;
    std::vector<bool> FCanGo;
};
