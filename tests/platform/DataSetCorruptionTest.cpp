/*
 * Checks that both dataset kinds refuse damaged, foreign or oversized input with EDatabaseError
 * and keep what they held before, and that reader memory stays bounded by file size. The helpers
 * build containers by hand: PutU32 and PutStr write little-endian values, Chunk frames a payload
 * under a 4-byte tag and a 64-bit length, Container puts the magic and version before the chunks,
 * and Sealed appends the checksummed trailer. Fill and Saved produce a real file through a writer.
 * ExpectRejected compares a Snapshot taken before a failing load with one taken after. The
 * memory-limit tests set RLIMIT_AS inside the lambda they pass to RunInChild and report through
 * its exit code.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <new>
#include <vector>

#include "ByteCodec.h"
#include "ChildProcess.h"
#include "ClientDataSet.h"
#include "DataContainer.h"
#include "IniFile.h"
#include "MemTable.h"

namespace {

// ---- hand-made containers, for files the writers never make ----

void PutU32(QByteArray &b, uint32_t v)
{
    uint8_t t[4];
    // The bytes go through the codec under test, so these hand-made files use the same
    // little-endian layout the readers decode.
    quillon::SetU32LE(t, 0, v);
    b.append(reinterpret_cast<const char *>(t), 4);
}

void PutStr(QByteArray &b, const QString &s)
{
    // The count is in characters, and each character is two bytes with the low byte first: "ab"
    // becomes 02 00 00 00 61 00 62 00.
    PutU32(b, uint32_t(s.size()));
    for (QChar c : s) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
}

QByteArray Chunk(const char *tag, const QByteArray &payload)
{
    // Takes exactly four bytes of the tag with no terminator, so each tag passed in must be four
    // letters.
    QByteArray c(tag, 4);
    uint8_t len[8];
    // The 64-bit length counts only the payload, not the 12 bytes of tag and length.
    quillon::SetU64LE(len, 0, uint64_t(payload.size()));
    return c.append(reinterpret_cast<const char *>(len), 8).append(payload);
}

// The body with its trailer: length, checksum, end mark.
QByteArray Sealed(const QByteArray &body)
{
    quillon::Checksum sum;
    sum.Update(reinterpret_cast<const uint8_t *>(body.constData()), size_t(body.size()));
    // Trailer layout: 8 bytes of body length, two 8-byte checksum values, then the 4-byte "QEND"
    // mark, 28 bytes in all; ChunksOfLaterVersionsSurviveLoadAndSave strips it again with
    // left(size - 28).
    uint8_t trailer[28];
    quillon::SetU64LE(trailer, 0, uint64_t(body.size()));
    quillon::SetU64LE(trailer, 8, sum.Final().first);
    quillon::SetU64LE(trailer, 16, sum.Final().second);
    std::memcpy(trailer + 24, "QEND", 4);
    return body + QByteArray(reinterpret_cast<const char *>(trailer), 28);
}

QByteArray Container(const quillon::Magic &magic, const QByteArray &chunks)
{
    QByteArray head(magic.data(), 4);
    // The header is 8 bytes: 4 magic bytes, the version byte at offset 4, then three zero bytes.
    // Sealed's checksum covers this header too.
    head.append(char(quillon::kContainerVersion)).append('\0').append('\0').append('\0');
    return Sealed(head + chunks);
}

struct RawField
{
    TFieldType type;
    int size;
    QString name;
};

QByteArray FieldDefsChunk(const std::vector<RawField> &fields)
{
    QByteArray p;
    PutU32(p, uint32_t(fields.size()));
    for (const RawField &f : fields) {
        // Each field is written as a type byte, fkData as its kind, a constant 1 byte and a zero
        // byte, then its size, its name and an empty string.
        p.append(char(f.type)).append(char(fkData)).append(char(1)).append('\0');
        PutU32(p, uint32_t(f.size));
        PutStr(p, f.name);
        PutStr(p, QString());
    }
    return Chunk("FDEF", p);
}

// Presence bits with every one of `rows` cells present.
QByteArray AllPresent(uint32_t rows)
{
    // One bit per row, rounded up to whole bytes (9 rows need 2 bytes). Bit r % 8 of byte r / 8
    // marks row r as present.
    QByteArray bits(qsizetype((rows + 7) / 8), '\0');
    for (uint32_t r = 0; r < rows; ++r) bits[r / 8] = char(bits[r / 8] | (1 << (r % 8)));
    return bits;
}

template <typename DS>
void Load(DS &ds, QByteArray bytes)
{
    // The QBuffer wraps the by-value copy, which lives until LoadFromStream returns.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    ds.LoadFromStream(buf);
}

// The virtual memory the process holds now.
rlim_t AddressSpaceInUse()
{
    // The first number in statm is the process's total size in pages. Multiplied by the page size
    // it gives bytes, the base to which the RLIMIT_AS tests add their margin; if the file cannot
    // be read, pages stays 0.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// When this is true, the memory-limit tests skip.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

template <typename DS>
void Fill(DS &ds)
{
    ds.FieldDefs().Clear();
    // The schema covers a text key, integers, a boolean, a float, a fixed 8-byte field and a wide
    // memo, so the saved file holds text, padding and absent cells.
    ds.FieldDefs().Add("RecordType", ftString, 20);
    ds.FieldDefs().Add("RecID", ftInteger);
    ds.FieldDefs().Add("Features1", ftWord);
    ds.FieldDefs().Add("ShowForm", ftBoolean);
    ds.FieldDefs().Add("Value", ftFloat);
    ds.FieldDefs().Add("Data", ftBytes, 8);
    ds.FieldDefs().Add("HelpText", ftWideMemo);
    ds.IndexDefs().Clear();
    ds.IndexDefs().Add("Key", "RecordType;RecID", ixPrimary);
    // Closing first drops any rows, and Open rebuilds the dataset from the definitions just set.
    ds.Close();
    ds.Open();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName("RecordType")->SetAsString(QString("ECUTYPE%1").arg(i));
        ds.FieldByName("RecID")->SetAsInteger(1);
        ds.FieldByName("Features1")->SetAsInteger(100 * i);
        ds.FieldByName("ShowForm")->SetAsBoolean(i % 2);
        // Row 0 never sets Value, so the file holds an absent cell.
        if (i) ds.FieldByName("Value")->SetAsFloat(i * 1.5);
        // The values are 1, 2 and 3 bytes long, shorter than the field's 8, so padding ends up in
        // the file.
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
    // Returns the file's raw bytes, which the callers then damage or extend.
    return file.readAll();
}

// What a failed load must leave untouched.
template <typename DS>
std::tuple<bool, int, int, QString, int> Snapshot(DS &ds)
{
    // The first field is read only when the dataset is active, so a closed dataset can be
    // snapshotted without touching any field.
    return {ds.Active(), ds.FieldDefs().Count(), ds.RecordCount(), ds.Active() ? ds.Fields(0)->AsString() : QString(), ds.RecNo()};
}

template <typename DS>
void ExpectRejected(DS &ds, const QByteArray &bytes, const std::string &what)
{
    const auto before = Snapshot(ds);
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    // Every damaged input must raise EDatabaseError itself, not some other exception.
    EXPECT_THROW(ds.LoadFromStream(buf), EDatabaseError) << what;
    // The active flag, field count, row count, first field's text and record number must all match
    // the state before the load.
    EXPECT_EQ(Snapshot(ds), before) << what;
}

template <typename DS>
void TruncationAndBitFlips()
{
    QTemporaryDir dir;
    const QByteArray good = Saved<DS>(dir);
    // A file of over 100 bytes makes the truncation and bit-flip sweeps cover a header, chunks and
    // a trailer.
    ASSERT_GT(good.size(), 100);
    DS ds; // holds other content throughout
    ds.FieldDefs().Add("Other", ftString, 5);
    ds.Open();
    ds.Append();
    ds.Fields(0)->SetAsString("keep");
    ds.Post();
    // Every prefix is tried, from 0 bytes up to one byte short of the whole file.
    for (int len = 0; len < good.size(); ++len) ExpectRejected(ds, good.left(len), "truncated to " + std::to_string(len));
    // Each of the good.size() * 8 single-bit flips is tried in turn, whether it lands in the
    // header, the chunk data or the trailer.
    for (int bit = 0; bit < good.size() * 8; ++bit) {
        QByteArray bad = good;
        bad[bit / 8] = char(bad[bit / 8] ^ (1 << (bit % 8)));
        ExpectRejected(ds, bad, "bit " + std::to_string(bit));
    }
    // One zero byte after an intact sealed file must also be refused.
    ExpectRejected(ds, good + QByteArray(1, '\0'), "a byte appended");
    // A closed dataset stays closed too.
    DS closed;
    // A dataset that was never opened must still be inactive after the failed load.
    ExpectRejected(closed, good.left(good.size() / 2), "closed, truncated");
    // The intact file loads.
    QBuffer buf;
    buf.setData(good);
    buf.open(QIODevice::ReadOnly);
    // After all the rejected loads, the same dataset still accepts the intact bytes and replaces
    // its "Other" content with the 3 saved rows.
    ds.LoadFromStream(buf);
    EXPECT_EQ(ds.RecordCount(), 3);
}

} // namespace

TEST(DataSetCorruptionTest, ClientDataSetRejectsEveryTruncationAndBitFlip) { TruncationAndBitFlips<TClientDataSet>(); }
TEST(MemTableCorruptionTest, MemTableRejectsEveryTruncationAndBitFlip) { TruncationAndBitFlips<TkbmMemTable>(); }

TEST(DataSetCorruptionTest, ForeignFilesAreNamedInTheError)
{
    QTemporaryDir dir;
    // A memory-table file is saved under a log-style name and then offered to a client dataset;
    // its magic differs.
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
        // The message quotes the full path that was given.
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
    // Byte 4 is the version byte that Container writes after the magic, and 2 makes the file newer
    // than this reader.
    newer[4] = 2;
    QBuffer buf(&newer);
    buf.open(QIODevice::ReadOnly);
    try {
        ds.LoadFromStream(buf);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message.contains("format 2.0")) << e.Message.toStdString();
    }
    // ds never opened, so all three failures must leave it inactive.
    EXPECT_FALSE(ds.Active());
}

TEST(DataSetCorruptionTest, ChunksOfLaterVersionsSurviveLoadAndSave)
{
    QTemporaryDir dir;
    QByteArray file = Saved<TClientDataSet>(dir);
    // Insert a chunk "XTRA" after the header and seal the file again.
    QByteArray body = file.left(file.size() - 28);
    const QByteArray chunk = Chunk("XTRA", "hello");
    body.insert(8, chunk);
    file = Sealed(body);

    TClientDataSet ds;
    QBuffer buf(&file);
    buf.open(QIODevice::ReadOnly);
    ds.LoadFromStream(buf);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.SaveToFile(dir.filePath("again"));
    QFile again(dir.filePath("again"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The unknown chunk's tag, length and payload must reappear byte for byte in the file saved
    // again.
    EXPECT_TRUE(again.readAll().contains(chunk));
}

TEST(DataSetCorruptionTest, ChecksumDoesNotDependOnHowTheBytesArrive)
{
    // 4099 bytes leave a 3-byte tail after whole 8-byte words, and the steps below cut the data at
    // every alignment.
    QByteArray data(4099, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + 7) & 0xFF);
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    quillon::Checksum whole;
    whole.Update(p, size_t(data.size()));
    for (size_t step : {1u, 3u, 7u, 8u, 13u, 33u, 1000u}) {
        quillon::Checksum parts;
        // min keeps the last piece inside the data: with a step of 1000 the pieces are 1000, 1000,
        // 1000, 1000 and 99.
        for (size_t off = 0; off < size_t(data.size()); off += step) parts.Update(p + off, std::min(step, size_t(data.size()) - off));
        EXPECT_EQ(parts.Final(), whole.Final()) << step;
    }
    // Swapping two words is caught by the second sum.
    QByteArray swapped = data;
    // Bytes 8..15 and 40..47 swap places: two aligned 8-byte words trade positions while the byte
    // content stays the same.
    std::swap_ranges(swapped.begin() + 8, swapped.begin() + 16, swapped.begin() + 40);
    quillon::Checksum s;
    s.Update(reinterpret_cast<const uint8_t *>(swapped.constData()), size_t(swapped.size()));
    // The first value must be blind to the swap and the second must depend on where each word
    // sits.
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
    // The cases are 2 rows of floats, 100 rows with every wide-memo cell empty, and 1 row of
    // integers, each over 250 fields.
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
        // The size is taken from the file just saved, and it is the yardstick for the memory
        // bound.
        const double fileBytes = double(QFile(f).size());
        const quillon::ContainerContent content = quillon::ReadContainerFile(f, quillon::kMemTableMagic);
        ASSERT_EQ(content.store->RowCount(), uint32_t(c.rows)) << c.name;
        // For the empty-text case the presence bits alone are 250 × 100 bits, about 3.1 KB, so the
        // bound allows at least 125 KB against the 100 KB that 25,000 four-byte slots take.
        EXPECT_LT(double(content.store->MemoryBytes()), 40 * fileBytes) << c.name << ": a " << fileBytes << "-byte file";
    }
}

TEST(DataSetCorruptionTest, FixedSizeByteValuesMustFillTheirField)
{
    // A bytes field holds exactly its declared size. A file that declares a huge field
    // and stores short values is refused, never padded out to memory it did not pay for.
    struct Case
    {
        const char *what;
        int size;
        int length;
        uint32_t rows;
        bool loads;
    };
    // Values equal to, shorter than and longer than the declared size. Padding the 1 MiB case
    // would cost 64 MiB for about 64 bytes of values.
    const Case cases[] = {
        {"exact", 8, 8, 3, true},
        {"short", 8, 3, 3, false},
        {"short values of a 1 MiB field", 1 << 20, 1, 64, false},
        {"long", 8, 9, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray rows;
        PutU32(rows, c.rows);
        // After the row count comes a second count: 1 here, where one field is declared, and 2 in
        // the test below, where two are.
        PutU32(rows, 1);
        rows += AllPresent(c.rows);
        for (uint32_t r = 0; r < c.rows; ++r) {
            // Each present value is stored as its length followed by that many bytes.
            PutU32(rows, uint32_t(c.length));
            rows += QByteArray(c.length, 'x');
        }
        const QByteArray file = Container(quillon::kClientDataSetMagic,
                                          FieldDefsChunk({{ftBytes, c.size, "Data"}}) + Chunk("ROWS", rows));
        TClientDataSet ds;
        if (c.loads) {
            ASSERT_NO_THROW(Load(ds, file));
            EXPECT_EQ(ds.RecordCount(), int(c.rows));
            EXPECT_EQ(ds.Fields(0)->AsBytes(), QByteArray(c.size, 'x'));
            continue;
        }
        try {
            Load(ds, file);
            ADD_FAILURE() << "loaded";
        } catch (const EDatabaseError &e) {
            // The error must name the field in quotes.
            EXPECT_TRUE(e.Message.contains("'Data'")) << e.Message.toStdString();
        }
        EXPECT_FALSE(ds.Active());
    }
}

TEST(DataSetCorruptionTest, RowDataRunningPastItsChunkIsRefusedBeforeAnyLengthThereIsUsed)
{
    // The row chunk declares fewer bytes than its integer column takes, so the text
    // column's length is read from beyond the chunk: a length of 4 G characters
    // there must be refused as corrupt, never sized into an 8 GB allocation.
    const uint32_t rows = 8;
    QByteArray payload;
    PutU32(payload, rows);
    PutU32(payload, 2);
    payload += AllPresent(rows);
    // The payload so far is row count, column count, 1 byte of presence bits and eight 4-byte
    // integers: 41 bytes.
    for (uint32_t r = 0; r < rows; ++r) PutU32(payload, r);
    // Only row 0's text is present; rows / 8 - 1 pads the presence bits to rows / 8 bytes, here 1
    // + 0.
    payload += AllPresent(1) + QByteArray(rows / 8 - 1, '\0');
    // A length of 0xFFFFFFFF characters, at two bytes each about 8 GB if it were allocated.
    PutU32(payload, 0xFFFFFFFFu);
    // Bytes follow in the stream anyway, so only the chunk's declared length can stop the read.
    payload += QByteArray(64, 'x');
    struct Case
    {
        const char *what;
        uint64_t declared;
        const char *error;
    };
    // With rows = 8 the first case declares 40 bytes, one short of the 41 the integers need; the
    // second declares 42, which covers the text's presence byte but not its 4-byte length.
    const Case cases[] = {
        {"shorter than its fixed-width values", 8 + 1 + 4 * rows - 1, "row count out of range"},
        {"long enough for them but not for the text", 8 + 1 + 4 * rows + 1, "row data longer than its chunk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray chunk("ROWS", 4);
        uint8_t len[8];
        quillon::SetU64LE(len, 0, c.declared);
        // The header declares c.declared bytes, but the whole payload follows it.
        chunk.append(reinterpret_cast<const char *>(len), 8).append(payload);
        const QByteArray file = Container(quillon::kClientDataSetMagic,
                                          FieldDefsChunk({{ftInteger, 0, "N"}, {ftWideMemo, 0, "Note"}}) + chunk);
        TClientDataSet ds;
        try {
            Load(ds, file);
            ADD_FAILURE() << "loaded";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message.contains(c.error)) << e.Message.toStdString();
        }
        EXPECT_FALSE(ds.Active());
    }
}

TEST(DataSetCorruptionTest, RunningOutOfMemoryIsALoadError)
{
    if (kSanitized) GTEST_SKIP() << "an address-space limit does not mix with a sanitizer's shadow memory";
    // A sound file too big for the memory at hand: the load fails with an error, the
    // program goes on and the table keeps what it held.
    constexpr uint32_t rows = 4u << 20; // 32 MiB of empty float cells
    QByteArray payload;
    PutU32(payload, rows);
    PutU32(payload, 1);
    // rows / 8 zero presence bytes (every cell absent), then rows × 8 zero value bytes, so the
    // file itself is about 32.5 MiB and correctly sealed.
    payload += QByteArray(qsizetype(rows / 8 + size_t(rows) * 8), '\0');
    const QByteArray file =
        Container(quillon::kMemTableMagic, FieldDefsChunk({{ftFloat, 0, "Value"}}) + Chunk("ROWS", payload));
    TkbmMemTable t;
    t.FieldDefs().Add("Keep", ftInteger);
    t.CreateTable();
    t.Append();
    t.Fields(0)->SetAsInteger(7);
    t.Post();

    const auto result = quillon::test::RunInChild([&] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The limit is taken after the file bytes already exist, so 8 MiB of headroom is well
        // below the 32 MiB the rows need.
        limit.rlim_cur = AddressSpaceInUse() + (8 << 20);
        // Exit codes: 10 means the limit could not be set, 1 that the load succeeded, 2 that the
        // message lacks "memory", 3 that the table changed, 0 that the test passed.
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
        try {
            Load(t, file);
            return 1;
        } catch (const EDatabaseError &e) {
            if (!e.Message.contains("memory")) return 2;
        }
        // The table must still have its one "Keep" field with its single row holding 7.
        return (t.FieldCount() == 1 && t.RecordCount() == 1 && t.Fields(0)->AsInteger() == 7) ? 0 : 3;
    });
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

TEST(DataSetCorruptionTest, AReservationTheMemoryCannotHoldIsOnlyAHint)
{
    if (kSanitized) GTEST_SKIP() << "an address-space limit does not mix with a sanitizer's shadow memory";
    // Rows reserved beyond the memory at hand: the table takes rows as they come
    // instead, and appending past the memory is an allocation failure, the rows
    // held kept.
    TkbmMemTable t;
    t.FieldDefs().Add("Value", ftFloat);
    t.CreateTable();
    const auto result = quillon::test::RunInChild([&] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The headroom is 16 MiB, enough for the 200,000 floats (1.6 MB) but far below the
        // reservation.
        limit.rlim_cur = AddressSpaceInUse() + (16 << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
        // 64 Mi rows × 8 bytes = 512 MiB. The reservation must not throw, and the rows after it
        // are still stored.
        t.ReserveRows(64u << 20); // 512 MiB of cells
        t.BeginAppendRows();
        std::vector<double> values(200000);
        for (size_t i = 0; i < values.size(); ++i) values[i] = double(i);
        t.SetRowsFloat(0, t.AppendRows(uint32_t(values.size())), values);
        t.EndAppendRows();
        t.Last();
        if (t.RecordCount() != 200000 || t.Fields(0)->AsFloat() != 199999.0) return 1;
        try {
            t.BeginAppendRows();
            // An append past the limit must throw std::bad_alloc, not EDatabaseError.
            t.AppendRows(64u << 20);
            return 2;
        } catch (const std::bad_alloc &) {
        }
        // EndAppendRows still closes the batch after the failure, and the 200,000 rows appended
        // earlier must remain.
        t.EndAppendRows();
        t.Last();
        return (t.RecordCount() == 200000 && t.Fields(0)->AsFloat() == 199999.0) ? 0 : 3;
    });
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

TEST(DataSetCorruptionTest, FieldListsAreBoundedAndCheckedForDuplicates)
{
    // Builds n integer fields named F0 to F(n-1) and, if given a name, renames the last one.
    const auto fields = [](int n, const QString &last = QString()) {
        std::vector<RawField> f;
        for (int i = 0; i < n; ++i) f.push_back({ftInteger, 0, QString("F%1").arg(i)});
        if (!last.isEmpty()) f.back().name = last;
        return f;
    };
    struct Case
    {
        const char *what;
        std::vector<RawField> fields;
        const char *error; // nullptr: loads
    };
    // 4096 fields load; 4097 and 200,000 are refused with the count in the message; a last field
    // "f0" clashes with "F0" regardless of case.
    const Case cases[] = {
        {"4096 fields", fields(4096), nullptr},
        {"4097 fields", fields(4097), "4097 fields"},
        {"200,000 fields", fields(200000), "200000 fields"},
        {"a name again in other letter case", fields(3000, "f0"), "duplicate field 'f0'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TClientDataSet ds;
        const QByteArray file = Container(quillon::kClientDataSetMagic, FieldDefsChunk(c.fields));
        if (!c.error) {
            ASSERT_NO_THROW(Load(ds, file));
            EXPECT_EQ(ds.FieldCount(), int(c.fields.size()));
            continue;
        }
        try {
            Load(ds, file);
            ADD_FAILURE() << "loaded";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message.contains(c.error)) << e.Message.toStdString();
        }
    }
    // Tables made in code have the same limit, so no writer makes a file its reader refuses.
    TClientDataSet made;
    for (const RawField &f : fields(4097)) made.FieldDefs().Add(f.name, f.type);
    // The same 4097 fields defined in code are refused, and dropping the last leaves 4096, which
    // creates.
    EXPECT_THROW(made.CreateDataSet(), EDatabaseError);
    made.FieldDefs().Items().pop_back();
    EXPECT_NO_THROW(made.CreateDataSet());
}
