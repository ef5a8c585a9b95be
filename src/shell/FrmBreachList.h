#pragma once
// The list of values outside their records, every one of them, in a window the tuner
// can keep open beside the screens while mending them, or copy: each value's name,
// what the image holds, what its record allows and where the program sets it. It opens
// (modeless) wherever the program tells such a list in a message, whose text names the
// first few.

#include <QWidget>

#include <functional>
#include <vector>

#include "ImageGate.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TfrmBreachList : public QWidget
{
public:
    explicit TfrmBreachList(QWidget *Parent = nullptr);

    // Shows Title over the list, one row per value; Place gives where each is set
    // (empty: not known).
    void ShowList(const QString &Title, const std::vector<quillon::gate::TBreach> &Breaches,
                  const std::function<QString(const QString &Name)> &Place);
    // The list as text: a heading line, then one line per value, fields apart by tabs
    // (what Copy puts on the clipboard; with rows selected, those rows only).
    QString ListText(bool SelectedOnly = false) const;

    QLabel *TitleLabel = nullptr;
    QTableWidget *List = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *CloseButton = nullptr;

    static constexpr int Columns = 4;
    static QStringList Headings();

protected:
    // Ctrl+C in the list copies rows, not the one cell the view would.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Copy();
};
