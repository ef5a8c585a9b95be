#pragma once
// Logger card images for tests: sparse files of 512-byte sectors with a master
// header, log headers and log sectors written as a logger writes them.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>

#include "BlockDevice.h"
#include "ByteCodec.h"
#include "CardViews.h"
#include "SDCard.h"
#include "SDCardLayout.h"
#include "ScriptedDialogs.h"

using SectorBytes = std::array<uint8_t, 512>;

// A card image of `sectors` sectors (sparse, reads as zeros until written).
class CardImage
{
public:
    CardImage(const QString &path, uint32_t sectors) : Path(path), Sectors(sectors)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_TRUE(f.resize(qint64(sectors) * 512));
    }

    void Put(uint32_t sector, const SectorBytes &bytes) const
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(sector) * 512));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(bytes.data()), 512), 512);
    }
    SectorBytes Get(uint32_t sector) const
    {
        SectorBytes b{};
        QFile f(Path);
        if (f.open(QIODevice::ReadOnly) && f.seek(qint64(sector) * 512))
            f.read(reinterpret_cast<char *>(b.data()), 512);
        return b;
    }
    QByteArray All() const
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TMasterHeader Master(const QString &name, uint8_t cardType = 1, uint32_t currentLog = 1) const
    {
        return MasterHeader(name, cardType, currentLog, Sectors);
    }
    // A master header as this system writes it.
    static TMasterHeader MasterHeader(const QString &name, uint8_t cardType, uint32_t currentLog, uint32_t sectors)
    {
        TMasterHeader h;
        h.DiskSignature = {'V', 'Y', 'K'};
        h.TypeVersion = h.MajorRev = h.MinorRev = 1;
        h.CardType = cardType;
        h.ReservedAreaStart = 1;
        h.ReservedAreaEnd = 1000;
        h.FirmwareAreaStart = 1001;
        h.FirmwareAreaEnd = 25000;
        h.LogAreaStart = 25001;
        h.LogAreaEnd = h.LastSector = sectors;
        h.SetCardName(name);
        h.CurrentLog = currentLog;
        return h;
    }
    void PutMaster(const QString &name, uint8_t cardType = 1, uint32_t currentLog = 1) const
    {
        Put(0, Master(name, cardType, currentLog).ToCard());
    }
    TMasterHeader GetMaster() const { return TMasterHeader::FromCard(Get(0)); }

    struct Log
    {
        uint32_t Header = 25001;
        uint32_t DataStart = 0;     // 0: the sector after the header
        uint32_t DataEnd = 0;       // as recorded in the header (0: never closed)
        uint32_t Written = 0;       // data sectors actually written (with trailers)
        uint8_t Device = 81;
        uint32_t ConfigStart = 0;
        uint32_t LogId = 1;
        std::array<uint8_t, 7> Time{0x00, 0x30, 0x14, 0x15, 0x01, 0x06, 0x24}; // 15/06/2024 14:30
    };
    // Writes a log header and, when asked, its data sectors with valid trailers.
    void PutLog(const Log &log) const
    {
        TLogHeader h;
        h.Name = {'L', 'o', 'g', ' ', '1'};
        h.Device = log.Device;
        h.ConfigStart = log.ConfigStart;
        h.DataStart = log.DataStart ? log.DataStart : log.Header + 1;
        h.DataEnd = log.DataEnd;
        h.LogTime = TDateData::Read(log.Time);
        h.LogSeq = 5;
        SectorBytes b = h.ToCard();
        TLogHeader::StoreChecksum(b);
        Put(log.Header, b);
        PutData(h.DataStart, log.Written, log.LogId);
    }
    // `count` log sectors of log `logId` from `first` on.
    void PutData(uint32_t first, uint32_t count, uint32_t logId) const
    {
        if (count == 0) return;
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(first) * 512));
        for (uint32_t i = 0; i < count; ++i) {
            const SectorBytes s = DataSector(logId, i);
            ASSERT_EQ(f.write(reinterpret_cast<const char *>(s.data()), 512), 512);
        }
    }
    QByteArray Range(uint32_t first, uint32_t count) const
    {
        QFile f(Path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(first) * 512)) return {};
        return f.read(qint64(count) * 512);
    }
    TLogHeader GetLog(uint32_t sector) const { return TLogHeader::FromCard(Get(sector)); }

    // A log sector: payload bytes, the log number at 495, its check word at 510.
    static SectorBytes DataSector(uint32_t logId, uint32_t seq)
    {
        SectorBytes s{};
        for (size_t i = 0; i < 495; ++i) s[i] = uint8_t(i * 7 + seq + logId);
        quillon::SetU32BE(s, 495, logId);
        quillon::SetU32BE(s, 506, seq);
        quillon::SetU16BE(s, 510, checksum16(s.data(), 512, 510));
        return s;
    }

    QString Path;
    uint32_t Sectors;
};

inline constexpr uint32_t kCardSectors = 26000;

// A TSDCard on image files only, with the dialogs, grid and progress bar of a window.
class CardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        quillon::TBlockDeviceProvider::Roots roots;
        roots.ListDevices = false;
        Provider = std::make_shared<quillon::TBlockDeviceProvider>(roots);
        Card.SetDeviceProvider(Provider);
        Card.SetListGrid(&Grid);
        Card.SetProgressBar(&Progress);
        Grid.SetCell(1, 0, QStringLiteral("Log Name"));
    }

    CardImage &AddImage(const QString &name, uint32_t sectors = kCardSectors)
    {
        Images.push_back(std::make_unique<CardImage>(Dir.filePath(name), sectors));
        Provider->AddImageFile(Images.back()->Path);
        return *Images.back();
    }
    // Searches and opens drive `n`.
    bool Open(int n = 0)
    {
        Card.FindSDCards();
        return Card.OpenSDCard(QString(), n);
    }
    QStringList GridRow(int row) const
    {
        QStringList r;
        for (int c = 1; c <= 4; ++c) r << Grid.Cell(c, row);
        return r;
    }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    std::shared_ptr<quillon::TBlockDeviceProvider> Provider;
    TCardListGridData Grid;
    TCardProgressData Progress;
    TSDCard Card;
    std::vector<std::unique_ptr<CardImage>> Images;
};
