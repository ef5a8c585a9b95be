// The settings file held to its schema: every value that breaks its key's rule,
// made from the key's own range or length, falls back to the default with one
// warning naming the file, the key and the value; the values at the ends of each
// range are taken.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AppSettings.h"
#include "IniFile.h"
#include "SettingsSchema.h"

namespace settings_schema_test {

using quillon::shell::FindSettingKey;
using quillon::shell::SettingsRelations;
using quillon::shell::SettingsSchema;
using quillon::shell::TAppSettingsFile;
using quillon::shell::TCheckedSettings;
using quillon::shell::TSettingKey;
using quillon::shell::TSettingKind;

void WriteBytes(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(Data), Data.size());
}

QByteArray OneKey(const TSettingKey &k, const QString &Value)
{
    return QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(k.Section), QLatin1String(k.Name), Value).toUtf8();
}

// Values that break the key's rule, made from the rule itself.
QStringList Hostile(const TSettingKey &k)
{
    const auto chars = [](int n, char c) { return QString(qMax(n, 0), QLatin1Char(c)); };
    switch (k.Kind) {
    case TSettingKind::Integer:
        return {QString::number(qint64(k.Low) - 1), QString::number(qint64(k.High) + 1), QString::number(k.High) + "0",
                "twelve", "", QString::number(qint64(k.High) + (qint64(1) << 32))};
    case TSettingKind::Boolean:
        return {"yes", "", "1.5"};
    case TSettingKind::Digits:
        return {chars(k.High + 1, '7'), chars(k.High - 1, '7') + "x", chars(k.High - 1, '7').insert(1, QLatin1Char(' '))};
    case TSettingKind::Text:
        return {chars(k.High + 1, 'w'), "a\x01" "b"};
    case TSettingKind::FileName: {
        QStringList v = {chars(k.High + 1, 'f'), "help/AUS_HELP.JHF", "..\\AUS_HELP.JHF", ".."};
        if (k.Low > 0) v << QString();
        return v;
    }
    case TSettingKind::Mask:
        return {"255.0.255.0", "256.255.0.0", "255.255.0", "255.255.0.0.0", "0.255.255.255", "255.255.255.254x"};
    }
    return {};
}

// Values at the ends of the rule, which are taken.
QStringList Kept(const TSettingKey &k)
{
    switch (k.Kind) {
    case TSettingKind::Integer:
        return {QString::number(k.Low), QString::number(k.High)};
    case TSettingKind::Boolean:
        return {"0", "1", "-3"};
    case TSettingKind::Digits:
        return {QString(k.High, QLatin1Char('0')), QString(k.High, QLatin1Char('9')), QString(k.Low, QLatin1Char('5'))};
    case TSettingKind::Text:
    case TSettingKind::FileName:
        return {QString(k.High, QLatin1Char('t')), QString(qMax(k.Low, 1), QLatin1Char('t'))};
    case TSettingKind::Mask:
        return {"255.255.255.255", "0.0.0.0", "255.255.255.0", "255.128.0.0"};
    }
    return {};
}

class SettingsSchemaTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Name() const { return dir.filePath("JOTXXX.INI"); }
};

TEST_F(SettingsSchemaTest, EveryValueOutsideItsKeysRuleGivesTheDefaultWithOneWarning)
{
    int cases = 0;
    for (const TSettingKey &k : SettingsSchema()) {
        for (const QString &value : Hostile(k)) {
            SCOPED_TRACE(QStringLiteral("%1=%2").arg(QLatin1String(k.Name), value.left(60)).toStdString());
            WriteBytes(Name(), OneKey(k, value));
            const TCheckedSettings s(Name());
            EXPECT_FALSE(s.Value(k.Section, k.Name).has_value());
            EXPECT_EQ(s.Text(k.Section, k.Name, QString::fromLatin1(k.Default)), QString::fromLatin1(k.Default));
            ASSERT_EQ(s.Problems().size(), 1) << s.Problems().join('\n').toStdString();
            const QString w = s.Warning();
            EXPECT_TRUE(w.contains(Name())) << w.toStdString();
            // The key and (the start of) the value it held; a long value is cut, a
            // control character shows as a blank.
            QString shown = value.left(40);
            shown.replace(QLatin1Char('\x01'), QLatin1Char(' '));
            EXPECT_TRUE(w.contains(QLatin1String(k.Name) + QLatin1Char('=') + shown)) << w.toStdString();
            EXPECT_TRUE(w.contains(QLatin1String(k.Default))) << w.toStdString();
            ++cases;
        }
    }
    EXPECT_GT(cases, 60);
}

TEST_F(SettingsSchemaTest, TheEndsOfEachRuleAreTaken)
{
    for (const TSettingKey &k : SettingsSchema()) {
        for (const QString &value : Kept(k)) {
            SCOPED_TRACE(QStringLiteral("%1=%2").arg(QLatin1String(k.Name), value).toStdString());
            WriteBytes(Name(), OneKey(k, value));
            const TCheckedSettings s(Name());
            const bool related = std::any_of(SettingsRelations().begin(), SettingsRelations().end(), [&](auto &r) {
                return QLatin1String(r.Low) == QLatin1String(k.Name) || QLatin1String(r.High) == QLatin1String(k.Name);
            });
            // A related key alone may break its relation with the other's default; that is the next test's.
            if (related) continue;
            EXPECT_EQ(s.Value(k.Section, k.Name), std::optional<QString>(value));
            EXPECT_TRUE(s.Warning().isEmpty()) << s.Warning().toStdString();
        }
    }
}

TEST_F(SettingsSchemaTest, TheRecordingStopMayNotPassItsStart)
{
    const TSettingKey *start = FindSettingKey("APPLICATION", "LogStart");
    const TSettingKey *stop = FindSettingKey("APPLICATION", "LogStop");
    ASSERT_TRUE(start && stop);
    struct Case
    {
        QString File;
        int Start, Stop;
        bool Warned;
    };
    const int defStart = QString::fromLatin1(start->Default).toInt();
    const int defStop = QString::fromLatin1(stop->Default).toInt();
    const Case cases[] = {
        {QStringLiteral("LogStart=%1\nLogStop=%1\n").arg(start->High), start->High, start->High, false},
        {QStringLiteral("LogStart=%1\nLogStop=%2\n").arg(stop->Low + 1).arg(stop->Low), stop->Low + 1, stop->Low, false},
        {QStringLiteral("LogStart=%1\nLogStop=%2\n").arg(stop->Low).arg(stop->Low + 1), defStart, defStop, true},
        {QStringLiteral("LogStop=%1\n").arg(defStart), defStart, defStart, false},
        {QStringLiteral("LogStop=%1\n").arg(defStart + 1), defStart, defStop, true},
        {QStringLiteral("LogStart=%1\n").arg(defStop - 1), defStart, defStop, true},
        // A stop outside its range is dropped first; its default then holds against the start.
        {QStringLiteral("LogStart=%1\nLogStop=%2\n").arg(defStop).arg(stop->High + 1), defStop, defStop, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        WriteBytes(Name(), ("[APPLICATION]\n" + c.File).toUtf8());
        QString warning;
        const auto s = TAppSettingsFile(Name()).ReadStartSettings(&warning);
        EXPECT_EQ(s.LogStart, c.Start);
        EXPECT_EQ(s.LogStop, c.Stop);
        EXPECT_LE(s.LogStop, s.LogStart);
        EXPECT_EQ(!warning.isEmpty(), c.Warned) << warning.toStdString();
        if (c.Warned) {
            EXPECT_TRUE(warning.contains(Name()));
        }
    }
}

TEST_F(SettingsSchemaTest, AFileLargerThanTheLimitReadsAsDefaultsAndIsNeverWrittenOver)
{
    // At the limit the file is read; one byte more and it is not.
    const QByteArray head = "[APPLICATION]\nPress=2\n;";
    const QByteArray atLimit = head + QByteArray(quillon::MaxIniFileBytes - head.size() - 1, 'x') + "\n";
    ASSERT_EQ(atLimit.size(), quillon::MaxIniFileBytes);
    WriteBytes(Name(), atLimit);
    QString warning;
    EXPECT_EQ(TAppSettingsFile(Name()).ReadStartSettings(&warning).Press, 2);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();

    const QByteArray over = "[APPLICATION]\nPress=2\nCON_NAME=" + QByteArray(quillon::MaxIniFileBytes, 'n') + "\n";
    WriteBytes(Name(), over);
    TAppSettingsFile file(Name());
    const auto s = file.ReadStartSettings(&warning);
    EXPECT_EQ(s.Press, 0);
    EXPECT_EQ(s.CON_NAME, "Local Area Connection");
    EXPECT_TRUE(warning.contains(Name())) << warning.toStdString();
    EXPECT_TRUE(warning.contains("larger than 64 KB")) << warning.toStdString();
    // The dialog's save cannot write over keys it never saw: it fails, the file stays.
    EXPECT_FALSE(file.SaveSetupValues(quillon::shell::TAppSetupValues{}));
    EXPECT_TRUE(file.Error().contains(Name())) << file.Error().toStdString();
    QFile back(Name());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), over);
}

TEST_F(SettingsSchemaTest, EveryBadKeyOfOneFileIsToldInTheOneWarning)
{
    // One bad value per key of the schema, all in one file.
    QMap<QString, QString> sections;
    for (const TSettingKey &k : SettingsSchema())
        sections[QLatin1String(k.Section)] += QStringLiteral("%1=%2\n").arg(QLatin1String(k.Name), Hostile(k).front());
    QByteArray text;
    for (auto it = sections.begin(); it != sections.end(); ++it) text += ("[" + it.key() + "]\n" + it.value()).toUtf8();
    WriteBytes(Name(), text);
    QString warning;
    const auto s = TAppSettingsFile(Name()).ReadStartSettings(&warning);
    EXPECT_EQ(s.AFR, 0);
    EXPECT_EQ(s.Temp, 0);
    EXPECT_EQ(s.Speed, 1);
    EXPECT_EQ(s.Connection, 0);
    EXPECT_EQ(s.PC_SNM, "255.255.0.0");
    EXPECT_EQ(s.HELP, "AUS_HELP.JHF");
    EXPECT_EQ(warning.count(Name()), 1);
    for (const TSettingKey &k : SettingsSchema())
        EXPECT_TRUE(warning.contains(QLatin1String(k.Name) + QLatin1Char('='))) << k.Name;
    // The dialog shows what the program uses.
    const auto v = TAppSettingsFile(Name()).ReadSetupValues();
    EXPECT_EQ(v.AFR, 0);
    EXPECT_EQ(v.Style, "Windows");
    EXPECT_EQ(TAppSettingsFile(Name()).ReadUseLambda(), 0);
}

} // namespace settings_schema_test
