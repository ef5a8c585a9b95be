// The card log reader: a log's configuration block into the translation tables,
// its data sectors off the card, and logger log files record by record.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "CardImage.h"
#include "LogFile.h"
#include "Translations.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace log_file_test_cases {

using namespace quillon;

namespace {

// A sector filled with one byte value, so the bytes read show which sector they came from.
SectorBytes Filled(uint8_t v)
{
    SectorBytes s;
    s.fill(v);
    return s;
}

class LogFileFixture : public CardFixture
{
protected:
    // The translation data is filled with 0xEE so a test can tell leftover bytes from bytes that
    // were cleared or read off the card. The reader is wired to the card, the tables and the
    // progress bar. Ended counts OnEndOfLog calls.
    void SetUp() override
    {
        CardFixture::SetUp();
        std::array<uint8_t, TTranslationMemory::Size> marked;
        marked.fill(0xEE);
        Tables.TranslationData = TTranslationMemory::Read(marked);
        Reader.SetSDCard(&Card);
        Reader.SetTranslation(&Tables);
        Reader.SetProgressBar(&Progress);
        Reader.OnEndOfLog = [this](const TLogHeader &) { ++Ended; };
    }
    // A card with one log: header 25001, configuration from 25002, data 25010 .. end.
    CardImage &CardWithLog(uint8_t cardType, uint32_t end = 25020, uint32_t sectors = kCardSectors)
    {
        // The image has a master record giving the card type, plus one log entry. Openlog later
        // copies that entry's Device, 161, into the card's CurrentDevice.
        CardImage &img = AddImage("card.img", sectors);
        img.PutMaster("Card", cardType);
        CardImage::Log l;
        l.ConfigStart = 25002;
        l.DataStart = 25010;
        l.DataEnd = end;
        l.Device = 161;
        img.PutLog(l);
        return img;
    }

    TTranslations Tables;
    TLogFile Reader;
    int Ended = 0;
};

} // namespace

TEST_F(LogFileFixture, OpenlogReadsSixSectorsAndHalfTheSeventhOfAnEcuLog)
{
    CardImage &img = CardWithLog(1);
    // Configuration sectors 25002..25009 are filled with 0x10 + k, so each table byte shows which
    // sector supplied it.
    for (uint32_t k = 0; k < 8; ++k) img.Put(25002 + k, Filled(uint8_t(0x10 + k)));
    ASSERT_TRUE(Open());
    // Pos is set away from zero to show that Openlog resets it.
    Progress.Pos = 5;
    EXPECT_TRUE(Reader.Openlog());

    const auto bytes = Tables.TranslationData.ToBytes();
    for (size_t i = 0; i < bytes.size(); ++i) {
        // 3328 bytes = 6.5 × 512. Byte i holds 0x10 + i / 512 from its sector, and from byte 3328
        // on the tables are zero, so only half the seventh sector is used and the rest is cleared,
        // not left at 0xEE.
        const uint8_t expected = i < 3328 ? uint8_t(0x10 + i / 512) : 0; // the rest starts empty
        ASSERT_EQ(bytes[i], expected) << "byte " << i;
    }
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Card.CurrentDevice, 161);
    // Max counts the data sectors inclusively: 25020 - 25010 + 1 = 11.
    EXPECT_EQ(Progress.Max, 11); // data sectors 25010 .. 25020
    EXPECT_EQ(Progress.Pos, 0);
}

TEST_F(LogFileFixture, OpenlogReadsTheRaceDashTranslationsFromTheReservedSectors)
{
    // For card type 2, reserved sectors 11..70 are filled with i in the first half and 0x80 + i in
    // the second. Each sector yields two V3 tables: table 2i from the first 256 bytes and table
    // 2i+1 from the rest.
    CardImage &img = CardWithLog(2);
    for (uint32_t i = 0; i < 60; ++i) {
        SectorBytes s = Filled(uint8_t(i));
        std::fill(s.begin() + 256, s.end(), uint8_t(0x80 + i));
        img.Put(11 + i, s);
    }
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Reader.Openlog());
    for (size_t i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const auto even = Tables.TranslationTablesV3[2 * i].ToBytes();
        const auto odd = Tables.TranslationTablesV3[2 * i + 1].ToBytes();
        EXPECT_TRUE(std::all_of(even.begin(), even.end(), [&](uint8_t b) { return b == i; }));
        EXPECT_TRUE(std::all_of(odd.begin(), odd.end(), [&](uint8_t b) { return b == 0x80 + i; }));
    }
    EXPECT_EQ(Tables.TranslationData.ToBytes()[0], 0xEE) << "the ECU tables are not touched";
    EXPECT_EQ(Ended, 1);
}

TEST_F(LogFileFixture, OpenlogDoesNothingWithoutAReadableLog)
{
    CardImage &img = CardWithLog(1);
    for (uint32_t k = 0; k < 8; ++k) img.Put(25002 + k, Filled(0x33));
    AddImage("blank.img");
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
    };
    // Each case must make Openlog return false, fire no OnEndOfLog and leave the 0xEE mark in
    // place. The card, the card component and the log number are reset before each case is
    // arranged.
    const Case cases[] = {
        {"log number past the list", [&] { Reader.LogNumber = 1; }},
        {"negative log number", [&] { Reader.LogNumber = -1; }},
        {"log whose end lies before its start", [&] { Card.LogList[0].DataEnd = Card.LogList[0].DataStart - 1; }},
        {"card closed", [&] { Card.CloseSDCard(); }},
        {"no card component", [&] { Reader.SetSDCard(nullptr); }},
        {"not a logger card", [&] { Card.OpenSDCard(QString(), 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(0));
        Reader.SetSDCard(&Card);
        Reader.LogNumber = 0;
        c.arrange();
        EXPECT_FALSE(Reader.Openlog());
        EXPECT_EQ(Ended, 0);
        EXPECT_EQ(Tables.TranslationData.ToBytes()[0], 0xEE);
    }
}

TEST_F(LogFileFixture, OpenlogStartsFromEmptyTablesAndFailsWhenNoConfigurationSectorIsRead)
{
    // The configuration block read here must never carry another log's tables.
    struct Case
    {
        const char *what;
        uint32_t configStart;  // sectors from here on; the card ends at kCardSectors
        bool read;
        size_t bytesFromCard;  // of the tables, from the front
    };
    // Traced cases: from 25002 the whole 3328-byte block is read. Starting four sectors before the
    // card's end, only 4 × 512 = 2048 bytes can come off the card and the rest must be zero.
    // Starting past the end, nothing is read, Openlog fails and the tables are still cleared to
    // zero.
    const Case cases[] = {
        {"the whole block", 25002, true, 3328},
        {"the last three sectors off the card", kCardSectors - 4, true, 4 * 512},
        {"the whole block off the card", kCardSectors + 10, false, 0},
    };
    CardImage &img = CardWithLog(1);
    for (uint32_t k = 0; k < 8; ++k) img.Put(25002 + k, Filled(0x44));
    for (uint32_t k = 0; k < 4; ++k) img.Put(kCardSectors - 4 + k, Filled(0x44));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open());
        Ended = 0;
        Card.LogList[0].ConfigStart = c.configStart;
        EXPECT_EQ(Reader.Openlog(), c.read);
        EXPECT_EQ(Ended, c.read ? 1 : 0);
        const auto bytes = Tables.TranslationData.ToBytes();
        size_t wrong = 0;
        for (size_t i = 0; i < bytes.size(); ++i) wrong += bytes[i] != (i < c.bytesFromCard ? 0x44 : 0);
        EXPECT_EQ(wrong, 0u) << "the previous log's tables are gone";
        // Mark the tables again: the next case starts from another log's tables.
        std::array<uint8_t, TTranslationMemory::Size> marked;
        marked.fill(0xEE);
        Tables.TranslationData = TTranslationMemory::Read(marked);
    }
}

TEST_F(LogFileFixture, ALogsDataSectorsComeOffTheCardInLongRuns)
{
    // 3000 sectors, 25010..28009, on a card of 28100 sectors. The 0x99 sector just past the end
    // would show up in the bytes if the read ran over.
    const uint32_t end = 25010 + 2999; // 3,000 sectors, first and last included
    CardImage &img = CardWithLog(1, end, 28100);
    img.PutData(25010, 3000, 4);
    img.Put(end + 1, Filled(0x99));
    ASSERT_TRUE(Open());

    std::vector<std::pair<uint32_t, size_t>> runs;
    QByteArray got;
    EXPECT_TRUE(Reader.ReadLogSectors([&](uint32_t first, CBytes bytes) {
        runs.emplace_back(first, bytes.size() / 512);
        got.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        return true;
    }));
    // The sink receives runs of at most 2048 sectors: 3000 = 2048 + 952, with the second run
    // starting at 27058. Together the runs match the image byte for byte.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], std::make_pair(25010u, size_t(2048)));
    EXPECT_EQ(runs[1], std::make_pair(25010u + 2048, size_t(952)));
    EXPECT_TRUE(got == img.Range(25010, 3000));

    int calls = 0;
    // A sink that returns false stops the read after its first run, and ReadLogSectors then
    // returns false.
    EXPECT_FALSE(Reader.ReadLogSectors([&](uint32_t, CBytes) { return ++calls, false; })) << "the sink stops it";
    EXPECT_EQ(calls, 1);
    // A log whose end lies off the card is read as far as the card goes.
    Card.LogList[0].DataEnd = Card.CardSectorCount() + 40;
    uint64_t last = 0;
    EXPECT_TRUE(Reader.ReadLogSectors([&](uint32_t first, CBytes bytes) {
        last = first + bytes.size() / 512 - 1;
        return true;
    }));
    EXPECT_EQ(last, Card.CardSectorCount() - 1);
    Reader.LogNumber = 3;
    EXPECT_FALSE(Reader.ReadLogSectors([](uint32_t, CBytes) { return true; }));
}

namespace {

// A logger log file: the dictionary, then records of `length` bytes with these IDs.
void WriteLogFile(const QString &path, uint16_t length, const std::vector<uint32_t> &ids, int cutLast = 0)
{
    // Three channels and the given record length. Each record has RecordID id, LapNumber 2 × id
    // and channel 47 = 1.5 × id, written little-endian. Records are cut to length or padded with
    // 0x7F, and then cutLast bytes are chopped off the end of the file.
    TDataDictionary d;
    d.NumberOfChannels = 3;
    d.LogRecordLength = length;
    QByteArray file;
    const auto dict = d.ToBytes(ByteOrder::Little);
    file.append(reinterpret_cast<const char *>(dict.data()), qsizetype(dict.size()));
    for (uint32_t id : ids) {
        TLogRecord r;
        r.RecordID = id;
        r.LapNumber = uint16_t(id * 2);
        r.ChannelData[47] = float(id) * 1.5f;
        const auto rec = r.ToBytes(ByteOrder::Little);
        QByteArray b(reinterpret_cast<const char *>(rec.data()), qsizetype(std::min<size_t>(length, rec.size())));
        b.append(QByteArray(length - b.size(), '\x7F'));
        file.append(b);
    }
    file.chop(cutLast);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
}

// Reads from First to the end; the IDs seen (at most 100 reads).
std::vector<uint32_t> ReadAll(TLogFile &lf, std::vector<float> *lastChannel = nullptr)
{
    // Each record's ID is taken before ReadLogRecord advances. The 100-read cap stops the loop
    // even if EOL is never set.
    std::vector<uint32_t> seen;
    lf.First();
    for (int i = 0; i < 100 && !lf.EOL; ++i) {
        seen.push_back(lf.FLogData.RecordID);
        if (lastChannel) lastChannel->push_back(lf.FLogData.ChannelData[47]);
        lf.ReadLogRecord();
    }
    return seen;
}

} // namespace

TEST(LogFileReader, ReadsRecordsUntilTheIdRepeats)
{
    struct Case
    {
        const char *what;
        uint16_t length;
        std::vector<uint32_t> ids;
        int cutLast;
        std::vector<uint32_t> expected;
    };
    // Traced cases: lengths 20, 268 and 300 all read every ID. Length 4 holds just the ID. In {1,
    // 2, 2, 3}, reading stops when the next ID repeats the current one, giving {1, 2}.
    const Case cases[] = {
        {"short records", 20, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
        {"full records", 268, {7, 8, 9}, 0, {7, 8, 9}},
        {"records longer than the record", 300, {1, 2, 3}, 0, {1, 2, 3}},
        {"a repeated ID ends the log", 20, {1, 2, 2, 3}, 0, {1, 2}},
        {"records of just their number", 4, {1, 2, 3}, 0, {1, 2, 3}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("run.qlg");
        WriteLogFile(path, c.length, c.ids, c.cutLast);
        TLogFile lf;
        int opened = 0, records = 0;
        lf.AfterOpenLog = [&] { ++opened; };
        lf.AfterReadLogRecord = [&] { ++records; };
        lf.SetLogFileName(path);
        lf.OpenLogFile();
        // Opening reads the file's last record at once, firing AfterReadLogRecord once and leaving
        // EOL set. LogSize is the file's size in bytes.
        EXPECT_TRUE(lf.FActive);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(records, 1) << "the last record is read on opening";
        EXPECT_TRUE(lf.EOL);
        EXPECT_EQ(lf.LogSize, uint32_t(QFileInfo(path).size()));
        EXPECT_EQ(lf.FDataDict.LogRecordLength, c.length);
        EXPECT_EQ(lf.FDataDict.NumberOfChannels, 3);
        EXPECT_EQ(lf.FLogData.RecordID, c.ids.back());
        std::vector<float> channel;
        EXPECT_EQ(ReadAll(lf, &channel), c.expected);
        // Only at length 268 does channel 47 appear in every record: 1.5 × 7, 8 and 9 give 10.5,
        // 12 and 13.5.
        if (c.length == 268) {
            EXPECT_EQ(channel, std::vector<float>({10.5f, 12.0f, 13.5f}));
        }
        // Once closed, the reader is inactive, and First cannot clear EOL.
        lf.CloseLogFile();
        EXPECT_FALSE(lf.FActive);
        EXPECT_TRUE(lf.EOL);
        lf.First();
        EXPECT_TRUE(lf.EOL) << "nothing is read after closing";
    }
}

TEST(LogFileReader, AMissingFileLeavesTheReaderClosed)
{
    QTemporaryDir dir;
    TLogFile lf;
    int opened = 0;
    lf.AfterOpenLog = [&] { ++opened; };
    // With no file, the reader stays inactive, AfterOpenLog never fires and ReadAll finds nothing.
    lf.SetLogFileName(dir.filePath("none.qlg"));
    lf.OpenLogFile();
    EXPECT_FALSE(lf.FActive);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(ReadAll(lf).empty());
}

// Crafted files: each read by a reader that has just read a whole log, so nothing
// of that log may show through. Records too short to hold their number and files
// shorter than their dictionary are refused; a cut last record is not read.
TEST(LogFileReader, CraftedFilesAreRefusedOrReadOnlyAsFarAsTheyHoldWholeRecords)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> write;
        bool opens;
        std::vector<uint32_t> expected;
        uint32_t last; // the record read on opening
    };
    const auto file = [](uint16_t length, std::vector<uint32_t> ids, int cut) {
        return [=](const QString &path) { WriteLogFile(path, length, ids, cut); };
    };
    // Traced cases: records of 0, 1 or 3 bytes cannot hold a 4-byte ID, and 100 bytes cannot hold
    // the dictionary, so all are refused. Cutting 10 bytes off three 20-byte records drops ID 3
    // and leaves 2 read on opening. A file holding only a cut record opens, but reads nothing and
    // shows ID 0.
    const Case cases[] = {
        {"1-byte records", file(1, {1, 2, 3}, 0), false, {}, 0},
        {"3-byte records", file(3, {1, 2, 3}, 0), false, {}, 0},
        {"records of no length", file(0, {1, 2}, 0), false, {}, 0},
        {"a file shorter than its dictionary", [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(100, '\x05'));
         }, false, {}, 0},
        {"a cut last record", file(20, {1, 2, 3}, 10), true, {1, 2}, 2},
        {"a cut full-size last record", file(268, {4, 5}, 100), true, {4}, 4},
        {"only a cut record", file(268, {6}, 1), true, {}, 0},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLogFile lf;
        // A whole log is read first, so any of 7, 8 or 9 showing up afterwards would be the
        // previous file's state.
        WriteLogFile(dir.filePath("whole.qlg"), 268, {7, 8, 9}, 0);
        lf.SetLogFileName(dir.filePath("whole.qlg"));
        lf.OpenLogFile();
        ASSERT_EQ(ReadAll(lf), (std::vector<uint32_t>{7, 8, 9}));

        const QString path = dir.filePath("crafted.qlg");
        c.write(path);
        int opened = 0;
        lf.AfterOpenLog = [&] { ++opened; };
        lf.SetLogFileName(path);
        lf.OpenLogFile();
        EXPECT_EQ(lf.FActive, c.opens);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_EQ(lf.FLogData.RecordID, c.last);
        std::vector<float> channel;
        EXPECT_EQ(ReadAll(lf, &channel), c.expected);
        // Records too short to reach channel 47 read it as 0. Any non-zero value must be 1.5 × its
        // ID.
        for (size_t k = 0; k < channel.size(); ++k) {
            if (channel[k] != 0) {
                EXPECT_EQ(channel[k], float(c.expected[k]) * 1.5f) << "record " << k;
            }
        }
        lf.CloseLogFile();
    }
}

} // namespace log_file_test_cases
