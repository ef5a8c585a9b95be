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

#include <set>

QStringList TfrmBreachList::Headings()
{
    return {QStringLiteral("Setting"), QStringLiteral("Holds"), QStringLiteral("Allowed"), QStringLiteral("Where it is set")};
}

TfrmBreachList::TfrmBreachList(QWidget *Parent) : QWidget(Parent, Qt::Window)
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
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setWordWrap(false);
    List->verticalHeader()->setVisible(false);
    List->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(List, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CopyButton = new QPushButton(QStringLiteral("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(QStringLiteral("Copies the list (the selected rows, when there are any) as text"));
    CloseButton = new QPushButton(QStringLiteral("C&lose"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CopyButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(CopyButton, &QPushButton::clicked, this, [this] { Copy(); });
    List->installEventFilter(this);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Room for the four columns on a laptop's screen (1280 x 800), and less when asked.
    resize(760, 380);
    setMinimumSize(420, 220);
}

void TfrmBreachList::ShowList(const QString &Title, const std::vector<quillon::gate::TBreach> &Breaches,
                              const std::function<QString(const QString &Name)> &Place)
{
    TitleLabel->setText(Breaches.size() == 1 ? Title + QStringLiteral(" 1 value:")
                                             : Title + QStringLiteral(" %1 values:").arg(Breaches.size()));
    List->clearContents();
    List->setRowCount(int(Breaches.size()));
    for (size_t i = 0; i < Breaches.size(); ++i) {
        const quillon::gate::TBreach &b = Breaches[i];
        const QString fields[Columns] = {b.Name, b.Value, b.Range, Place ? Place(b.Name) : QString()};
        for (int c = 0; c < Columns; ++c) {
            auto *item = new QTableWidgetItem(fields[c]);
            item->setToolTip(b.Text());
            List->setItem(int(i), c, item);
        }
    }
    List->resizeColumnsToContents();
    List->horizontalHeader()->setStretchLastSection(true);
    if (!isVisible()) show();
    raise();
}

void TfrmBreachList::Copy()
{
    const bool selected = !List->selectionModel()->selectedRows().isEmpty();
    QApplication::clipboard()->setText(ListText(selected));
}

bool TfrmBreachList::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == List && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

QString TfrmBreachList::ListText(bool SelectedOnly) const
{
    std::set<int> rows;
    if (SelectedOnly)
        for (const QModelIndex &i : List->selectionModel()->selectedRows()) rows.insert(i.row());
    QStringList lines{Headings().join(QLatin1Char('\t'))};
    for (int r = 0; r < List->rowCount(); ++r) {
        if (SelectedOnly && !rows.count(r)) continue;
        QStringList fields;
        for (int c = 0; c < Columns; ++c) fields << (List->item(r, c) ? List->item(r, c)->text() : QString());
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
