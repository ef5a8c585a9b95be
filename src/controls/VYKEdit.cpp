#include "VYKEdit.h"

#include <QKeyEvent>

#include "BoundColour.h"

using namespace quillon::bound;

TVYKEdit::TVYKEdit(QWidget *AOwner) : QLineEdit(AOwner)
{
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TVYKEdit::SetCaptionLabelText(const QString &Text)
{
    if (FCaptionLabel) FCaptionLabel->setText(Text);
}

void TVYKEdit::ColorChanged() { PaintBoundColour(this, Color(), TColourSurface::Field); }

void TVYKEdit::keyPressEvent(QKeyEvent *Event)
{
    const QChar typed = KeyChar(*Event);
    const bool taken = KeyDown(KeyCode(*Event), [&] {
        if (!typed.isNull() && !KeyPress(typed)) return;  // the character is dropped
        QLineEdit::keyPressEvent(Event);
    });
    if (taken) return;
    // The key itself is swallowed while a write is under way; the character it types
    // still reaches the character rule and the text.
    Event->accept();
    if (typed.isNull() || !KeyPress(typed) || isReadOnly()) return;
    if (typed.unicode() == 8) backspace();
    else insert(QString(typed));
}
