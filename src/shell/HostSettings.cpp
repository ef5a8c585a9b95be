/*
 * Reads HelpEditWord from section HOST, passing the struct's default as the fallback, and compares
 * it with the first argument; an empty list or empty word never requests editing.
 */
#include "HostSettings.h"

#include "SettingsSchema.h"

namespace quillon::shell {

THostSettings THostSettings::Read(const QString &SettingsFileName)
{
    const TCheckedSettings ini(SettingsFileName);
    THostSettings s;
    s.HelpEditWord = ini.Text(HostSection, "HelpEditWord", s.HelpEditWord);
    return s;
}

bool HelpEditingRequested(const QStringList &Arguments, const QString &Word)
{
    return !Arguments.isEmpty() && !Word.isEmpty() && Arguments.first() == Word;
}

} // namespace quillon::shell
