#pragma once
// What the program does to its host at start-up, kept as settings of section HOST
// of the settings file so nothing about the host is built in:
// - AddressCacheFlush: a program and its arguments that clear the PC's
//   address-resolution cache before the link starts searching. Empty (the default)
//   runs nothing. It is started without a shell, hidden, and never waited for.
// - HelpEditWord: the first command-line word that starts the help window in
//   editing mode (compared exactly, letter case included); default "Ziva".

#include <QString>
#include <QStringList>

namespace quillon::shell {

inline constexpr const char *HostSection = "HOST";

struct THostSettings
{
    QString AddressCacheFlush;
    QString HelpEditWord = QStringLiteral("Ziva");

    static THostSettings Read(const QString &SettingsFileName);
};

// Starts the flush command when one is set. The text is split into a program and
// arguments the way a shell splits words (quotes group, no expansion of any kind),
// and the program is started detached. Returns false when nothing was started (no
// command, or it could not be started); the outcome is never examined further.
bool RunAddressCacheFlush(const QString &Command);

// True when the first command-line argument (after the program name) is Word.
bool HelpEditingRequested(const QStringList &Arguments, const QString &Word);

} // namespace quillon::shell
