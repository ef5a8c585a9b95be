#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "ByteCodec.h"
#include "ClientDataSet.h"
#include "DataContainer.h"
#include "MemTable.h"

namespace {

template <typename DS>
void Fill(DS &ds)
{
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("RecordType", ftString, 20);
    ds.FieldDefs().Add("RecID", ftInteger);
    ds.FieldDefs().Add("Features1", ftWord);
    ds.FieldDefs().Add("ShowForm", ftBoolean);
    ds.FieldDefs().Add("Value", ftFloat);
    ds.FieldDefs().Add("Data", ftBytes, 8);
    ds.FieldDefs().Add("HelpText", ftWideMemo);
    ds.IndexDefs().Clear();
    ds.IndexDefs().Add("Key", "RecordType;RecID", ixPrimary);
    ds.Close();
    ds.Open();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName("RecordType")->SetAsString(QString("ECUTYPE%1").arg(i));
        ds.FieldByName("RecID")->SetAsInteger(1);
        ds.FieldByName("Features1")->SetAsInteger(100 * i);
        ds.FieldByName("ShowForm")->SetAsBoolean(i % 2);
        if (i) ds.FieldByName("Value")->SetAsFloat(i * 1.5);
        ds.FieldByName("Data")->SetAsBytes(QByteArray(i + 1, char('a' + i)));
        ds.FieldByName("HelpText")->SetAsString("rtf");
        ds.Post();
    }
}

template <typename DS>
QByteArray Saved(const QTemporaryDir &dir)
{
    DS ds;
    Fill(ds);
    const QString f = dir.filePath("x");
    ds.SaveToFile(f);
    QFile file(f);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// What a failed load must leave untouched.
template <typename DS>
std::tuple<bool, int, int, QString, int> Snapshot(DS &ds)
{
    return {ds.Active(), ds.FieldDefs().Count(), ds.RecordCount(), ds.Active() ? ds.Fields(0)->AsString() : QString(), ds.RecNo()};
}

template <typename DS>
void ExpectRejected(DS &ds, const QByteArray &bytes, const std::string &what)
{
    const auto before = Snapshot(ds);
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_THROW(ds.LoadFromStream(buf), EDatabaseError) << what;
    EXPECT_EQ(Snapshot(ds), before) << what;
}

template <typename DS>
void TruncationAndBitFlips()
{
    QTemporaryDir dir;
    const QByteArray good = Saved<DS>(dir);
    ASSERT_GT(good.size(), 100);
    DS ds; // holds other content throughout
    ds.FieldDefs().Add("Other", ftString, 5);
    ds.Open();
    ds.Append();
    ds.Fields(0)->SetAsString("keep");
    ds.Post();
    for (int len = 0; len < good.size(); ++len) ExpectRejected(ds, good.left(len), "truncated to " + std::to_string(len));
    for (int bit = 0; bit < good.size() * 8; ++bit) {
        QByteArray bad = good;
        bad[bit / 8] = char(bad[bit / 8] ^ (1 << (bit % 8)));
        ExpectRejected(ds, bad, "bit " + std::to_string(bit));
    }
    ExpectRejected(ds, good + QByteArray(1, '\0'), "a byte appended");
    // A closed dataset stays closed too.
    DS closed;
    ExpectRejected(closed, good.left(good.size() / 2), "closed, truncated");
    // The intact file loads.
    QBuffer buf;
    buf.setData(good);
    buf.open(QIODevice::ReadOnly);
    ds.LoadFromStream(buf);
    EXPECT_EQ(ds.RecordCount(), 3);
}

} // namespace

TEST(DataSetCorruptionTest, ClientDataSetRejectsEveryTruncationAndBitFlip) { TruncationAndBitFlips<TClientDataSet>(); }
TEST(MemTableCorruptionTest, MemTableRejectsEveryTruncationAndBitFlip) { TruncationAndBitFlips<TkbmMemTable>(); }

TEST(DataSetCorruptionTest, ForeignFilesAreNamedInTheError)
{
    QTemporaryDir dir;
    const QByteArray log = Saved<TkbmMemTable>(dir);
    const QString f = dir.filePath("log.QLG");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(log);
    out.close();
    TClientDataSet ds;
    try {
        ds.LoadFromFile(f); // a memory table stream is not a client dataset file
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, QString("File \"%1\" is not a client dataset file").arg(f));
    }
    try {
        ds.LoadFromFile(dir.filePath("missing.JTN"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message.startsWith("Cannot open file")) << e.Message.toStdString();
    }
    // A newer format version is refused, not misread.
    QByteArray newer = Saved<TClientDataSet>(dir);
    newer[4] = 2;
    QBuffer buf(&newer);
    buf.open(QIODevice::ReadOnly);
    try {
        ds.LoadFromStream(buf);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message.contains("format 2.0")) << e.Message.toStdString();
    }
    EXPECT_FALSE(ds.Active());
}

TEST(DataSetCorruptionTest, ChunksOfLaterVersionsSurviveLoadAndSave)
{
    QTemporaryDir dir;
    QByteArray file = Saved<TClientDataSet>(dir);
    // Insert a chunk "XTRA" after the header and seal the file again.
    QByteArray body = file.left(file.size() - 28);
    QByteArray chunk("XTRA");
    uint8_t len[8];
    quillon::SetU64LE(len, 0, 5);
    chunk.append(reinterpret_cast<const char *>(len), 8).append("hello");
    body.insert(8, chunk);
    uint8_t trailer[28];
    quillon::Checksum sum;
    sum.Update(reinterpret_cast<const uint8_t *>(body.constData()), size_t(body.size()));
    quillon::SetU64LE(trailer, 0, uint64_t(body.size()));
    quillon::SetU64LE(trailer, 8, sum.Final().first);
    quillon::SetU64LE(trailer, 16, sum.Final().second);
    std::memcpy(trailer + 24, "QEND", 4);
    file = body + QByteArray(reinterpret_cast<const char *>(trailer), 28);

    TClientDataSet ds;
    QBuffer buf(&file);
    buf.open(QIODevice::ReadOnly);
    ds.LoadFromStream(buf);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.SaveToFile(dir.filePath("again"));
    QFile again(dir.filePath("again"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().contains(chunk));
}

TEST(DataSetCorruptionTest, ChecksumDoesNotDependOnHowTheBytesArrive)
{
    QByteArray data(4099, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + 7) & 0xFF);
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    quillon::Checksum whole;
    whole.Update(p, size_t(data.size()));
    for (size_t step : {1u, 3u, 7u, 8u, 13u, 33u, 1000u}) {
        quillon::Checksum parts;
        for (size_t off = 0; off < size_t(data.size()); off += step) parts.Update(p + off, std::min(step, size_t(data.size()) - off));
        EXPECT_EQ(parts.Final(), whole.Final()) << step;
    }
    // Swapping two words is caught by the second sum.
    QByteArray swapped = data;
    std::swap_ranges(swapped.begin() + 8, swapped.begin() + 16, swapped.begin() + 40);
    quillon::Checksum s;
    s.Update(reinterpret_cast<const uint8_t *>(swapped.constData()), size_t(swapped.size()));
    EXPECT_EQ(s.Final().first, whole.Final().first);
    EXPECT_NE(s.Final().second, whole.Final().second);
}

TEST(DataSetCorruptionTest, ReaderMemoryIsBoundedByTheFileSize)
{
    // A small file declaring many fields must not cost a storage block per field:
    // everything the reader allocates for rows is paid for by bytes in the file
    // (an empty text cell, one bit in the file, holds a 4-byte slot in memory).
    struct Case
    {
        const char *name;
        TFieldType type;
        int rows;
        bool filled;
    };
    const Case cases[] = {
        {"floats", ftFloat, 2, true},
        {"empty text", ftWideMemo, 100, false},
        {"one row of integers", ftInteger, 1, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        TkbmMemTable t;
        for (int i = 0; i < 250; ++i) t.FieldDefs().Add(QString("F%1").arg(i), c.type);
        t.CreateTable();
        for (int r = 0; r < c.rows; ++r) {
            t.Append();
            if (c.filled)
                for (int i = 0; i < 250; ++i) t.Fields(i)->SetAsInteger(r + i);
            t.Post();
        }
        const QString f = dir.filePath(c.name);
        t.SaveToFile(f);
        const double fileBytes = double(QFile(f).size());
        const quillon::ContainerContent content = quillon::ReadContainerFile(f, quillon::kMemTableMagic);
        ASSERT_EQ(content.store->RowCount(), uint32_t(c.rows)) << c.name;
        EXPECT_LT(double(content.store->MemoryBytes()), 40 * fileBytes) << c.name << ": a " << fileBytes << "-byte file";
    }
}
