/*
 * Connects the line edit to TLogEditLogic. Text changes go to TextChanged, colour changes repaint
 * the field, and DeliverTextKey routes keys to the logic's KeyDown and KeyPress around the edit's
 * own handling.
 */
#include "LOGEdit.h"

#include <QKeyEvent>

#include "BoundColour.h"
#include "BoundTextKeys.h"

using namespace quillon::bound;

TLOGEdit::TLOGEdit(QWidget *AOwner) : QLineEdit(AOwner)
{
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TLOGEdit::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Field); }

void TLOGEdit::SetCaptionLabelText(const QString &Text)
{
    // The label is held through QPointer, so a deleted label is simply skipped.
    if (FCaptionLabel) FCaptionLabel->setText(Text);
}

void TLOGEdit::keyPressEvent(QKeyEvent *Event)
{
    DeliverTextKey(
        Event, this, [this](int Key, const std::function<void()> &Base) { return KeyDown(Key, Base); },
        [this](QChar Char) { return KeyPress(Char); }, [&] { QLineEdit::keyPressEvent(Event); });
}

#include "moc_LOGEdit.cpp"
