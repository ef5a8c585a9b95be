#include "FrmAbout.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "FrmWarning.h"
#include "Navigation.h"

TfrmAbout::TfrmAbout(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);
    ProductName = new QLabel(QStringLiteral("Quillon Tuning System"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setAlignment(Qt::AlignCenter);
    QFont f = ProductName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    ProductName->setFont(f);
    layout->addWidget(ProductName);
    auto *what = new QLabel(QStringLiteral("Tuning, live data and logging for VYK engine control units."), this);
    what->setAlignment(Qt::AlignCenter);
    what->setWordWrap(true);
    layout->addWidget(what);
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty()) {
        auto *v = new QLabel(QStringLiteral("Version ") + version, this);
        v->setAlignment(Qt::AlignCenter);
        layout->addWidget(v);
    }
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::close);
    setMinimumWidth(360);
}

void TfrmAbout::showEvent(QShowEvent *Event)
{
    if (!Event->spontaneous()) CentreOnScreen(this);
    QDialog::showEvent(Event);
}

TfrmShortcuts::TfrmShortcuts(QWidget *Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmShortcuts"));
    setWindowTitle(QStringLiteral("Short cuts"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Keys = new QTableWidget(10, 2, this);
    Keys->setObjectName(QStringLiteral("Keys"));
    Keys->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Goes to")});
    Keys->verticalHeader()->hide();
    Keys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Keys->setSelectionMode(QAbstractItemView::NoSelection);
    Keys->setFocusPolicy(Qt::NoFocus);
    for (int n = 1; n <= 10; ++n) {
        QString where = n == 1 ? QStringLiteral("Short cuts (this window)")
                               : quillon::shell::nav::FunctionKeyRoot(n).section(QStringLiteral(" ("), 0, 0);
        if (n == 9) where += QStringLiteral(" (the tune analyser on the fuel screen)");
        Keys->setItem(n - 1, 0, new QTableWidgetItem(QStringLiteral("F%1").arg(n)));
        Keys->setItem(n - 1, 1, new QTableWidgetItem(where));
    }
    Keys->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Keys->horizontalHeader()->setStretchLastSection(true);
    Keys->resizeRowsToContents();
    layout->addWidget(Keys);
    int h = Keys->horizontalHeader()->height() + 4;
    for (int r = 0; r < Keys->rowCount(); ++r) h += Keys->rowHeight(r);
    Keys->setMinimumHeight(h);
    resize(400, h + 20);
}
