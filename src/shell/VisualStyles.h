#pragma once
// The program's visual styles: "Amakrits" (applied first at start-up), "Amethyst
// Kamri" (the settings' default) and "Windows". Each is a palette and the program's
// own widget style drawn in the visual style's colours, applied to the whole
// application at once.

#include <QColor>
#include <QString>
#include <QStringList>

namespace quillon::shell {

struct TVisualStyle
{
    QString Name;
    QColor Window;      // window and panel background
    QColor Base;        // edits, lists, grids
    QColor Text;        // text on both
    QColor Button;
    QColor Highlight;   // selection and accents
    QColor HighlightedText;
    QColor Border;      // frames of group boxes and panels
};

// The available styles, in the order a chooser lists them.
const QStringList &StyleNames();
// The description of a style; nullptr for a name that is not available.
const TVisualStyle *FindStyle(const QString &Name);

// Applies the named style to the application. A name that is not available leaves
// the current style and returns false.
bool ApplyStyle(const QString &Name);
// The style applied last (empty before the first).
QString CurrentStyleName();

} // namespace quillon::shell
