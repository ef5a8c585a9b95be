/*
 * Lists the values that lie outside their records in a modeless table, and lets the user copy rows
 * or jump to the screen that shows a value. ShowList fills the table from a vector of breaches. It
 * keeps a copy in FBreaches and, in the parallel FCanGo, records whether the Shown callback found
 * a screen for each row. GoToRow and UpdateGoTo read both by the table's row index, so rows must
 * stay in the order ShowList wrote them. The Go To button, a double-click and a change of current
 * cell all lead into those two methods, and OnGoTo does the jump itself.
 */
#include "FrmBreachList.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <set>

// The column titles in the order ShowList fills fields[0] to fields[4]. The same list heads the
// table and forms the first line of ListText, so copied text and view share one order; its count
// must equal Columns.
QStringList TfrmBreachList::Headings()
{
    return {QStringLiteral("Where it is set"), QStringLiteral("Setting"), QStringLiteral("Cell [row, column]"),
            QStringLiteral("Holds"), QStringLiteral("Allowed")};
}

// A dialog's window, never modal: the window system keeps it in front of the window it
// belongs to (BelongTo).
TfrmBreachList::TfrmBreachList(QWidget *Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmBreachList"));
    setWindowTitle(QStringLiteral("Values outside their records"));
    auto *layout = new QVBoxLayout(this);
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setWordWrap(true);
    TitleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(TitleLabel);

    List = new QTableWidget(0, Columns, this);
    List->setObjectName(QStringLiteral("List"));
    List->setHorizontalHeaderLabels(Headings());
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected, and several at once, because Copy and ListText work on selected
    // rows rather than cells.
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setWordWrap(false);
    List->verticalHeader()->setVisible(false);
    List->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(List, 1);

    auto *buttons = new QHBoxLayout;
    GoToButton = new QPushButton(QStringLiteral("&Go To"), this);
    GoToButton->setObjectName(QStringLiteral("GoToButton"));
    GoToButton->setToolTip(QStringLiteral("Opens the screen that shows the selected value and selects it"));
    // Stays disabled until UpdateGoTo finds a current row that a screen shows while an OnGoTo
    // handler is set.
    GoToButton->setEnabled(false);
    buttons->addWidget(GoToButton);
    buttons->addStretch(1);
    CopyButton = new QPushButton(QStringLiteral("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(QStringLiteral("Copies the list (the selected rows, when there are any) as text"));
    CloseButton = new QPushButton(QStringLiteral("C&lose"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CopyButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(GoToButton, &QPushButton::clicked, this, [this] { GoToRow(); });
    // A double-click passes its own row, and GoToRow checks that row against FCanGo just as it
    // checks the current one.
    connect(List, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) { GoToRow(Row); });
    connect(List, &QTableWidget::currentCellChanged, this, [this] { UpdateGoTo(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { Copy(); });
    // Lets eventFilter see the table's key presses first, so Ctrl+C copies rows.
    List->installEventFilter(this);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Room for the five columns on a laptop's screen (1280 x 800), and less when asked.
    resize(960, 400);
    setMinimumSize(420, 220);
}

void TfrmBreachList::ShowList(const QString &Title, const std::vector<quillon::gate::TBreach> &Breaches,
                              const TShown &Shown, const std::function<QString(const QString &Name)> &Place)
{
    // The title gets the count phrase from ValueCount and a colon, e.g. Title, a space, the count
    // text, then ':'.
    TitleLabel->setText(Title + QLatin1Char(' ') + quillon::gate::ValueCount(Breaches.size()) + QLatin1Char(':'));
    FBreaches = Breaches;
    // FCanGo starts all false and is sized with FBreaches, so both match the row count set just
    // below.
    FCanGo.assign(Breaches.size(), false);
    List->clearContents();
    List->setRowCount(int(Breaches.size()));
    for (size_t i = 0; i < Breaches.size(); ++i) {
        const quillon::gate::TBreach &b = Breaches[i];
        // With no Shown callback, every row takes the branch for values no screen shows.
        const std::optional<TShownSetting> s = Shown ? Shown(b) : std::nullopt;
        FCanGo[i] = s.has_value();
        QString fields[Columns];
        if (s) {
            // The screen alone when the setting has no page, else "Screen > Page".
            const QString where = s->Page.isEmpty() ? s->Screen : s->Screen + QStringLiteral(" > ") + s->Page;
            fields[0] = where;
            fields[1] = s->Label;
            fields[2] = s->Cell;
            fields[3] = s->Value;
            fields[4] = s->Range;
        } else {
            // No screen shows it: the parameter as the ECU names it.
            fields[0] = Place ? Place(b.Name) : QString();
            if (fields[0].isEmpty()) fields[0] = QStringLiteral("No screen shows it");
            fields[1] = b.Name;
            fields[3] = b.Value;
            fields[4] = b.Range;
        }
        for (int c = 0; c < Columns; ++c) {
            auto *item = new QTableWidgetItem(fields[c]);
            // Rows that can be gone to add the double-click hint under the breach's own text.
            item->setToolTip(s ? QStringLiteral("%1\nDouble-click to go to it").arg(b.Text()) : b.Text());
            List->setItem(int(i), c, item);
        }
    }
    List->resizeColumnsToContents();
    // Set again after sizing the columns so the last column still takes the remaining width.
    List->horizontalHeader()->setStretchLastSection(true);
    // Makes row 0 current without selecting it. UpdateGoTo can then judge the first row, while
    // Copy, with nothing selected, still copies the whole list.
    if (!Breaches.empty()) List->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    UpdateGoTo();
    // Shown only when hidden, so a list already open keeps its place; raise brings it to the front
    // either way.
    if (!isVisible()) show();
    raise();
}

void TfrmBreachList::ClearList()
{
    // Empties both vectors along with the table, so UpdateGoTo disables Go To before the window
    // closes.
    FBreaches.clear();
    FCanGo.clear();
    List->clearContents();
    List->setRowCount(0);
    TitleLabel->clear();
    UpdateGoTo();
    close();
}

void TfrmBreachList::BelongTo(QWidget *Window)
{
    if (!Window || Window == this) return;
    // winId gives both widgets native windows, so windowHandle below returns a QWindow rather than
    // null.
    winId();
    Window->winId();
    QWindow *list = windowHandle(), *over = Window->windowHandle();
    // Nothing to do when the transient parent is already Window, which avoids a needless hide and
    // show.
    if (!list || !over || list->transientParent() == over) return;
    list->setTransientParent(over);
    // The window system hears whose the list is as it is shown.
    if (isVisible()) {
        // The geometry is saved and restored around the hide and show, so the list reappears where
        // it was.
        const QRect at = geometry();
        hide();
        setGeometry(at);
        show();
    }
}

void TfrmBreachList::UpdateGoTo()
{
    const int row = List->currentRow();
    // A current row of -1 disables the button, as does a row beyond FCanGo, an unshown value or no
    // OnGoTo handler.
    GoToButton->setEnabled(row >= 0 && size_t(row) < FCanGo.size() && FCanGo[size_t(row)] && OnGoTo);
}

bool TfrmBreachList::GoToRow(int Row)
{
    // -1 stands for the current row, which the Go To button relies on.
    if (Row < 0) Row = List->currentRow();
    if (Row < 0 || size_t(Row) >= FBreaches.size() || !FCanGo[size_t(Row)] || !OnGoTo) return false;
    // The result is OnGoTo's own, false when it could not open the screen.
    return OnGoTo(FBreaches[size_t(Row)]);
}

void TfrmBreachList::Copy()
{
    // Any selected row switches copying to the selected rows only; otherwise the whole list is
    // copied.
    const bool selected = !List->selectionModel()->selectedRows().isEmpty();
    QApplication::clipboard()->setText(ListText(selected));
}

bool TfrmBreachList::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only key presses in the table that match the platform's copy shortcut are taken, and
    // returning true keeps the table from copying its single cell.
    if (Watched == List && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

QString TfrmBreachList::ListText(bool SelectedOnly) const
{
    // Holds the selected rows for lookup; lines still come out in table order, since the loop
    // below walks rows top to bottom.
    std::set<int> rows;
    if (SelectedOnly)
        for (const QModelIndex &i : List->selectionModel()->selectedRows()) rows.insert(i.row());
    QStringList lines{Headings().join(QLatin1Char('\t'))};
    for (int r = 0; r < List->rowCount(); ++r) {
        if (SelectedOnly && !rows.count(r)) continue;
        QStringList fields;
        // A missing item gives an empty field, so every line keeps five fields and four tabs.
        for (int c = 0; c < Columns; ++c) fields << (List->item(r, c) ? List->item(r, c)->text() : QString());
        lines << fields.join(QLatin1Char('\t'));
    }
    // The heading plus two rows gives three lines joined by newlines, with a final newline after
    // the last.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
