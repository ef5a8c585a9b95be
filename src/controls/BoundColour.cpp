#include "BoundColour.h"

#include <QApplication>
#include <QWidget>

namespace quillon::bound {

QPalette::ColorRole SurfaceRole(TColourSurface Surface)
{
    switch (Surface) {
    case TColourSurface::Field: return QPalette::Base;
    case TColourSurface::Button: return QPalette::Button;
    case TColourSurface::Face: return QPalette::Window;
    }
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

QColor ShownColour(const QWidget *Widget, TColourSurface Surface)
{
    if (!Widget) return {};
    const QPalette::ColorRole role = Surface == TColourSurface::Face ? Widget->backgroundRole() : SurfaceRole(Surface);
    return Widget->palette().color(QPalette::Active, role);
}

} // namespace quillon::bound
