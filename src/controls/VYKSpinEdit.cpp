/*
 * Puts a QAbstractSpinBox over the bound spin edit logic: text typed in its line edit reaches
 * TextChanged, each arrow or key step goes to Step one unit at a time, and validation accepts any
 * text, so the logic decides what is written.
 */
#include "VYKSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include "BoundColour.h"
#include "BoundTextKeys.h"

using namespace quillon::bound;

TVYKSpinEdit::TVYKSpinEdit(QWidget *AOwner) : QAbstractSpinBox(AOwner)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { TextChanged(); });
    SetValue(0);
}

QString TVYKSpinEdit::ViewText() const { return lineEdit()->text(); }

void TVYKSpinEdit::SetViewText(const QString &Text) { lineEdit()->setText(Text); }

void TVYKSpinEdit::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Field); }

void TVYKSpinEdit::stepBy(int Steps)
{
    const int direction = Steps > 0 ? 1 : -1;
    // Example: stepBy(-3) calls Step(-1) three times; stepBy(0) calls nothing.
    for (int i = 0; i < (Steps > 0 ? Steps : -Steps); ++i) Step(direction);
}

QValidator::State TVYKSpinEdit::validate(QString &, int &) const
{
    // The character rule filters what is typed; the text is read when it is written.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TVYKSpinEdit::stepEnabled() const
{
    // A read-only box disables both arrows, so no step can reach Step.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void TVYKSpinEdit::keyPressEvent(QKeyEvent *Event)
{
    DeliverTextKey(
        Event, lineEdit(), [this](int Key, const std::function<void()> &Base) { return KeyDown(Key, Base); },
        [this](QChar Char) { return KeyPress(Char); }, [&] { QAbstractSpinBox::keyPressEvent(Event); });
}

void TVYKSpinEdit::wheelEvent(QWheelEvent *Event) { Event->ignore(); }

#include "moc_VYKSpinEdit.cpp"
