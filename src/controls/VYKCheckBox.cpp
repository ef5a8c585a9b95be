#include "VYKCheckBox.h"

#include <QKeyEvent>

#include "BoundColour.h"

using namespace quillon::bound;

TVYKCheckBox::TVYKCheckBox(QWidget *AOwner) : QCheckBox(AOwner)
{
    connect(this, &QCheckBox::toggled, this, [this] { Click(); });
}

void TVYKCheckBox::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Face); }

void TVYKCheckBox::keyPressEvent(QKeyEvent *Event)
{
    // The box's own handling stays: it is what toggles the state on the space bar.
    KeyDown(KeyCode(*Event), [&] { QCheckBox::keyPressEvent(Event); });
}

#include "moc_VYKCheckBox.cpp"
