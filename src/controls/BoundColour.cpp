/*
 * Paints a bound control's state colour onto one palette role of its widget and swaps the widget's
 * tooltip for a state explanation while that state lasts. PaintBoundColour picks the role with
 * SurfaceRole and the colour with ResolveBoundColour, and ShownColour reads the same role back.
 * ShowStateTip keeps the control's own tooltip in a dynamic property and restores it when the
 * colour has no tip.
 */
#include "BoundColour.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace quillon::bound {

QPalette::ColorRole SurfaceRole(TColourSurface Surface)
{
    switch (Surface) {
    case TColourSurface::Field: return QPalette::Base;
    case TColourSurface::Button: return QPalette::Button;
    case TColourSurface::Face: return QPalette::Window;
    }
    // An enum value outside the three surfaces falls back to the field's Base role.
    return QPalette::Base;
}

QColor ResolveBoundColour(quillon::TColor Color, const QPalette &StylePalette)
{
    if (Color == quillon::clWindow) return StylePalette.color(QPalette::Active, QPalette::Base);
    if (Color == quillon::clBtnFace) return StylePalette.color(QPalette::Active, QPalette::Button);
    return quillon::ColorToQColor(Color);
}

void PaintBoundColour(QWidget *Widget, quillon::TColor Color, TColourSurface Surface)
{
    if (!Widget) return;
    // Uses the application palette for this widget rather than the widget's own, so a colour
    // painted earlier never feeds into the next resolution.
    const QColor colour = ResolveBoundColour(Color, QApplication::palette(Widget));
    QPalette palette = Widget->palette();
    // Every colour group, so the state shows whether or not the window is active.
    palette.setColor(SurfaceRole(Surface), colour);
    if (Surface == TColourSurface::Face) {
        // The widget fills its background with its own background role.
        palette.setColor(Widget->backgroundRole(), colour);
        Widget->setAutoFillBackground(true);
    }
    Widget->setPalette(palette);
}

QString OutsideRecordTip(const QString &Shown)
{
    return QStringLiteral("The ECU holds %1, outside this setting's range: it is shown as it is, and nothing is "
                          "sent until you choose a value.")
        .arg(Shown.isEmpty() ? QStringLiteral("a value") : Shown);
}

QString NotSentTip()
{
    return QStringLiteral("Red: the ECU does not hold what is shown here yet. Press Enter to send a choice; leaving "
                          "the screen asks whether to send it.");
}

void ShowStateTip(QWidget *Widget, quillon::TColor Colour, const QString &Shown)
{
    if (!Widget) return;
    // The control's own tip is kept aside while a state's tip stands in for it.
    static const char *const OwnTip = "quillonOwnTip";
    const QVariant own = Widget->property(OwnTip);
    QString tip;
    if (Colour == clOutsideRecord) tip = OutsideRecordTip(Shown);
    else if (Colour == quillon::clRed) tip = NotSentTip();
    if (tip.isEmpty()) {
        if (own.isValid()) {
            Widget->setToolTip(own.toString());
            Widget->setProperty(OwnTip, QVariant());
        }
        return;
    }
    // Saved only when nothing is saved yet, so a second state tip in a row cannot replace the kept
    // tip with the first state's tip.
    if (!own.isValid()) Widget->setProperty(OwnTip, Widget->toolTip());
    Widget->setToolTip(tip);
}

QColor ShownColour(const QWidget *Widget, TColourSurface Surface)
{
    if (!Widget) return {};
    // Face reads the widget's background role, because that is where PaintBoundColour writes the
    // colour for Face.
    const QPalette::ColorRole role = Surface == TColourSurface::Face ? Widget->backgroundRole() : SurfaceRole(Surface);
    return Widget->palette().color(QPalette::Active, role);
}

} // namespace quillon::bound
