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

void TVYKCheckBox::nextCheckState()
{
    if (checkState() == Qt::PartiallyChecked) {
        // Leaving the third state is no change of its own: the one click writes 1.
        {
            const QSignalBlocker quiet(this);
            setCheckState(Qt::Unchecked);
            setTristate(false);
        }
        setChecked(true);
        return;
    }
    QCheckBox::nextCheckState();
}

void TVYKCheckBox::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Face); }

void TVYKCheckBox::keyPressEvent(QKeyEvent *Event)
{
    // The box's own handling stays: it is what toggles the state on the space bar.
    KeyDown(KeyCode(*Event), [&] { QCheckBox::keyPressEvent(Event); });
}

#include "moc_VYKCheckBox.cpp"
