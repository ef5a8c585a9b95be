#pragma once
// How a bound control paints its state colour. The colours the controls use are
// clRed and clWhite (fixed), clOutsideRecord and the system colours clWindow (an edit field's own
// background) and clBtnFace (a button face, the background of check boxes and radio
// groups); the system colours resolve through the program's style palette, so the
// state colours follow the chosen style. The map grid and the translation-table
// controls paint theirs the same way.

#include <QColor>
#include <QPalette>
#include <QString>

#include "platform/TColor.h"

class QWidget;

namespace quillon::bound {

// Where the colour goes on a widget.
enum class TColourSurface {
    Field,   // the text field of an edit or spin edit (palette role Base)
    Button,  // a combo's face (Button)
    Face,    // the background behind a check box, radio group or label (Window)
};

// A value the image holds that its control has no choice or number for (a list value
// no item has, a check box byte that is neither 0 nor 1, a number outside the
// setting's range): shown as it is, in this colour, on every bound control. Red keeps
// its own meaning, a choice the ECU does not hold yet (made but not sent, or not
// taken), so the two never look alike.
inline constexpr quillon::TColor clOutsideRecord = 0x80C0FF; // amber: red 255, green 192, blue 128
// What the two states say where the tuner points at them.
QString OutsideRecordTip(const QString &Shown);
QString NotSentTip();
// The tip of the control's state colour: Colour clOutsideRecord gives OutsideRecordTip
// (Shown), clRed NotSentTip, any other colour the control's own tooltip again.
void ShowStateTip(QWidget *Widget, quillon::TColor Colour, const QString &Shown = QString());

// The palette role of a surface.
QPalette::ColorRole SurfaceRole(TColourSurface Surface);
// clWindow: the style's Base; clBtnFace: the style's Button; any other colour as it is.
QColor ResolveBoundColour(quillon::TColor Color, const QPalette &StylePalette);
// Paints Color on the widget's surface, resolved through the style palette that the
// application gives this widget.
void PaintBoundColour(QWidget *Widget, quillon::TColor Color, TColourSurface Surface);
// The colour the widget shows on that surface now.
QColor ShownColour(const QWidget *Widget, TColourSurface Surface);

} // namespace quillon::bound
