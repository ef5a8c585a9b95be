#pragma once
// The dial's font, "Century Gothic", is rarely installed on Linux desktops. Where it
// is missing, Qt is told to use a geometric sans of the same build in its place:
// "URW Gothic" (Debian package fonts-urw-base35, installed by scripts/setup), then
// "TeX Gyre Adventor" (fonts-texgyre). When none of them is there either, the usual
// fontconfig fallback (a plain sans) applies. The substitution is a Qt font
// substitution, so the dial keeps asking for its own family name.

#include <QString>
#include <QStringList>

namespace quillon::gauges {

inline const QString GaugeFontFamily = QStringLiteral("Century Gothic");

// The families tried, in order, where the gauge font is missing.
QStringList GaugeFontSubstitutes();

// A family name without the foundry Qt adds when two foundries offer it
// ("URW Gothic [urw]" is "URW Gothic").
QString PlainFamily(const QString &Family);

// The family to use from the ones installed: the gauge font itself when installed,
// else the first substitute installed, else an empty text (the default sans).
QString ChooseGaugeFont(const QStringList &InstalledFamilies);

// Registers the substitution once per process (needs a Gui application).
void InstallGaugeFontFallback();

} // namespace quillon::gauges
