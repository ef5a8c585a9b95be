#include "LOGCheckBox.h"

#include <QKeyEvent>

#include "BoundColour.h"

using namespace quillon::bound;

TLOGCheckBox::TLOGCheckBox(QWidget *AOwner) : QCheckBox(AOwner)
{
    connect(this, &QCheckBox::toggled, this, [this] { Click(); });
}

void TLOGCheckBox::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Face); }

void TLOGCheckBox::keyPressEvent(QKeyEvent *Event)
{
    RunReportingErrors([&] { KeyDown(KeyCode(*Event)); });
    // The box's own handling is what toggles the state on the space bar.
    QCheckBox::keyPressEvent(Event);
}

#include "moc_LOGCheckBox.cpp"
