#include "GaugeFont.h"

#include <QFont>
#include <QFontDatabase>

#include <algorithm>

namespace quillon::gauges {

QStringList GaugeFontSubstitutes()
{
    return {QStringLiteral("URW Gothic"), QStringLiteral("TeX Gyre Adventor")};
}

QString PlainFamily(const QString &Family)
{
    const qsizetype bracket = Family.indexOf(QStringLiteral(" ["));
    return bracket < 0 ? Family : Family.left(bracket);
}

QString ChooseGaugeFont(const QStringList &InstalledFamilies)
{
    auto installed = [&](const QString &f) {
        return std::any_of(InstalledFamilies.begin(), InstalledFamilies.end(),
                           [&](const QString &i) { return PlainFamily(i).compare(f, Qt::CaseInsensitive) == 0; });
    };
    if (installed(GaugeFontFamily)) return GaugeFontFamily;
    for (const QString &f : GaugeFontSubstitutes())
        if (installed(f)) return f;
    return {};
}

void InstallGaugeFontFallback()
{
    // The flag is set before the lookup, so a later call returns at once even when nothing was
    // found to substitute.
    static bool done = false;
    if (done) return;
    done = true;
    const QString chosen = ChooseGaugeFont(QFontDatabase::families());
    // No substitution is registered when the gauge font itself is installed or when no candidate
    // is installed.
    if (!chosen.isEmpty() && chosen != GaugeFontFamily) QFont::insertSubstitution(GaugeFontFamily, chosen);
}

} // namespace quillon::gauges
