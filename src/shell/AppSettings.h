#pragma once
// The program's settings file "JOTXXX.INI": every key with its default, read at
// start, read and written by the Application Setup dialog, and the tune-analyser
// key of the auto-tune window.
//
// The file holds the ECU tune-lock password, so every write leaves it readable and
// writable by its owner only.

#include <QString>

#include <cstdint>

namespace quillon::shell {

inline constexpr const char *SettingsSection = "APPLICATION";
inline constexpr const char *FilesSection = "FILES";
inline constexpr const char *NoPasswordSet = "9173";

// Section APPLICATION (and FILES/HELP), in the order the program reads them at start.
struct TAppSettings
{
    int32_t LogStart = 1500;
    int32_t LogStop = 1300;
    QString TunePassword = QString::fromLatin1(NoPasswordSet);
    bool IP_Permanent = true;
    int32_t Temp = 0;
    int32_t Press = 0;
    int32_t Speed = 1;
    int32_t AFR = 0;
    int32_t Connection = 0;
    int32_t MAPUnits = 0;
    int32_t MAPUnits2 = 0;
    QString Style = QStringLiteral("Amethyst Kamri");
    QString PC_SNM = QStringLiteral("255.255.0.0");
    QString CON_NAME = QStringLiteral("Local Area Connection");
    QString HELP = QStringLiteral("AUS_HELP.JHF");
};

// What the Application Setup dialog shows and saves. Its style default differs from
// the start-up one: a file without the key shows "Windows" selected.
struct TAppSetupValues
{
    int32_t LogStart = 1500;
    int32_t LogStop = 1300;
    int32_t MAPUnits = 0;
    int32_t MAPUnits2 = 0;
    QString HELP = QStringLiteral("AUS_HELP.JHF");
    int32_t Temp = 0;
    int32_t Press = 0;
    int32_t Speed = 1;
    int32_t AFR = 0;
    QString TunePassword = QString::fromLatin1(NoPasswordSet);
    int32_t Connection = 0;
    QString Style = QStringLiteral("Windows");
    // Written by Save only (nothing reads them back).
    QString ECU_IP; // last two octets of the device address, "80.2"
    QString PC_IP;
};

class TAppSettingsFile
{
public:
    explicit TAppSettingsFile(const QString &FileName) : m_fileName(FileName) {}
    QString FileName() const { return m_fileName; }

    // Start-up read, every key held to its rule (SettingsSchema.h): a missing key,
    // or one whose value breaks the rule, gives the default. *Warning, when given,
    // gets the one start-up warning (empty when every value was taken).
    TAppSettings ReadStartSettings(QString *Warning = nullptr) const;
    // The dialog's read (FormActivate).
    TAppSetupValues ReadSetupValues() const;
    // The dialog's "Save": LogStart, LogStop, MAPUnits, MAPUnits2, Temp, Press, Speed,
    // AFR, ECU_IP, PC_IP, TunePassword, Connection, Style, in that order. An empty
    // Style (no style selected) leaves the key as it is. Every other key of the file
    // is kept. False, with Error(), when the file cannot be written.
    bool SaveSetupValues(const TAppSetupValues &Values);
    // "Set as Default Help File": the file-name part of the path into FILES/HELP.
    bool SaveHelpFile(const QString &Path);
    // The auto-tune window's air/fuel input choice (0 off, 1 A/F 1, 2 A/F 2, 3 both).
    int32_t ReadUseLambda() const;
    bool SaveUseLambda(int32_t Value);

    QString Error() const { return m_error; }

private:
    QString m_fileName;
    QString m_error;
};

} // namespace quillon::shell
