/*
 * Exercises TIniFile, a reader and writer of sectioned key=value settings files, against real
 * files in a temporary directory. The fixture gives each test a fresh path and pins the default
 * decimal separator to '.' for the test's duration, then restores the earlier global format
 * settings afterwards. Its helpers write exact bytes to the path and read them back, so tests can
 * set up precise file contents and compare precise output. Each test builds a TIniFile, reads or
 * writes through it, saves with UpdateFile or lets the destructor save, then checks the bytes on
 * disk or reopens the file with a second object.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "NumberFormat.h"
#include "IniFile.h"

using namespace quillon;

namespace {

// The temporary directory lives as long as the test, so files left in it go with it.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body when no temporary directory could be made.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("JOTXXX.INI"));
        // The global settings are copied before the change so TearDown can restore them. With '.'
        // fixed, "Frac=1.5" reads as 1.5 and "Comma=1,5" falls back to the default, whatever
        // separator was set before.
        saved = DefaultFormatSettings();
        DefaultFormatSettings().DecimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { DefaultFormatSettings() = saved; }

    // Replaces the file's contents with exact bytes. A failed open aborts only this helper, so the
    // test goes on and fails on its own checks.
    void Put(const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Get() const
    {
        QFile f(path);
        // A missing or unreadable file yields an empty array, so byte comparisons fail instead of
        // throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    FormatSettings saved;
};

} // namespace

TEST_F(IniFileTest, MissingFileReadsDefaults)
{
    // No file exists at path yet, so each typed reader must return its default and the object must
    // stay unmodified.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "LogStart", 1500), 1500);
    EXPECT_EQ(ini.ReadString("APPLICATION", "TunePassword", "9173"), "9173");
    EXPECT_TRUE(ini.ReadBool("APPLICATION", "IP_Permanent", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("APPLICATION", "Gain", 0.5), 0.5);
    EXPECT_FALSE(ini.SectionExists("APPLICATION"));
    EXPECT_TRUE(ini.ReadSection("APPLICATION").isEmpty());
    EXPECT_FALSE(ini.Modified());
    EXPECT_FALSE(QFile::exists(path)); // reading alone creates nothing
}

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndParsesValues)
{
    // Covers padding around keys and values, quotes, empty values, hex in two forms, malformed
    // numbers, an entry before any section, a line without '=', and a second section repeating an
    // earlier name.
    Put("; settings\r\n"
        "orphan=1\r\n"
        "[Application]\r\n"
        "  LOGSTART = 2000  \r\n"
        "TunePassword=\"12 4\"\r\n"
        "Empty=\r\n"
        "Hex=0x10\r\n"
        "Dollar=$20\r\n"
        "Bad=12abc\r\n"
        "Frac=1.5\r\n"
        "Comma=1,5\r\n"
        "B2=2\r\n"
        "BTrue=true\r\n"
        "B0=0\r\n"
        "LogStart=3000\r\n"
        "not a key\r\n"
        "[files]\r\n"
        "HELP=AUS_HELP.JHF\r\n"
        "[APPLICATION]\r\n"
        "Late=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "logstart", 1500), 2000); // first key wins
    EXPECT_EQ(ini.ReadString("application", "TunePassword", "9173"), "12 4");
    EXPECT_EQ(ini.ReadString("APPLICATION", "Empty", "x"), ""); // present but empty
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Empty", 7), 7);
    // Both 0x10 and $20 read as hexadecimal: 16 and 32.
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Hex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Dollar", 0), 32);
    // 12abc is not wholly a number, so the default 5 comes back. The same holds for 1.5 read as an
    // integer.
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Frac", 5), 5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("APPLICATION", "Frac", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("APPLICATION", "Comma", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("APPLICATION", "Bad", -1), -1);
    // Bools are read as integers: a non-zero value such as 2 is true and 0 is false.
    EXPECT_TRUE(ini.ReadBool("APPLICATION", "B2", false));
    EXPECT_FALSE(ini.ReadBool("APPLICATION", "B0", true));
    EXPECT_FALSE(ini.ReadBool("APPLICATION", "BTrue", false)); // not an integer: default
    EXPECT_TRUE(ini.ReadBool("APPLICATION", "BTrue", true));
    EXPECT_EQ(ini.ReadString("Files", "help", ""), "AUS_HELP.JHF");
    // Keys before any section and in a later section of the same name are not seen.
    EXPECT_FALSE(ini.ValueExists("", "orphan"));
    EXPECT_FALSE(ini.ValueExists("APPLICATION", "Late"));
    EXPECT_TRUE(ini.ValueExists("APPLICATION", "hex"));
    EXPECT_FALSE(ini.ValueExists("APPLICATION", "not a key"));
    // Names come back in file order with their stored spelling, so LOGSTART rather than LogStart.
    // The later duplicate LogStart, the line without '=', and the keys of the second [APPLICATION]
    // are absent, leaving eleven names.
    EXPECT_EQ(ini.ReadSection("application"),
              QStringList({"LOGSTART", "TunePassword", "Empty", "Hex", "Dollar", "Bad", "Frac", "Comma", "B2",
                           "BTrue", "B0"}));
}

TEST_F(IniFileTest, WritesKeepEverythingElseInPlace)
{
    Put("; Quillon settings\r\n"
        "[APPLICATION]\r\n"
        "LogStart=1500\r\n"
        "; user note\r\n"
        "Unknown=keep me\r\n"
        "\r\n"
        "; files section\r\n"
        "[FILES]\r\n"
        "HELP=AUS_HELP.JHF\r\n");
    {
        TIniFile ini(path);
        // The key is found regardless of case and rewritten in place, keeping its stored spelling
        // LogStart.
        ini.WriteInteger("application", "LOGSTART", 2000);
        // New keys go after the section's last key, ahead of the blank line and comment that lead
        // into [FILES]. A new section is added at the end after a blank line, and false is written
        // as 0.
        ini.WriteString("APPLICATION", "Style", "Windows");
        ini.WriteBool("APPLICATION", "IP_Permanent", false);
        ini.WriteInteger("NEW", "uselambda", 3);
        EXPECT_TRUE(ini.Modified());
        // A successful save clears Modified. LastError is streamed only when UpdateFile returns
        // false.
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(Get(), QByteArray("; Quillon settings\r\n"
                                "[APPLICATION]\r\n"
                                "LogStart=2000\r\n"
                                "; user note\r\n"
                                "Unknown=keep me\r\n"
                                "Style=Windows\r\n"
                                "IP_Permanent=0\r\n"
                                "\r\n"
                                "; files section\r\n"
                                "[FILES]\r\n"
                                "HELP=AUS_HELP.JHF\r\n"
                                "\r\n"
                                "[NEW]\r\n"
                                "uselambda=3\r\n"));
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("APPLICATION", "LogStart", 0), 2000);
    EXPECT_FALSE(again.ReadBool("APPLICATION", "IP_Permanent", true));
    EXPECT_EQ(again.ReadString("APPLICATION", "Unknown", ""), "keep me");
}

TEST_F(IniFileTest, NewFileAndValueRoundTrips)
{
    // Values with surrounding spaces, either kind of quote, '=' and ';', nothing at all, or
    // non-ASCII characters must each read back unchanged.
    const QString values[] = {"plain", " padded ", "\"quoted\"", "'single'", "a=b;c", "", "Zündung €"};
    {
        TIniFile ini(path);
        for (int i = 0; i < 7; ++i) ini.WriteString("S", QStringLiteral("K%1").arg(i), values[i]);
        // Both \n and \r\n become a single space on write, so the stored value stays on one line.
        ini.WriteString("S", "Multi", "line1\nline2\r\n[EVIL]");
        ini.WriteFloat("S", "F", -0.125);
        // A small magnitude checks that the float is written with enough digits to read back
        // within EXPECT_DOUBLE_EQ's tolerance.
        ini.WriteFloat("S", "Tiny", 1.5e-7);
        // A file created from nothing is written with bare \n line endings, as the prefix check
        // shows.
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_TRUE(Get().startsWith("[S]\nK0=plain\n")); // no blank line before the first section
    TIniFile ini(path);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ini.ReadString("S", QStringLiteral("K%1").arg(i), "?"), values[i]) << i;
    // A line break cannot smuggle a section or key into the file.
    EXPECT_EQ(ini.ReadString("S", "Multi", ""), "line1 line2 [EVIL]");
    EXPECT_FALSE(ini.SectionExists("EVIL"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), -0.125);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Tiny", 0), 1.5e-7);
}

TEST_F(IniFileTest, EraseDeleteAndExistence)
{
    // [A] holds both x and X, and [a] is a second section with the same name.
    Put("[A]\nx=1\ny=2\nX=3\n[B]\nz=1\n[a]\nw=4\n");
    TIniFile ini(path);
    EXPECT_TRUE(ini.SectionExists("b"));
    // Deleting x also removes X, because keys match regardless of case.
    ini.DeleteKey("A", "x");
    EXPECT_FALSE(ini.ValueExists("A", "X")); // duplicates go too
    EXPECT_TRUE(ini.ValueExists("A", "y"));
    // Deleting from a missing section, or deleting a missing key, changes nothing and throws
    // nothing.
    ini.DeleteKey("Missing", "y");
    ini.DeleteKey("A", "missing");
    // Erasing a removes every section of that name, [A] and [a] alike, as the saved bytes show.
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadInteger("A", "w", -1), -1);
    EXPECT_EQ(ini.ReadInteger("B", "z", 0), 1);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(), QByteArray("[B]\nz=1\n"));
}

TEST_F(IniFileTest, LegacyCodePageIsRead)
{
    // The two trailing bytes are not valid UTF-8, so the file is read in a single-byte code page,
    // giving the two characters expected below.
    Put("[APPLICATION]\r\nCON_NAME=LAN-Verbindung \xFC\x80\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("APPLICATION", "CON_NAME", ""), QString::fromUtf8("LAN-Verbindung ü€"));
    ini.WriteInteger("APPLICATION", "Temp", 1);
    ASSERT_TRUE(ini.UpdateFile());
    // Written back in its own code page, which keeps its size.
    EXPECT_EQ(Get(), QByteArray("[APPLICATION]\r\nCON_NAME=LAN-Verbindung \xFC\x80\r\nTemp=1\r\n"));
    // A character the code page lacks makes it UTF-8.
    ini.WriteString("APPLICATION", "Other", QString::fromUtf8("\xE2\x82\xAC \xCE\xA9"));
    ASSERT_TRUE(ini.UpdateFile());
    // The whole file is now UTF-8, so CON_NAME's two code-page bytes are rewritten in their UTF-8
    // forms too.
    EXPECT_EQ(Get(), QByteArray("[APPLICATION]\r\nCON_NAME=LAN-Verbindung \xC3\xBC\xE2\x82\xAC\r\nTemp=1\r\nOther=\xE2\x82\xAC \xCE\xA9\r\n"));
    // Code-page bytes that would read back as UTF-8 (the one invalid byte replaced)
    // are written as UTF-8, so every value reads back as it was.
    Put("[S]\r\nK=\xC3\xA9\r\nP=\xFF\r\n");
    {
        TIniFile mixed(path);
        // The stray \xFF stops the file reading as UTF-8, so K's two bytes read as two separate
        // characters.
        EXPECT_EQ(mixed.ReadString("S", "K", ""), QString::fromUtf8("\xC3\x83\xC2\xA9"));
        mixed.WriteString("S", "P", "x");
        ASSERT_TRUE(mixed.UpdateFile());
    }
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", ""), QString::fromUtf8("\xC3\x83\xC2\xA9"));
    // UTF-8 with a byte-order mark reads too.
    Put("\xEF\xBB\xBF[S]\nK=\xC3\xBC\n");
    // The byte-order mark is dropped before parsing, so [S] is still found.
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", ""), QString::fromUtf8("ü"));
}

TEST_F(IniFileTest, OwnerOnlyPermissionsAndFailures)
{
    // Collects every group and other bit; after each save the file must have none of them.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                      | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Both a new file and an existing, widely readable one end up owner-only.
    for (const char *password : {"1234", "5678"}) {
        // On the first pass no file exists yet. On the second pass the file exists, left widened
        // to group and world read by the previous pass.
        TIniFile ini(path);
        ini.SetFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ini.WriteString("APPLICATION", "TunePassword", password);
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions()) << password;
        EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOwner);
        // Widens the file so the next pass checks that a save also narrows an existing file.
        ASSERT_TRUE(QFile::setPermissions(path, QFileInfo(path).permissions() | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    }
    // The second save replaced the value rather than adding another key.
    EXPECT_EQ(TIniFile(path).ReadString("APPLICATION", "TunePassword", ""), "5678");

    // A folder that does not exist: reported, nothing thrown.
    TIniFile bad(dir.filePath(QStringLiteral("no/such/dir/x.ini")));
    bad.WriteInteger("S", "k", 1);
    EXPECT_FALSE(bad.UpdateFile());
    EXPECT_FALSE(bad.LastError().isEmpty());
}

TEST_F(IniFileTest, PendingWritesReachTheFileOnDestruction)
{
    {
        TIniFile ini(path);
        // There is no UpdateFile call here, so the destructor at the end of this block must save.
        ini.WriteInteger("APPLICATION", "uselambda", 2);
    }
    EXPECT_EQ(TIniFile(path).ReadInteger("APPLICATION", "uselambda", 0), 2);
    // Rewriting an unchanged value is not a change.
    TIniFile ini(path);
    // The value matches what the file already holds, so Modified stays false.
    ini.WriteInteger("APPLICATION", "uselambda", 2);
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, OtherLineEndingsAndUtf16AreRead)
{
    // Files edited with other tools: every key reads, and a save changes the one key
    // in place (no second section) with the line ending the file had, as UTF-8.
    const auto utf16 = [](const QString &text, bool bigEndian) {
        // Writes the byte-order mark first, then each UTF-16 code unit in the chosen byte order.
        QByteArray b = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return b;
    };
    const QString lf = QString::fromUtf8("[APPLICATION]\nTunePassword=4711\nLogStart=2200\nCON_NAME=Verbindung ü\n");
    QString cr = lf, crlf = lf;
    // cr and crlf are the same text with each \n replaced, giving three line-ending variants of
    // one file.
    cr.replace('\n', '\r');
    crlf.replace("\n", "\r\n");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *eol;
    };
    // Each case pairs the bytes on disk with the line ending the saved file must keep, while the
    // saved encoding is always UTF-8.
    const Case cases[] = {
        {"carriage returns only", cr.toUtf8(), "\r"},
        {"UTF-16 little-endian", utf16(crlf, false), "\r\n"},
        {"UTF-16 big-endian", utf16(lf, true), "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.bytes);
        {
            TIniFile ini(path);
            EXPECT_EQ(ini.ReadString("APPLICATION", "TunePassword", "9173"), "4711");
            EXPECT_EQ(ini.ReadInteger("APPLICATION", "LogStart", 1500), 2200);
            EXPECT_EQ(ini.ReadString("APPLICATION", "CON_NAME", ""), QString::fromUtf8("Verbindung ü"));
            ini.WriteInteger("APPLICATION", "LogStart", 1800);
            ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
        }
        QString expected = QString::fromUtf8("[APPLICATION]\nTunePassword=4711\nLogStart=1800\nCON_NAME=Verbindung ü\n");
        expected.replace("\n", c.eol);
        EXPECT_EQ(Get(), expected.toUtf8());
    }
}

// What a save writes, the next start reads: a settings file at the reader's limit in
// the older code page keeps its size, and a save that would pass the limit is refused
// with the file left as it was.
TEST_F(IniFileTest, ASavedFileIsNeverLargerThanTheReaderTakes)
{
    // 65,536 bytes: a header and lines of accented letters, one byte each.
    QByteArray content("[APPLICATION]\r\n");
    int n = 0;
    while (content.size() + 50 <= 65536) content += "K" + QByteArray::number(n++).rightJustified(5, '0') + "=" + QByteArray(30, '\xE9') + "\r\n";
    // The Z line fills the rest: 2 + 36 + 2 bytes make exactly 65,536.
    content += "Z=" + QByteArray(65536 - content.size() - 4, 'a') + "\r\n";
    ASSERT_EQ(content.size(), 65536);
    Put(content);
    {
        TIniFile ini(path);
        // A file of exactly 65,536 bytes must be accepted when read.
        ASSERT_TRUE(ini.ReadError().isEmpty()) << ini.ReadError().toStdString();
        // Thirty letters are replaced by thirty others of one byte each in the file's code page,
        // so the size does not change.
        ini.WriteString("APPLICATION", "K00000", QString(30, QChar(0xE8)));
        ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
    }
    EXPECT_EQ(Get().size(), 65536);
    TIniFile again(path);
    EXPECT_TRUE(again.ReadError().isEmpty()) << again.ReadError().toStdString();
    EXPECT_EQ(again.ReadString("APPLICATION", "K00000", ""), QString(30, QChar(0xE8)));
    EXPECT_EQ(again.ReadString("APPLICATION", "K00001", ""), QString(30, QChar(0xE9)));

    // One byte past the limit: refused, nothing written.
    const QByteArray before = Get();
    // One more letter makes 65,537 bytes, one past what the reader takes.
    again.WriteString("APPLICATION", "K00000", QString(31, QChar(0xE8)));
    EXPECT_FALSE(again.UpdateFile());
    EXPECT_TRUE(again.LastError().contains("65537 bytes")) << again.LastError().toStdString();
    EXPECT_EQ(Get(), before);
    // Back within it, the same object writes.
    again.WriteString("APPLICATION", "K00000", QString(30, QChar(0xE8)));
    EXPECT_TRUE(again.UpdateFile()) << again.LastError().toStdString();
}
