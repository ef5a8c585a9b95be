/*
 * Reads and writes the settings file, opening it afresh on each call. Reads go through
 * TCheckedSettings, which yields the given default for a key that is missing or breaks its rule.
 * Writes open a TIniFile, set owner-only permissions, write their keys and then flush with Commit,
 * which leaves UpdateFile's error text in m_error when the flush fails.
 */
#include "AppSettings.h"

#include <QFileInfo>

#include "IniFile.h"
#include "SettingsSchema.h"

namespace quillon::shell {

namespace {

// QString copies of the section names, used for TIniFile's writes; the checked reads take the char
// constants.
const QString App = QString::fromLatin1(SettingsSection);
const QString Files = QString::fromLatin1(FilesSection);

// Every write of the file: owner-only permissions, written at once so a failure is known.
bool Commit(TIniFile &ini, QString &error)
{
    // Success clears the error, so Error() describes only the latest failed save.
    if (ini.UpdateFile()) {
        error.clear();
        return true;
    }
    error = ini.LastError();
    return false;
}

void OwnerOnly(TIniFile &ini)
{
    // Set before any key is written, on each of the three write paths.
    ini.SetFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TAppSettings TAppSettingsFile::ReadStartSettings(QString *Warning) const
{
    const TCheckedSettings ini(m_fileName);
    // The warning is assigned even when empty, so text from an earlier call never stays.
    if (Warning) *Warning = ini.Warning();
    TAppSettings d;
    // d supplies each key's fallback; every field of s is then read, so s's own defaults are all
    // overwritten.
    TAppSettings s;
    s.LogStart = ini.Integer(SettingsSection, "LogStart", d.LogStart);
    s.LogStop = ini.Integer(SettingsSection, "LogStop", d.LogStop);
    s.TunePassword = ini.Text(SettingsSection, "TunePassword", d.TunePassword);
    s.IP_Permanent = ini.Boolean(SettingsSection, "IP_Permanent", d.IP_Permanent);
    s.Temp = ini.Integer(SettingsSection, "Temp", d.Temp);
    s.Press = ini.Integer(SettingsSection, "Press", d.Press);
    s.Speed = ini.Integer(SettingsSection, "Speed", d.Speed);
    s.AFR = ini.Integer(SettingsSection, "AFR", d.AFR);
    s.Connection = ini.Integer(SettingsSection, "Connection", d.Connection);
    s.MAPUnits = ini.Integer(SettingsSection, "MAPUnits", d.MAPUnits);
    s.MAPUnits2 = ini.Integer(SettingsSection, "MAPUnits2", d.MAPUnits2);
    s.Style = ini.Text(SettingsSection, "Style", d.Style);
    s.PC_SNM = ini.Text(SettingsSection, "PC_SNM", d.PC_SNM);
    s.CON_NAME = ini.Text(SettingsSection, "CON_NAME", d.CON_NAME);
    s.HELP = ini.Text(FilesSection, "HELP", d.HELP);
    return s;
}

TAppSetupValues TAppSettingsFile::ReadSetupValues() const
{
    // The dialog shows what the program would use: a value the file holds that
    // breaks its key's rule shows as its default.
    const TCheckedSettings ini(m_fileName);
    TAppSetupValues d;
    // Unlike the start-up read, no warning is gathered, and the Style fallback is this struct's
    // own default.
    TAppSetupValues v;
    v.LogStart = ini.Integer(SettingsSection, "LogStart", d.LogStart);
    v.LogStop = ini.Integer(SettingsSection, "LogStop", d.LogStop);
    v.MAPUnits = ini.Integer(SettingsSection, "MAPUnits", d.MAPUnits);
    v.MAPUnits2 = ini.Integer(SettingsSection, "MAPUnits2", d.MAPUnits2);
    v.HELP = ini.Text(FilesSection, "HELP", d.HELP);
    v.Temp = ini.Integer(SettingsSection, "Temp", d.Temp);
    v.Press = ini.Integer(SettingsSection, "Press", d.Press);
    v.Speed = ini.Integer(SettingsSection, "Speed", d.Speed);
    v.AFR = ini.Integer(SettingsSection, "AFR", d.AFR);
    v.TunePassword = ini.Text(SettingsSection, "TunePassword", d.TunePassword);
    v.Connection = ini.Integer(SettingsSection, "Connection", d.Connection);
    v.Style = ini.Text(SettingsSection, "Style", d.Style);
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
    // ECU_IP and PC_IP are written here, but neither read above takes them back.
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
    // E.g. C:\Tunes\MY.JHF becomes C:/Tunes/MY.JHF, and fileName() gives MY.JHF; a name with no
    // separator is stored as it is.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    ini.WriteString(Files, QStringLiteral("HELP"), QFileInfo(name).fileName());
    return Commit(ini, m_error);
}

int32_t TAppSettingsFile::ReadUseLambda() const
{
    // Gives 0 when the key is missing or breaks its rule; the lower-case key name is read and
    // written as it stands.
    return TCheckedSettings(m_fileName).Integer(SettingsSection, "uselambda", 0);
}

bool TAppSettingsFile::SaveUseLambda(int32_t Value)
{
    TIniFile ini(m_fileName);
    OwnerOnly(ini);
    ini.WriteInteger(App, QStringLiteral("uselambda"), Value);
    // Only uselambda is written here, and the dialog's save never writes it.
    return Commit(ini, m_error);
}

} // namespace quillon::shell
