/*
 * Tests reading and saving the program's settings file through TAppSettingsFile, each test in its
 * own temporary folder. Reads of a missing or malformed file must give the defaults without
 * creating the file. A save must write the dialog's keys in a fixed order and keep keys, sections
 * and comments it does not own. The saved file must end up readable by its owner only, and a
 * failed save, whether from a missing folder or a full disk, must report an error and leave the
 * earlier values readable.
 */
#include "ShellTestUtil.h"

#include <QFile>
#include <QFileInfo>

#include "AppSettings.h"
#include "ChildProcess.h"
#include "IniFile.h"

using quillon::TIniFile;
using quillon::shell::TAppSettingsFile;
using quillon::shell::TAppSetupValues;

namespace {

// An unopenable file gives an empty string, so a missing file reads as empty text instead of
// failing here.
QString ReadAll(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// ASSERT_TRUE needs a void function; if it fails it returns from this helper only, so the calling
// test keeps running.
void WriteAll(const QString &name, const char *text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class SettingsFileTest : public ::testing::Test
{
protected:
    // A fresh QTemporaryDir per test keeps one test's settings file from leaking into the next.
    QTemporaryDir dir;
    QString name() const { return dir.filePath("JOTXXX.INI"); }
};

TEST_F(SettingsFileTest, MissingFileGivesEveryDefault)
{
    TAppSettingsFile file(name());
    const auto s = file.ReadStartSettings();
    EXPECT_EQ(s.LogStart, 1500);
    EXPECT_EQ(s.LogStop, 1300);
    EXPECT_EQ(s.TunePassword, "9173");
    EXPECT_TRUE(s.IP_Permanent);
    EXPECT_EQ(s.Temp, 0);
    EXPECT_EQ(s.Press, 0);
    EXPECT_EQ(s.Speed, 1);
    EXPECT_EQ(s.AFR, 0);
    EXPECT_EQ(s.Connection, 0);
    EXPECT_EQ(s.MAPUnits, 0);
    EXPECT_EQ(s.MAPUnits2, 0);
    EXPECT_EQ(s.Style, "Amethyst Kamri");
    EXPECT_EQ(s.PC_SNM, "255.255.0.0");
    EXPECT_EQ(s.CON_NAME, "Local Area Connection");
    EXPECT_EQ(s.HELP, "AUS_HELP.JHF");

    const auto v = file.ReadSetupValues();
    EXPECT_EQ(v.Style, "Windows"); // the dialog's own default
    EXPECT_EQ(v.TunePassword, "9173");
    EXPECT_EQ(v.Speed, 1);
    EXPECT_EQ(v.HELP, "AUS_HELP.JHF");
    EXPECT_EQ(file.ReadUseLambda(), 0);
    EXPECT_FALSE(QFile::exists(name())); // reading never creates the file
}

TEST_F(SettingsFileTest, MalformedValuesReadAsDefaults)
{
    // The file mixes bad values ("abc" and an empty Speed) with a good one (IP_Permanent=0), so
    // the test shows that only the bad keys fall back and valid ones are still taken.
    WriteAll(name(), "[APPLICATION]\nLogStart=abc\nIP_Permanent=0\nSpeed=\n");
    const auto s = TAppSettingsFile(name()).ReadStartSettings();
    EXPECT_EQ(s.LogStart, 1500);
    EXPECT_FALSE(s.IP_Permanent);
    EXPECT_EQ(s.Speed, 1);
}

TEST_F(SettingsFileTest, SaveWritesTheDialogKeysInOrderAndReadsBack)
{
    TAppSettingsFile file(name());
    TAppSetupValues v;
    v.LogStart = 2200;
    v.LogStop = 1800;
    v.MAPUnits = 2;
    v.MAPUnits2 = 1;
    v.Temp = 1;
    v.Press = 2; // "BAR"
    v.Speed = 2;
    v.AFR = 4;
    v.ECU_IP = "80.2";
    v.PC_IP = "169.254.80.10";
    v.TunePassword = "4711";
    v.Connection = 1;
    v.Style = "Windows";
    ASSERT_TRUE(file.SaveSetupValues(v)) << file.Error().toStdString();

    const QString text = ReadAll(name());
    const QStringList order = {"LogStart=2200", "LogStop=1800", "MAPUnits=2", "MAPUnits2=1", "Temp=1",
                               "Press=2", "Speed=2", "AFR=4", "ECU_IP=80.2", "PC_IP=169.254.80.10",
                               "TunePassword=4711", "Connection=1", "Style=Windows"};
    // Each key is searched from just past the previous match, so an out-of-order key gives -1. For
    // example, "LogStart=2200" found at 14 moves the search start to 27.
    qsizetype at = 0;
    for (const QString &line : order) {
        const qsizetype found = text.indexOf(line, at);
        ASSERT_GE(found, 0) << line.toStdString() << " missing or out of order in\n" << text.toStdString();
        at = found + line.size();
    }

    const auto back = file.ReadSetupValues();
    EXPECT_EQ(back.LogStart, 2200);
    EXPECT_EQ(back.LogStop, 1800);
    EXPECT_EQ(back.MAPUnits, 2);
    EXPECT_EQ(back.MAPUnits2, 1);
    EXPECT_EQ(back.Temp, 1);
    EXPECT_EQ(back.Press, 2);
    EXPECT_EQ(back.Speed, 2);
    EXPECT_EQ(back.AFR, 4);
    EXPECT_EQ(back.TunePassword, "4711");
    EXPECT_EQ(back.Connection, 1);
    EXPECT_EQ(back.Style, "Windows");
    const auto start = file.ReadStartSettings();
    EXPECT_EQ(start.Style, "Windows");
    EXPECT_EQ(start.TunePassword, "4711");
}

TEST_F(SettingsFileTest, WritesKeepUnknownKeysAndAreOwnerOnly)
{
    WriteAll(name(), "; comment kept\n[APPLICATION]\nFutureKey=7\nStyle=Glow\nuselambda=2\nPC_SNM=255.0.0.0\n"
                     "[OTHER]\nx=1\n");
    // Group and other read bits are set first so the test can see that a save removes them.
    QFile::setPermissions(name(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    TAppSettingsFile file(name());
    TAppSetupValues v = file.ReadSetupValues();
    EXPECT_EQ(v.Style, "Glow");
    v.Style.clear(); // no style selected: the stored name stays
    ASSERT_TRUE(file.SaveSetupValues(v));
    ASSERT_TRUE(file.SaveUseLambda(3));
    // A full Windows path is given, but the HELP value read back below is the bare file name.
    ASSERT_TRUE(file.SaveHelpFile("C:\\Program\\Help\\ITA_HELP.JHF"));

    TIniFile ini(name());
    EXPECT_EQ(ini.ReadString("APPLICATION", "FutureKey", ""), "7");
    EXPECT_EQ(ini.ReadString("APPLICATION", "Style", ""), "Glow");
    EXPECT_EQ(ini.ReadString("APPLICATION", "PC_SNM", ""), "255.0.0.0");
    EXPECT_EQ(ini.ReadString("OTHER", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("FILES", "HELP", ""), "ITA_HELP.JHF");
    EXPECT_EQ(file.ReadUseLambda(), 3);
    // The leading comment surviving shows that the save rewrites the existing text rather than
    // writing a new file.
    EXPECT_TRUE(ReadAll(name()).startsWith("; comment kept"));
    const auto perms = QFileInfo(name()).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(SettingsFileTest, NewFileIsOwnerOnly)
{
    TAppSettingsFile file(name());
    // A default-built value set still reads back the default password "9173".
    ASSERT_TRUE(file.SaveSetupValues(TAppSetupValues{}));
    const auto perms = QFileInfo(name()).permissions();
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther));
    EXPECT_EQ(file.ReadStartSettings().TunePassword, "9173");
}

TEST_F(SettingsFileTest, UnwritableFileIsReported)
{
    // The parent folder does not exist, so the save must fail and set Error.
    TAppSettingsFile file(dir.filePath("no-such-folder/JOTXXX.INI"));
    EXPECT_FALSE(file.SaveSetupValues(TAppSetupValues{}));
    EXPECT_FALSE(file.Error().isEmpty());
}

TEST_F(SettingsFileTest, ASaveOnAFullDiskKeepsThePreviousSettings)
{
    // On a full disk the save reports failure; the password and units written
    // before stay in the file.
    const auto result = quillon::test::RunInChild([&] {
        // The child mounts a private 64 KiB file system (64 << 10 = 65536 bytes). If the mount
        // fails it exits with 77, which the parent turns into a skip.
        if (!quillon::test::MountPrivateTmpfs(QFile::encodeName(dir.path()).toStdString(), 64 << 10)) return 77;
        TAppSettingsFile file(name());
        TAppSetupValues v;
        v.TunePassword = "4711";
        v.Press = 2;
        if (!file.SaveSetupValues(v)) return 1;
        QFile filler(dir.filePath("filler"));
        // Unbuffered writes make each short write show up immediately. The loop stops at the first
        // 4096-byte block that is not fully written, which leaves the disk full.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 2;
        while (filler.write(QByteArray(4096, 'f')) == 4096) {
        }
        filler.close();
        v.TunePassword = "1234";
        v.Press = 1;
        // Each exit code from 1 to 5 marks a different failing step; 0 means the second save
        // failed with an error and the first save's 4711 and 2 were still read back.
        if (file.SaveSetupValues(v)) return 3;
        if (file.Error().isEmpty()) return 4;
        const auto back = file.ReadSetupValues();
        return (back.TunePassword == "4711" && back.Press == 2) ? 0 : 5;
    });
    if (result.ExitedWith(77)) GTEST_SKIP() << "no private file system can be made here";
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}
