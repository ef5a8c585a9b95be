#include "VYKCheckBox.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include "BoundColour.h"

using namespace quillon::bound;

TVYKCheckBox::TVYKCheckBox(QWidget *AOwner) : QCheckBox(AOwner)
{
    connect(this, &QCheckBox::toggled, this, [this] { Click(); });
}

void TVYKCheckBox::SetViewUnlisted(bool Unlisted)
{
    if (Unlisted) {
        setTristate(true);
        setCheckState(Qt::PartiallyChecked);
    } else if (isTristate()) {
        if (checkState() == Qt::PartiallyChecked) setCheckState(Qt::Unchecked);
        setTristate(false);
    }
}

// Leaving the third state is no change of its own: the state set after it is.
void TVYKCheckBox::SetViewChecked(bool Value)
{
    if (checkState() == Qt::PartiallyChecked) {
        const QSignalBlocker quiet(this);
        setCheckState(Qt::Unchecked);
        setTristate(false);
    }
    setChecked(Value);
}

void TVYKCheckBox::nextCheckState()
{
    if (checkState() == Qt::PartiallyChecked) {
        SetViewChecked(true); // the one click writes 1
        return;
    }
    QCheckBox::nextCheckState();
}

void TVYKCheckBox::ColorChanged()
{
    PaintBoundColour(this, Color(), TColourSurface::Face);
    ShowStateTip(this, Color());
}

void TVYKCheckBox::keyPressEvent(QKeyEvent *Event)
{
    // The box's own handling stays: it is what toggles the state on the space bar.
    KeyDown(KeyCode(*Event), [&] { QCheckBox::keyPressEvent(Event); });
}

#include "moc_VYKCheckBox.cpp"
