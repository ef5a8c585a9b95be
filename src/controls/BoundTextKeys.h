#pragma once
// How a bound text control (edit, spin edit) takes a key press: the key rule first;
// inside it the character rule and then the widget's own handling. A key swallowed
// while the control is writing still types its character, as the character rule and
// the text are not blocked by the busy flag.

#include <QChar>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace quillon::bound {

using TKeyRule = std::function<bool(int Key, const std::function<void()> &BaseHandling)>;
using TCharRule = std::function<bool(QChar Char)>;

void DeliverTextKey(QKeyEvent *Event, QLineEdit *Line, const TKeyRule &KeyDown, const TCharRule &KeyPress,
                    const std::function<void()> &BaseHandling);

} // namespace quillon::bound
