/*
 * Runs the value-entry dialog and turns the number typed into the change the grid applies. Execute
 * stores the opening key, resets the field and heading through FormShow, places the form over the
 * opener's window and runs it modally. done then converts the entered number with
 * InputChangeValue, and Save tells Execute whether to return it. ValueEntryDialog makes one shared
 * instance on first use, and a post routine deletes it when the application shuts down.
 */
#include "FrmInput.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ModalRunner.h"
#include "ScreenProtocol.h"

namespace quillon::bound {

QString InputHeading(const QString &KeyChar)
{
    if (KeyChar == QLatin1String("%")) return QStringLiteral("Increase by Percentage");
    if (KeyChar == QLatin1String("$")) return QStringLiteral("Decrease by Percentage");
    if (KeyChar == QLatin1String("+")) return QStringLiteral("Change by Value");
    if (KeyChar == QLatin1String("=")) return QStringLiteral("Set to Value");
    return {};
}

double InputChangeValue(const QString &KeyChar, double Value)
{
    // A share of one: "%" with 10 gives 0.1, and "$" with 10 gives -0.1.
    if (KeyChar == QLatin1String("%")) return Value / 100;
    if (KeyChar == QLatin1String("$")) return -(Value / 100);
    return Value;
}

} // namespace quillon::bound

using namespace quillon::bound;

TfrmInput::TfrmInput(QWidget *AOwner) : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Input form"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    RxCalcEdit1 = new QDoubleSpinBox(this);
    RxCalcEdit1->setObjectName(QStringLiteral("RxCalcEdit1"));
    RxCalcEdit1->setDecimals(3);  // "#####0.000"
    RxCalcEdit1->setRange(-999999.999, 999999.999);
    RxCalcEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    RxCalcEdit1->setAlignment(Qt::AlignRight);
    RxCalcEdit1->setMinimumWidth(160);
    layout->addWidget(Label1);
    layout->addWidget(RxCalcEdit1);
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

void TfrmInput::FormShow()
{
    // Save is set afresh on each showing, so a cancel last time does not carry over; only a
    // non-accepted done clears it.
    Save = true;
    // The field starts at 0 with its text selected, so the first digit typed replaces it.
    RxCalcEdit1->setValue(0);
    RxCalcEdit1->selectAll();
    RxCalcEdit1->setFocus();
    Label1->setText(InputHeading(KeyChar));
}

std::optional<double> TfrmInput::Execute(QChar Key, const QWidget *Opener)
{
    KeyChar = QString(Key);
    FormShow();
    // One form serves every grid of every screen: it opens over the screen it was
    // asked from, not where it opened last (nor centred on the desktop).
    if (Opener && Opener->window() != this) {
        KeepAboveOwner(*this, Opener);
        PlaceNear(*this, *Opener->window());
    }
    RunModal(*this);
    // ChangeValue is only written in done while Save holds, so a cancel returns nothing rather
    // than a stale change.
    if (!Save) return std::nullopt;
    return ChangeValue;
}

void TfrmInput::keyPressEvent(QKeyEvent *Event)
{
    // The dialog sees keys before its field: Enter takes the value, Escape cancels.
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(Event);
    }
}

void TfrmInput::done(int Result)
{
    // Escape or closing the window reaches done as a rejection, so no change is computed.
    if (Result != QDialog::Accepted) Save = false;
    // Makes the spin box take its typed text before value() is read.
    RxCalcEdit1->interpretText();
    if (Save) ChangeValue = InputChangeValue(KeyChar, RxCalcEdit1->value());
    QDialog::done(Result);
}

namespace {
QPointer<TfrmInput> &TheValueEntryDialog()
{
    static QPointer<TfrmInput> dialog;
    return dialog;
}
void DeleteValueEntryDialog() { delete TheValueEntryDialog().data(); }
} // namespace

TfrmInput &ValueEntryDialog()
{
    QPointer<TfrmInput> &dialog = TheValueEntryDialog();
    // QPointer turns null once the dialog is deleted, so a later call makes a fresh one.
    if (!dialog) {
        dialog = new TfrmInput();
        // Deleted while the application still exists, before its widgets go.
        static const bool registered = (qAddPostRoutine(DeleteValueEntryDialog), true);
        (void)registered;
    }
    return *dialog;
}

#include "moc_FrmInput.cpp"
