#pragma once
// TfrmCreateGrid: the dialog that asks for the size and the highest breakpoints of a
// new tuning map. The caller sets the ranges and steps of the two maximum values.

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

class TfrmCreateGrid : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateGrid(QWidget *AOwner = nullptr);

    QCheckBox *CheckBox1 = nullptr;        // "Create Columns"
    QSpinBox *RxSpinEdit1 = nullptr;       // "Number of columns", 1 to 48
    QDoubleSpinBox *RxSpinEdit2 = nullptr; // "Maximum RPM"
    QCheckBox *CheckBox2 = nullptr;        // "Create Rows"
    QSpinBox *RxSpinEdit3 = nullptr;       // "Number of Rows", 1 to 32
    QDoubleSpinBox *RxSpinEdit4 = nullptr; // "Maxium Row Value"
    QPushButton *BitBtn1 = nullptr;        // OK, enabled while a box is ticked
    QPushButton *BitBtn2 = nullptr;        // Cancel

    // Both boxes start unticked. On OK: the counts, the two maxima and which axes to
    // create, and True; False when cancelled.
    bool ExecuteForm(int &NumofCols, int &NumOfRows, double &MaxColValue, double &MaxRowValue, bool &CreateCols,
                     bool &CreateRows);

private:
    void BoxesChanged();
};
