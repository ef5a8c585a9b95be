/*
 * Sends the key through the key rule, whose base handling first checks the character; a key the
 * rule does not take is accepted here and its character typed directly.
 */
#include "BoundTextKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "BoundControl.h"

namespace quillon::bound {

void DeliverTextKey(QKeyEvent *Event, QLineEdit *Line, const TKeyRule &KeyDown, const TCharRule &KeyPress,
                    const std::function<void()> &BaseHandling)
{
    const QChar typed = KeyChar(*Event);
    const bool taken = KeyDown(KeyCode(*Event), [&] {
        if (!typed.isNull() && !KeyPress(typed)) return;  // the character is dropped
        BaseHandling();
    });
    if (taken) return;
    Event->accept();
    if (typed.isNull() || !KeyPress(typed) || Line->isReadOnly()) return;
    // Character code 8 is backspace, so it deletes instead of inserting.
    if (typed.unicode() == 8) Line->backspace();
    else Line->insert(QString(typed));
}

} // namespace quillon::bound
