#include "ScreenProtocol.h"

TScreenPlacement LayOutBesideMain(const QRect &Window, const TMainWindowGeometry &Main)
{
    TScreenPlacement p;
    if (!Main.Visible) {
        p.Geometry = Main.WorkArea;
        p.FillWorkArea = true;
        return p;
    }
    QRect r = Window;
    if (r.left() < Main.Width) r.moveLeft(Main.Width);
    if (Main.DisplayWidth - Main.Width < r.width()) r.setWidth(Main.DisplayWidth - Main.Width);
    p.Geometry = r;
    return p;
}
