#pragma once
// What the program takes about its host from section HOST of the settings file:
// - HelpEditWord: the first command-line word that starts the help window in
//   editing mode (compared exactly, letter case included); default "Ziva".
// Nothing read from a file names a program to run: the program never changes the
// PC's network (its address, its address-resolution cache), so it runs nothing
// at start-up.

#include <QString>
#include <QStringList>

namespace quillon::shell {

inline constexpr const char *HostSection = "HOST";

struct THostSettings
{
    QString HelpEditWord = QStringLiteral("Ziva");

    // Held to the key's rule (SettingsSchema.h); the start-up read of the
    // application settings reports a value that breaks it.
    static THostSettings Read(const QString &SettingsFileName);
};

// True when the first command-line argument (after the program name) is Word.
bool HelpEditingRequested(const QStringList &Arguments, const QString &Word);

} // namespace quillon::shell
