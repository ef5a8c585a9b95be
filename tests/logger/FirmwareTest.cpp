// Copying an ECU firmware image into the card's firmware area and checking it.
#include <gtest/gtest.h>

#include "../platform/FakeSysfs.h"
#include "CardImage.h"
#include "ChildProcess.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace quillon;

namespace {
QByteArray FirmwareBytes(qint64 size)
{
    // The file is filled with a fixed, repeatable byte pattern instead of zeros, so the copy is
    // compared byte for byte against known data.
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) b[i] = char(i * 13 + 7);
    return b;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A sector of one byte value, so the test can see which sectors the copy wrote and which it left
// alone.
SectorBytes Filled(uint8_t v)
{
    SectorBytes s;
    s.fill(v);
    return s;
}
} // namespace

TEST_F(CardFixture, FirmwareFillsWholeSectorsThenOneZeroSectorAndVerifies)
{
    struct Case
    {
        const char *what;
        qint64 size;
        uint32_t sectors; // sectors holding file bytes
    };
    const Case cases[] = {
        {"whole sectors", 2 * 512, 2},
        {"partial last sector", 2 * 512 + 276, 3},
    };
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sectors 1001 to 1007, the start of the firmware area, are set to 0xAA before each case
        // so that one case cannot pass on bytes left by the case before it.
        for (uint32_t s = 1001; s < 1008; ++s) img.Put(s, Filled(0xAA));
        const QByteArray file = FirmwareBytes(c.size);
        const QString path = Dir.filePath("ECU_15.Fim");
        WriteFile(path, file);
        ASSERT_TRUE(Open());
        // Progress is reset so that its values come from this load only.
        Progress = TCardProgressData{};

        EXPECT_EQ(Card.LoadFirmware(path), 0);
        QByteArray expected = file;
        // The file is padded to whole sectors, then one full zero sector follows: for 1300 bytes,
        // three sectors hold the file and (3 + 1) * 512 - 1300 = 748 zero bytes follow.
        expected.append(QByteArray(qsizetype(c.sectors + 1) * 512 - file.size(), '\0'));
        EXPECT_EQ(img.Range(1001, c.sectors + 1), expected) << "file bytes, zero padding, one zero sector";
        EXPECT_EQ(img.Get(1001 + c.sectors + 1), Filled(0xAA)) << "nothing past the zero sector";
        const SectorBytes header = img.Get(0);
        // The block count is size / 512 + 1: 1024 / 512 + 1 = 3 and 1300 / 512 + 1 = 3, even
        // though the 1300-byte file fills three sectors.
        EXPECT_EQ(GetU32LE(header, 71), uint32_t(c.size / 512 + 1)) << "firmwareblocks, little-endian";
        EXPECT_EQ(header[75], 1) << "firmwareVersion";
        // Byte 7 is 0 after the copy and is set to 128 only after a successful check, at 663.
        EXPECT_EQ(header[7], 0) << "not yet marked loadable";
        EXPECT_TRUE(ChecksumMatches(header, 510));
        EXPECT_EQ(Progress.Max, int(c.size / 512 + 1));
        EXPECT_EQ(Progress.MaxReached, int(c.sectors));
        EXPECT_EQ(Progress.Pos, 0);

        // A result of 0 means no byte differed.
        EXPECT_EQ(Card.VerifyFirmware(path), 0u);
        EXPECT_FALSE(Card.ErrorFound);
        EXPECT_EQ(img.Get(0)[7], 128) << "verified: the ECU may load it";
        EXPECT_EQ(GetU32LE(img.Get(0), 71), uint32_t(c.size / 512 + 1));
    }
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(CardFixture, VerificationReportsTheFirstDifferingCardByte)
{
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    const QString path = Dir.filePath("ECU_15.Fim");
    // 3000 bytes fill sectors 1001 to 1006, so sector 1003 lies inside the copied file.
    WriteFile(path, FirmwareBytes(3000));
    ASSERT_TRUE(Open());
    ASSERT_EQ(Card.LoadFirmware(path), 0);

    SectorBytes s = img.Get(1003);
    s[17] ^= 0x40;
    s[300] ^= 0x01;
    img.Put(1003, s);
    // The result is the card byte offset of the first difference, 1003 * 512 + 17, so the later
    // change at byte 300 is not reported.
    EXPECT_EQ(Card.VerifyFirmware(path), 1003u * 512 + 17);
    EXPECT_TRUE(Card.ErrorFound);
    EXPECT_EQ(img.Get(0)[7], 0) << "a failed check does not mark the firmware loadable";

    // A check returns the error code unsigned and a load returns it as int, so the same code is
    // compared in both forms.
    EXPECT_EQ(Card.VerifyFirmware(Dir.filePath("missing.Fim")), DeviceError::FileNotFound);
    EXPECT_EQ(Card.LoadFirmware(Dir.filePath("missing.Fim")), int(DeviceError::FileNotFound));
}

TEST_F(CardFixture, AnEmptyOrTooLargeFirmwareFileIsRefusedBeforeAnyWrite)
{
    struct Case
    {
        const char *what;
        qint64 size;
        uint32_t error;
        const char *message;
    };
    const Case cases[] = {
        // One byte more than the area holds next to its closing zero sector.
        {"larger than the area", qint64(CardLayout::FirmwareAreaSectors - 1) * 512 + 1, DeviceError::FileTooLarge,
         "larger than the card's firmware area"},
        // Copied, it would leave a lone zero sector that a check then marks loadable.
        {"empty", 0, DeviceError::InvalidData, "is empty"},
    };
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    // A log is written as well, so the comparison of the whole image also covers log sectors.
    img.PutLog(CardImage::Log{});
    // A card that already holds a verified image keeps it.
    SectorBytes master = img.Get(0);
    // Byte 7 at 128 marks the present image as checked; the whole-image comparison then shows that
    // a refused load leaves that mark alone.
    master[7] = 128;
    img.Put(0, master);
    const QString path = Dir.filePath("ECU_15.Fim");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(c.size));
        }
        ASSERT_TRUE(Open());
        // Messages are cleared so that exactly one message must come from this case.
        Dialogs.Messages.clear();
        const QByteArray before = img.All();
        EXPECT_EQ(Card.LoadFirmware(path), int(c.error));
        EXPECT_EQ(img.All(), before);
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(Dialogs.Messages[0].Text.contains(c.message)) << Dialogs.Messages[0].Text.toStdString();
        EXPECT_TRUE(Dialogs.Messages[0].Text.contains("Nothing was written"));
        if (c.size == 0) {
            EXPECT_EQ(Card.VerifyFirmware(path), c.error);
            EXPECT_EQ(img.All(), before) << "a check of no data marks nothing loadable";
        }
    }
}

TEST(CardOnDevices, AMountedDeviceIsListedButRefusedAndAFreeOneIsUsed)
{
    QTemporaryDir dir;
    FakeSysfs sys(dir.path());
    // A fake sysfs offers two devices: sdb with a partition mounted at /media/usb, and sdc with
    // nothing mounted.
    sys.Add({.Name = "sdb", .Size512 = 4096, .Dev = "8:16", .Partitions = {{"sdb1", "8:17"}}});
    sys.Add({.Name = "sdc", .Size512 = kCardSectors, .Dev = "8:32"});
    sys.AddMount("/dev/sdb1 /media/usb vfat rw 0 0");
    // The card image is written straight to sdc's device node, so only sdc carries a master
    // header.
    CardImage card(sys.NodePath("sdc"), kCardSectors);
    card.PutMaster("Device Card");
    card.PutLog(CardImage::Log{.Header = 25001, .DataEnd = 25005});
    QFile sdb(sys.NodePath("sdb"));
    ASSERT_TRUE(sdb.open(QIODevice::ReadOnly));
    // sdb's bytes are kept so the test can show that the refused open and format wrote nothing to
    // it.
    const QByteArray sdbBefore = sdb.readAll();
    sdb.close();

    test::ScriptedDialogs dialogs;
    TSDCard c;
    c.SetDeviceProvider(std::make_shared<TBlockDeviceProvider>(sys.Roots()));
    c.FindSDCards();
    ASSERT_EQ(c.DiskCount, 2);
    // sdb has no master header, so it is listed as "Not Recognised" but is still listed.
    EXPECT_EQ(c.DiskList[0].Name, "Not Recognised");
    EXPECT_EQ(c.DiskList[0].Device, sys.NodePath("sdb"));
    EXPECT_EQ(c.DiskList[1].Name, "VYK ECU: Device Card");

    EXPECT_FALSE(c.OpenSDCard(QString(), 0));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("has a mounted file system (sdb1 on /media/usb)"));
    // A format of the mounted device is refused with AccessDenied and a second message.
    EXPECT_EQ(c.FormatCard(0, "X", 1, 1), DeviceError::AccessDenied);
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    ASSERT_TRUE(sdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(sdb.readAll(), sdbBefore);

    EXPECT_TRUE(c.OpenSDCard(QString(), 1));
    EXPECT_EQ(c.LogCount, 1);
    // 25005 comes from the DataEnd written into the log header at 745.
    EXPECT_EQ(c.LogList[0].DataEnd, 25005u);
}

TEST_F(CardFixture, AFirmwareNameThatIsNoFileIsRefusedByNameAtOnce)
{
    // A pipe would wait for a writer for good and a folder is no firmware: each is
    // refused with its name and the reason before the card is touched, in a limited
    // child so that a wait fails its row.
    CardImage &img = AddImage("card.img");
    img.PutMaster("Card");
    const QString pipe = Dir.filePath("PIPE_15.Fim");
    // A named pipe with no writer would block an open for reading, which is why the cases run in a
    // time-limited child.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = Dir.filePath("FOLDER_15.Fim");
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case
    {
        QString path;
        uint32_t error;
        const char *reason;
    };
    const Case cases[] = {
        {pipe, DeviceError::InvalidData, "not a regular file (a named pipe)"},
        {folder, DeviceError::InvalidData, "not a regular file (a folder)"},
        {Dir.filePath("MISSING_15.Fim"), DeviceError::FileNotFound, "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(Open());
        const QByteArray before = img.All();
        // The child process has 10 seconds; each return code from 1 to 4 names the check that
        // failed, and a timeout also fails the row.
        const auto result = quillon::test::RunLimited(
            [&] {
                // Both a load and a check are tried on each path, with the same expected code and
                // message.
                for (const bool verify : {false, true}) {
                    Dialogs.Messages.clear();
                    const uint32_t got = verify ? Card.VerifyFirmware(c.path) : uint32_t(Card.LoadFirmware(c.path));
                    if (got != c.error) return 1;
                    if (Dialogs.Messages.size() != 1) return 2;
                    const QString text = Dialogs.Messages[0].Text;
                    // The message names the file by its file name alone, not its full path.
                    if (text != QStringLiteral("The firmware file %1 cannot be read: %2. Nothing was written to the card.")
                                    .arg(QFileInfo(c.path).fileName(), QLatin1String(c.reason)))
                        return 3;
                    if (img.All() != before) return 4;
                }
                return 0;
            },
            {std::chrono::seconds(10)});
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}
