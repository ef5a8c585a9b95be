#include "AppSettings.h"

#include <QFileInfo>

#include "IniFile.h"

namespace quillon::shell {

namespace {

const QString App = QString::fromLatin1(SettingsSection);
const QString Files = QString::fromLatin1(FilesSection);

// Every write of the file: owner-only permissions, written at once so a failure is known.
bool Commit(TIniFile &ini, QString &error)
{
    if (ini.UpdateFile()) {
        error.clear();
        return true;
    }
    error = ini.LastError();
    return false;
}

void OwnerOnly(TIniFile &ini)
{
    ini.SetFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TAppSettings TAppSettingsFile::ReadStartSettings() const
{
    const TIniFile ini(m_fileName);
    TAppSettings d;
    TAppSettings s;
    s.LogStart = ini.ReadInteger(App, QStringLiteral("LogStart"), d.LogStart);
    s.LogStop = ini.ReadInteger(App, QStringLiteral("LogStop"), d.LogStop);
    s.TunePassword = ini.ReadString(App, QStringLiteral("TunePassword"), d.TunePassword);
    s.IP_Permanent = ini.ReadBool(App, QStringLiteral("IP_Permanent"), d.IP_Permanent);
    s.Temp = ini.ReadInteger(App, QStringLiteral("Temp"), d.Temp);
    s.Press = ini.ReadInteger(App, QStringLiteral("Press"), d.Press);
    s.Speed = ini.ReadInteger(App, QStringLiteral("Speed"), d.Speed);
    s.AFR = ini.ReadInteger(App, QStringLiteral("AFR"), d.AFR);
    s.Connection = ini.ReadInteger(App, QStringLiteral("Connection"), d.Connection);
    s.MAPUnits = ini.ReadInteger(App, QStringLiteral("MAPUnits"), d.MAPUnits);
    s.MAPUnits2 = ini.ReadInteger(App, QStringLiteral("MAPUnits2"), d.MAPUnits2);
    s.Style = ini.ReadString(App, QStringLiteral("Style"), d.Style);
    s.PC_SNM = ini.ReadString(App, QStringLiteral("PC_SNM"), d.PC_SNM);
    s.CON_NAME = ini.ReadString(App, QStringLiteral("CON_NAME"), d.CON_NAME);
    s.HELP = ini.ReadString(Files, QStringLiteral("HELP"), d.HELP);
    return s;
}

TAppSetupValues TAppSettingsFile::ReadSetupValues() const
{
    const TIniFile ini(m_fileName);
    TAppSetupValues d;
    TAppSetupValues v;
    v.LogStart = ini.ReadInteger(App, QStringLiteral("LogStart"), d.LogStart);
    v.LogStop = ini.ReadInteger(App, QStringLiteral("LogStop"), d.LogStop);
    v.MAPUnits = ini.ReadInteger(App, QStringLiteral("MAPUnits"), d.MAPUnits);
    v.MAPUnits2 = ini.ReadInteger(App, QStringLiteral("MAPUnits2"), d.MAPUnits2);
    v.HELP = ini.ReadString(Files, QStringLiteral("HELP"), d.HELP);
    v.Temp = ini.ReadInteger(App, QStringLiteral("Temp"), d.Temp);
    v.Press = ini.ReadInteger(App, QStringLiteral("Press"), d.Press);
    v.Speed = ini.ReadInteger(App, QStringLiteral("Speed"), d.Speed);
    v.AFR = ini.ReadInteger(App, QStringLiteral("AFR"), d.AFR);
    v.TunePassword = ini.ReadString(App, QStringLiteral("TunePassword"), d.TunePassword);
    v.Connection = ini.ReadInteger(App, QStringLiteral("Connection"), d.Connection);
    v.Style = ini.ReadString(App, QStringLiteral("Style"), d.Style);
    return v;
}

bool TAppSettingsFile::SaveSetupValues(const TAppSetupValues &v)
{
    TIniFile ini(m_fileName);
    OwnerOnly(ini);
    ini.WriteInteger(App, QStringLiteral("LogStart"), v.LogStart);
    ini.WriteInteger(App, QStringLiteral("LogStop"), v.LogStop);
    ini.WriteInteger(App, QStringLiteral("MAPUnits"), v.MAPUnits);
    ini.WriteInteger(App, QStringLiteral("MAPUnits2"), v.MAPUnits2);
    ini.WriteInteger(App, QStringLiteral("Temp"), v.Temp);
    ini.WriteInteger(App, QStringLiteral("Press"), v.Press);
    ini.WriteInteger(App, QStringLiteral("Speed"), v.Speed);
    ini.WriteInteger(App, QStringLiteral("AFR"), v.AFR);
    ini.WriteString(App, QStringLiteral("ECU_IP"), v.ECU_IP);
    ini.WriteString(App, QStringLiteral("PC_IP"), v.PC_IP);
    ini.WriteString(App, QStringLiteral("TunePassword"), v.TunePassword);
    ini.WriteInteger(App, QStringLiteral("Connection"), v.Connection);
    // With no style selected (the file named one that is not available) the
    // stored name stays, so no key is lost.
    if (!v.Style.isEmpty()) ini.WriteString(App, QStringLiteral("Style"), v.Style);
    return Commit(ini, m_error);
}

bool TAppSettingsFile::SaveHelpFile(const QString &Path)
{
    TIniFile ini(m_fileName);
    OwnerOnly(ini);
    // Both separators count, so a name typed with either style of path keeps its file part.
    QString name = Path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    ini.WriteString(Files, QStringLiteral("HELP"), QFileInfo(name).fileName());
    return Commit(ini, m_error);
}

int32_t TAppSettingsFile::ReadUseLambda() const
{
    const TIniFile ini(m_fileName);
    return ini.ReadInteger(App, QStringLiteral("uselambda"), 0);
}

bool TAppSettingsFile::SaveUseLambda(int32_t Value)
{
    TIniFile ini(m_fileName);
    OwnerOnly(ini);
    ini.WriteInteger(App, QStringLiteral("uselambda"), Value);
    return Commit(ini, m_error);
}

} // namespace quillon::shell
