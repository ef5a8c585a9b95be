#pragma once
// TfrmHeadings: the dialog in which a tuning screen lets the user type the column and
// row breakpoint values of a map cell. The caller sets each spin edit's range and
// step before FormExecute.

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

class TfrmHeadings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHeadings(QWidget *AOwner = nullptr);

    QLabel *Label1 = nullptr;              // "Column and Row headings"
    QDoubleSpinBox *RxSpinEdit1 = nullptr; // "Column Value", whole numbers
    QDoubleSpinBox *RxSpinEdit2 = nullptr; // "Row Value", four decimals
    QPushButton *BitBtn1 = nullptr;        // OK
    QPushButton *BitBtn2 = nullptr;        // Cancel

    // Shows Col and Row; on OK they receive the values typed, each held within its
    // spin edit's range, and the result is True. Anything else leaves them unchanged.
    bool FormExecute(double &Col, double &Row);
};
