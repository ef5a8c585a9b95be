#include "FrmHeadings.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ModalRunner.h"

namespace {
// Without a range from the caller a spin edit takes any value.
constexpr double kOpenRange = 1e9;

QDoubleSpinBox *SpinEdit(QWidget *Parent, const char *Name, int Decimals)
{
    auto *spin = new QDoubleSpinBox(Parent);
    spin->setObjectName(QString::fromLatin1(Name));
    spin->setDecimals(Decimals);
    spin->setRange(-kOpenRange, kOpenRange);
    spin->setAlignment(Qt::AlignRight);
    spin->setMinimumWidth(120);
    return spin;
}
} // namespace

TfrmHeadings::TfrmHeadings(QWidget *AOwner) : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmHeadings"));
    setWindowTitle(QStringLiteral("Column and Row headings"));
    auto *layout = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Column and Row headings"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    RxSpinEdit1 = SpinEdit(this, "RxSpinEdit1", 0);
    RxSpinEdit2 = SpinEdit(this, "RxSpinEdit2", 4);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Column Value"), this), 1, 0);
    layout->addWidget(RxSpinEdit1, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Row Value"), this), 2, 0);
    layout->addWidget(RxSpinEdit2, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmHeadings::FormExecute(double &Col, double &Row)
{
    RxSpinEdit1->setValue(Col);
    RxSpinEdit2->setValue(Row);
    BitBtn1->setFocus();
    if (quillon::bound::RunModal(*this) != QDialog::Accepted) return false;
    const auto within = [](const QDoubleSpinBox *Spin) {
        return std::clamp(Spin->value(), Spin->minimum(), Spin->maximum());
    };
    Col = within(RxSpinEdit1);
    Row = within(RxSpinEdit2);
    return true;
}

#include "moc_FrmHeadings.cpp"
