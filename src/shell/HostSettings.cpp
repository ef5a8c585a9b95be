#include "HostSettings.h"

#include <QProcess>

#include "IniFile.h"

namespace quillon::shell {

THostSettings THostSettings::Read(const QString &SettingsFileName)
{
    const TIniFile ini(SettingsFileName);
    const QString section = QString::fromLatin1(HostSection);
    THostSettings d;
    THostSettings s;
    s.AddressCacheFlush = ini.ReadString(section, QStringLiteral("AddressCacheFlush"), d.AddressCacheFlush);
    s.HelpEditWord = ini.ReadString(section, QStringLiteral("HelpEditWord"), d.HelpEditWord);
    return s;
}

bool RunAddressCacheFlush(const QString &Command)
{
    QStringList words = QProcess::splitCommand(Command);
    if (words.isEmpty()) return false;
    const QString program = words.takeFirst();
    QProcess p;
    p.setProgram(program);
    p.setArguments(words);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

bool HelpEditingRequested(const QStringList &Arguments, const QString &Word)
{
    return !Arguments.isEmpty() && !Word.isEmpty() && Arguments.first() == Word;
}

} // namespace quillon::shell
