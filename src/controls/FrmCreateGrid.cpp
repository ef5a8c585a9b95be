/*
 * Builds the new-grid dialog: a Create Columns box with a column count and a maximum RPM, a Create
 * Rows box with a row count and a highest row value, and OK and Cancel. BoxesChanged keeps each
 * pair of spin edits enabled only while its box is ticked, and OK only while at least one box is.
 * ExecuteForm unticks both boxes, runs the dialog modally and copies the values out only when it
 * was accepted.
 */
#include "FrmCreateGrid.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ModalRunner.h"
#include "VykGridLogic.h"

using quillon::bound::TVykGridLogic;

TfrmCreateGrid::TfrmCreateGrid(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("frmCreateGrid"));
    setWindowTitle(QStringLiteral("Create Grid"));
    auto *layout = new QGridLayout(this);
    auto *heading = new QLabel(QStringLiteral("Create New Tuning Grid"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading, 0, 0, 1, 2);

    // Gives each control the same object name as its member.
    const auto name = [](QWidget *W, const char *N) { W->setObjectName(QString::fromLatin1(N)); };
    CheckBox1 = new QCheckBox(QStringLiteral("Create Columns"), this);
    name(CheckBox1, "CheckBox1");
    // The counts up to the grid's storage, 48 columns and 32 rows. A count of 1 is
    // taken as typed, and the map, which needs two breakpoints to space, refuses it
    // with a message (the box would otherwise put its last count back unseen).
    RxSpinEdit1 = new QSpinBox(this);
    name(RxSpinEdit1, "RxSpinEdit1");
    RxSpinEdit1->setRange(1, TVykGridLogic::MaxColumns);
    // 11 columns and 11 rows are only the first counts; ExecuteForm does not reset the spin edits,
    // so a reused dialog shows the values entered last.
    RxSpinEdit1->setValue(11);
    RxSpinEdit2 = new QDoubleSpinBox(this);
    name(RxSpinEdit2, "RxSpinEdit2");
    // Whole RPM only, from 0 to 32000.
    RxSpinEdit2->setDecimals(0);
    RxSpinEdit2->setRange(0, 32000);
    RxSpinEdit2->setValue(9500);
    CheckBox2 = new QCheckBox(QStringLiteral("Create Rows"), this);
    name(CheckBox2, "CheckBox2");
    RxSpinEdit3 = new QSpinBox(this);
    name(RxSpinEdit3, "RxSpinEdit3");
    RxSpinEdit3->setRange(1, TVykGridLogic::MaxRows);
    RxSpinEdit3->setValue(11);
    RxSpinEdit4 = new QDoubleSpinBox(this);
    name(RxSpinEdit4, "RxSpinEdit4");
    // Three decimal places and half-unit steps for the row maximum, from -100 to 400; it starts at
    // the spin box's default of 0.
    RxSpinEdit4->setDecimals(3);
    RxSpinEdit4->setRange(-100, 400);
    RxSpinEdit4->setSingleStep(0.5);
    // The four spin edits share right alignment and a 100-pixel minimum width.
    for (QAbstractSpinBox *spin : {static_cast<QAbstractSpinBox *>(RxSpinEdit1), static_cast<QAbstractSpinBox *>(RxSpinEdit2),
                                   static_cast<QAbstractSpinBox *>(RxSpinEdit3), static_cast<QAbstractSpinBox *>(RxSpinEdit4)}) {
        spin->setAlignment(Qt::AlignRight);
        spin->setMinimumWidth(100);
    }

    layout->addWidget(CheckBox1, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Number of columns"), this), 2, 0);
    layout->addWidget(RxSpinEdit1, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Maximum RPM"), this), 3, 0);
    layout->addWidget(RxSpinEdit2, 3, 1);
    layout->addWidget(CheckBox2, 4, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Number of Rows"), this), 5, 0);
    layout->addWidget(RxSpinEdit3, 5, 1);
    layout->addWidget(new QLabel(QStringLiteral("Maxium Row Value"), this), 6, 0);
    layout->addWidget(RxSpinEdit4, 6, 1);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    name(BitBtn1, "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    name(BitBtn2, "BitBtn2");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons, 7, 0, 1, 2);

    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmCreateGrid::BoxesChanged);
    connect(CheckBox2, &QCheckBox::toggled, this, &TfrmCreateGrid::BoxesChanged);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Run once so that the unticked start leaves every spin edit and OK disabled.
    BoxesChanged();
}

void TfrmCreateGrid::BoxesChanged()
{
    const bool cols = CheckBox1->isChecked(), rows = CheckBox2->isChecked();
    RxSpinEdit1->setEnabled(cols);
    RxSpinEdit2->setEnabled(cols);
    RxSpinEdit3->setEnabled(rows);
    RxSpinEdit4->setEnabled(rows);
    BitBtn1->setEnabled(cols || rows);
}

bool TfrmCreateGrid::ExecuteForm(int &NumofCols, int &NumOfRows, double &MaxColValue, double &MaxRowValue,
                                 bool &CreateCols, bool &CreateRows)
{
    // The axes are unticked on every call, while the counts and maxima keep their last values.
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    // On Cancel or close, the output arguments are left untouched.
    if (quillon::bound::RunModal(*this) != QDialog::Accepted) return false;
    // OK is only pressed while a box is ticked; a result without one counts as cancelled.
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked()) return false;
    // All four values are copied, including those of an unticked axis; CreateCols and CreateRows
    // tell the caller which to use.
    NumofCols = RxSpinEdit1->value();
    NumOfRows = RxSpinEdit3->value();
    MaxColValue = RxSpinEdit2->value();
    MaxRowValue = RxSpinEdit4->value();
    CreateCols = CheckBox1->isChecked();
    CreateRows = CheckBox2->isChecked();
    return true;
}

#include "moc_FrmCreateGrid.cpp"
