/*
 * Connects a line edit to the bound edit logic: text changes reach TextChanged, and keys go
 * through DeliverTextKey with the line edit's own handling last.
 */
#include "VYKEdit.h"

#include <QKeyEvent>

#include "BoundColour.h"
#include "BoundTextKeys.h"

using namespace quillon::bound;

TVYKEdit::TVYKEdit(QWidget *AOwner) : QLineEdit(AOwner)
{
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TVYKEdit::SetCaptionLabelText(const QString &Text)
{
    // FCaptionLabel is a QPointer, so a label deleted elsewhere reads as null and the text is
    // dropped.
    if (FCaptionLabel) FCaptionLabel->setText(Text);
}

void TVYKEdit::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Field); }

void TVYKEdit::keyPressEvent(QKeyEvent *Event)
{
    DeliverTextKey(
        Event, this, [this](int Key, const std::function<void()> &Base) { return KeyDown(Key, Base); },
        [this](QChar Char) { return KeyPress(Char); }, [&] { QLineEdit::keyPressEvent(Event); });
}

#include "moc_VYKEdit.cpp"
