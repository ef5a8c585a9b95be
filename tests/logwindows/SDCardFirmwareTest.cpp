// "Load Firmware to SD": the file-name rule, the version rule for older ECUs,
// the copy onto the card with its verification, and a verification that finds a
// changed byte.
#include "SDCardTestUtil.h"

#include "VykComPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sdcardtest;

namespace {

// A link that says which ECU is attached without talking to one.
class SDCardFirmwareLink : public TVykComPort
{
public:
    // Sets the ECU model, unit version and attached flag directly, so the form's firmware checks
    // see the chosen ECU without any traffic on the port.
    void Pretend(uint16_t Model, uint16_t Version, bool Attached)
    {
        FECUModel = Model;
        FUnitVersion = Version;
        FUnitAttached = Attached;
    }
};

// A card whose uncached reads (the verification's) see one byte changed.
class SDCardChangedByte final : public quillon::TBlockDevice
{
public:
    // Wraps another device and passes every call through to it; only ReadUncached alters what
    // comes back.
    SDCardChangedByte(std::unique_ptr<quillon::TBlockDevice> In, uint64_t Sector, size_t Byte)
        : FIn(std::move(In)), FSector(Sector), FByte(Byte)
    {
    }
    QString Path() const override { return FIn->Path(); }
    uint32_t SectorSize() const override { return FIn->SectorSize(); }
    uint64_t SectorCount() const override { return FIn->SectorCount(); }
    bool Writable() const override { return FIn->Writable(); }
    uint32_t Read(uint64_t First, uint32_t Count, quillon::Bytes Out) override { return FIn->Read(First, Count, Out); }
    uint32_t Write(uint64_t First, uint32_t Count, quillon::CBytes Data) override
    {
        return FIn->Write(First, Count, Data);
    }
    uint32_t ReadUncached(uint64_t First, uint32_t Count, quillon::Bytes Out) override
    {
        const uint32_t e = FIn->ReadUncached(First, Count, Out);
        // The change is applied only when the read succeeded and its range covers FSector, and the
        // index assumes 512-byte sectors. For First = FirmwareAreaStart, Count = 3 and FSector =
        // FirmwareAreaStart + 1, byte 512 + 5 = 517 of Out is XORed with 0x5A. Cached reads and
        // writes are untouched, so the card holds the right bytes and only the verification sees a
        // difference.
        if (!e && FSector >= First && FSector < First + Count) Out[size_t(FSector - First) * 512 + FByte] ^= 0x5A;
        return e;
    }
    uint32_t Flush() override { return FIn->Flush(); }

private:
    std::unique_ptr<quillon::TBlockDevice> FIn;
    uint64_t FSector;
    size_t FByte;
};

// A provider whose every opened device is wrapped so that byte 5 of the second firmware-area
// sector reads changed on uncached reads.
class SDCardChangingProvider final : public quillon::TBlockDeviceProvider
{
public:
    using TBlockDeviceProvider::TBlockDeviceProvider;
    std::unique_ptr<quillon::TBlockDevice> Open(const quillon::TBlockDeviceInfo &Info, bool Writable,
                                                quillon::TDeviceOpenResult &Result) const override
    {
        auto d = TBlockDeviceProvider::Open(Info, Writable, Result);
        // A failed open is returned as it is, with Result as the base provider set it.
        if (!d) return d;
        return std::make_unique<SDCardChangedByte>(std::move(d), CardLayout::FirmwareAreaStart + 1, 5);
    }
};

class SDCardFirmware : public SDCardWindow
{
protected:
    // Writes Bytes bytes of the pattern i * 13 + 7 (mod 256) into fw/Name. The default 1300 runs
    // into a third 512-byte sector, so a copy must cover all three sectors that FirmwareOnCard
    // reads.
    QString FirmwareFile(const QString &Name, int Bytes = 1300)
    {
        QDir().mkpath(Dir.filePath("fw"));
        const QString path = Dir.filePath("fw/" + Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b(Bytes, '\0');
        for (int i = 0; i < Bytes; ++i) b[i] = char(i * 13 + 7);
        f.write(b);
        return path;
    }
    QByteArray FirmwareOnCard(const CardImage &Card, int Bytes) const
    {
        // Three sectors from the start of the firmware area, cut to Bytes so it can be compared
        // with the file.
        return Card.Range(CardLayout::FirmwareAreaStart, 3).left(Bytes);
    }
    void Load(const QString &File)
    {
        // Queues the name the file dialog will return, then presses the load button. An empty name
        // still records the dialog's folder and filter.
        Dialogs.Files = {File};
        Click(Form->Button2);
    }
    SDCardFirmwareLink Link;
};

} // namespace

TEST_F(SDCardFirmware, OnlyAModelAndTwoDigitVersionNameIsLoadedAndVerified)
{
    CardImage &card = AddLoggerCard();
    Link.Pretend(161, 16, true);
    Host.Link = &Link;
    Show();
    ChooseDrive(0);
    // The dialog starts beside the program when "ECU Firmware" is there, else in the data folder.
    Load(QString());
    ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(Dialogs.FileRequests[0].Folder, Host.DataFolder);
    EXPECT_EQ(Dialogs.FileRequests[0].Filter, "ECU Firmware File|*.Fim");
    QDir().mkpath(QDir(Host.ProgramFolder).filePath("ECU Firmware"));
    Load(QString());
    EXPECT_EQ(Dialogs.FileRequests[1].Folder, QDir(Host.ProgramFolder).filePath("ECU Firmware"));

    struct Case
    {
        QString Name;
        int Version;
    };
    // Refused names: no model digits, no underscore before the version, a version that is not
    // digits, and a one-digit version. Each must leave the file version at 0 and the firmware area
    // all zeros.
    const Case refused[] = {{"JOT_16.Fim", 0}, {"JOT8016.Fim", 0}, {"JOT80_x6.Fim", 0}, {"JOT80_1.Fim", 0}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.Name.toStdString());
        Dialogs.Messages.clear();
        Load(FirmwareFile(c.Name));
        EXPECT_EQ(Dialogs.Texts(), QStringList{"File Not Recognized"});
        EXPECT_EQ(Form->Firmwarefileversion, 0);
        EXPECT_EQ(FirmwareOnCard(card, 1300), QByteArray(1300, '\0'));
    }

    Dialogs.Messages.clear();
    // Text after the two-digit version is allowed: this name gives model JOT100 and version 17.
    const QString good = FirmwareFile("JOT100_17_release.Fim");
    Load(good);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"New firmware is loaded to the SD Card"});
    EXPECT_EQ(Form->Firmwarefileversion, 17);
    EXPECT_EQ(Form->ECUModelName, "JOT100");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(FirmwareOnCard(card, 1300), f.readAll());
    // A verified copy marks the card's master record as firmware ready.
    EXPECT_EQ(card.GetMaster().LoadFirmware, CardLayout::FirmwareReady);
    EXPECT_TRUE(Form->Button5->isEnabled());
}

TEST_F(SDCardFirmware, AnOlderEcuTakesNoVersionAbove14)
{
    CardImage &card = AddLoggerCard();
    Host.Link = &Link;
    struct Case
    {
        uint16_t Model, Version;
        bool Refused;
    };
    // The file is always version 15. A model-70 ECU at version 14 refuses it, while the same model
    // at 15 and model 80 at 10 accept it.
    const Case cases[] = {{70, 14, true}, {70, 15, false}, {80, 10, false}};
    Show();
    for (const Case &c : cases) {
        // Traces each case as one number, for example 7014 for model 70 at version 14.
        SCOPED_TRACE(c.Model * 100 + c.Version);
        Link.Pretend(c.Model, c.Version, true);
        Dialogs.Messages.clear();
        // The drive is chosen again in each case so that every load starts from a fresh selection.
        ChooseDrive(0);
        Load(FirmwareFile("JOT80_15.Fim"));
        if (c.Refused) {
            EXPECT_EQ(Dialogs.Texts(),
                      QStringList{"Current ECU version is 14 this ECU must be sent to VYK for new factory firmware "
                                  "before upgading to any version later than 14"});
            EXPECT_FALSE(Form->Button5->isEnabled());
            EXPECT_EQ(FirmwareOnCard(card, 16), QByteArray(16, '\0'));
        } else {
            EXPECT_EQ(Dialogs.Texts(), QStringList{"New firmware is loaded to the SD Card"});
        }
    }
}

TEST_F(SDCardFirmware, AVerificationThatFindsAChangedByteSaysWhere)
{
    quillon::TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    // The provider is replaced before the card is added, so the card is opened through the
    // byte-changing wrapper.
    Provider = std::make_shared<SDCardChangingProvider>(roots);
    Host.Devices = Provider;
    CardImage &card = AddLoggerCard();
    Link.Pretend(161, 16, true);
    Host.Link = &Link;
    Show();
    ChooseDrive(0);
    Load(FirmwareFile("JOT100_17.Fim"));
    // The absolute card offset of the byte the wrapper changed; the message must name exactly this
    // byte.
    const uint32_t at = (CardLayout::FirmwareAreaStart + 1) * 512 + 5;
    EXPECT_EQ(Dialogs.Texts(), QStringList{QStringLiteral("Firmware did not verify: the card differs from the file at "
                                                          "card byte %1").arg(at)});
    EXPECT_FALSE(Form->Button5->isEnabled());
    // A failed verification must not mark the firmware as ready.
    EXPECT_NE(card.GetMaster().LoadFirmware, CardLayout::FirmwareReady);
}

// A firmware file that cannot be read gets one message saying why, and nothing else:
// a named pipe, a folder, a name that is not UTF-8 (which is no missing file).
TEST_F(SDCardFirmware, AFileThatCannotBeReadGetsOneMessageSayingWhy)
{
    CardImage &card = AddLoggerCard();
    Link.Pretend(161, 16, true);
    Host.Link = &Link;
    Show();
    ChooseDrive(0);
    QDir().mkpath(Dir.filePath("fw"));
    const QString pipe = Dir.filePath("fw/JOT100_17.Fim");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = Dir.filePath("fw/JOT100_18.Fim");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The name's bytes as the file system holds them: Latin-1, so not UTF-8.
    const QByteArray rawName = QFile::encodeName(Dir.filePath("fw/")) + QByteArray("JOT100_19\xE9.Fim");
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "firmware", 8), 8);
    ::close(fd);
    // The QString a file dialog would hand back for that raw name.
    const QString latin = QFile::decodeName(rawName);
    const struct
    {
        QString File;
        const char *Says;
    } cases[] = {
        {pipe, "(a named pipe)"},
        {folder, "(a folder)"},
        {latin, "not valid UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Says);
        Dialogs.Messages.clear();
        Load(c.File);
        // Each unreadable file must give exactly one message, with no follow-up dialogs.
        ASSERT_EQ(Dialogs.Texts().size(), 1) << Dialogs.Texts().join(" | ").toStdString();
        EXPECT_TRUE(Dialogs.Texts()[0].contains(QLatin1String(c.Says))) << Dialogs.Texts()[0].toStdString();
        // Each case must report its real cause rather than claiming the file is missing.
        EXPECT_FALSE(Dialogs.Texts()[0].contains("No such file")) << Dialogs.Texts()[0].toStdString();
        EXPECT_FALSE(Form->Button5->isEnabled());
        // Nothing is written: the start of the firmware area stays zero.
        EXPECT_EQ(FirmwareOnCard(card, 16), QByteArray(16, '\0'));
    }
}
