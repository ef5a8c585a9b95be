/*
 * The Qt side of the translation spin edit: it hands the logic its text, read-only state and
 * selection, and feeds keys, arrow steps and focus changes into TLogSpinEditLogic, where each
 * step, Enter or focus loss writes the value to the ECU.
 */
#include "LogSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include "BoundColour.h"
#include "BoundTextKeys.h"

using namespace quillon::bound;

// Shows 0 and keeps it as the held text, so an entry refused before any read shows 0 again.
TLogSpinEdit::TLogSpinEdit(QWidget *AOwner) : QAbstractSpinBox(AOwner) { SetValue(0); }

QString TLogSpinEdit::ViewText() const { return lineEdit()->text(); }

void TLogSpinEdit::SetViewText(const QString &Text) { lineEdit()->setText(Text); }

void TLogSpinEdit::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Field); }

void TLogSpinEdit::stepBy(int Steps)
{
    // Unit steps, each written on its own: Steps of 3 runs Step(1) three times, so three writes go
    // out.
    const int direction = Steps > 0 ? 1 : -1;
    for (int i = 0; i < (Steps > 0 ? Steps : -Steps); ++i) Step(direction);
}

QValidator::State TLogSpinEdit::validate(QString &, int &) const
{
    // The character rule filters what is typed; the text is read when it is written.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TLogSpinEdit::stepEnabled() const
{
    // A read-only edit disables both arrows, so no step ever reaches a write.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void TLogSpinEdit::keyPressEvent(QKeyEvent *Event)
{
    // The logic's KeyDown and KeyPress get the key, with the spin box's own key handling passed as
    // the base step.
    DeliverTextKey(
        Event, lineEdit(), [this](int Key, const std::function<void()> &Base) { return KeyDown(Key, Base); },
        [this](QChar Char) { return KeyPress(Char); }, [&] { QAbstractSpinBox::keyPressEvent(Event); });
}

void TLogSpinEdit::focusInEvent(QFocusEvent *Event)
{
    QAbstractSpinBox::focusInEvent(Event);
    // A NumericOnly edit selects its whole text on entry.
    Entered();
}

void TLogSpinEdit::focusOutEvent(QFocusEvent *Event)
{
    QAbstractSpinBox::focusOutEvent(Event);
    // Leaving the control keeps the value inside both bounds and writes it.
    RunReportingErrors([this] { Exited(); });
}

void TLogSpinEdit::wheelEvent(QWheelEvent *Event) { Event->ignore(); }

#include "moc_LogSpinEdit.cpp"
