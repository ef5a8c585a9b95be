#pragma once
// TfrmInput: the value-entry dialog the map grid opens for "%" (increase by a
// percentage), "$" (decrease by a percentage), "+" (change by a value) and "="
// (set to a value). The application owns one such dialog and every map grid opens it,
// so it outlives any grid.

#include <QDialog>
#include <QString>

#include <optional>

class QDoubleSpinBox;
class QLabel;

namespace quillon::bound {

// The dialog's heading for the character that opened it.
QString InputHeading(const QString &KeyChar);
// The change the grid applies for an entered Value: a share for "%" (and its negative
// for "$"), the value itself for "+" and "=".
double InputChangeValue(const QString &KeyChar, double Value);

} // namespace quillon::bound

class TfrmInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInput(QWidget *AOwner = nullptr);

    // The character that opened the dialog, whether the entry is to be applied, and
    // the change to apply.
    QString KeyChar;
    bool Save = false;
    double ChangeValue = 0;

    QLabel *Label1 = nullptr;              // the bold heading
    QDoubleSpinBox *RxCalcEdit1 = nullptr; // the number typed

    // Shows the dialog modally for Key; the change to apply, or nothing when cancelled.
    // Opener: what the form opens over (it opens centred on Opener's window and stays
    // above it); none: wherever it was.
    std::optional<double> Execute(QChar Key, const QWidget *Opener = nullptr);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void done(int Result) override;

private:
    void FormShow();
};

// The application's value-entry dialog, made on first use and kept until the
// application ends.
TfrmInput &ValueEntryDialog();
