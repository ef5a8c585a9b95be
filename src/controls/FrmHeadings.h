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

    // Shows Col and Row; on OK they receive the values typed and the result is True.
    // A typed value outside its spin edit's range, or text that is no number, is
    // refused with a message and the dialog stays open. A proposed value outside the
    // range shows as the range's nearest end. Anything else leaves them unchanged.
    bool FormExecute(double &Col, double &Row);
    // After FormExecute returned True: whether each value differs from what the edit
    // showed when the form opened (a proposal outside the range shows as its nearest
    // end; left so, it is no change).
    bool ColChanged() const { return FColChanged; }
    bool RowChanged() const { return FRowChanged; }
    // The spin edits show their values with the places of the grid's heading formats
    // (a number format such as "###0" or "##0.00 Kpa"; no places without a decimal
    // point). The caller sets them before the ranges, which keep to the places.
    void SetHeadingFormats(const QString &ColFormat, const QString &RowFormat);
    // The places after the decimal point of a number format.
    static int FormatPlaces(const QString &Format);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // OK: accepts unless a typed text is refused.
    void Confirm();
    // The text last typed into a spin edit, taken before the edit puts back its last
    // good value when it loses focus or takes Enter; empty when nothing was typed.
    QString FTyped1, FTyped2;
    bool FColChanged = false, FRowChanged = false;
};
