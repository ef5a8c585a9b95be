/*
 * Writes and reads the dataset container: an 8-byte header, tagged chunks each with a 4-byte tag
 * and an 8-byte length, and a 28-byte trailer holding the body length, a two-part checksum and an
 * end marker. Sink buffers what the writer produces into a QSaveFile and checksums every byte it
 * passes on; Source reads the body back through a buffer and checksums it the same way. The chunk
 * readers test each count and length against the bytes left before allocating anything. Chunks
 * with unknown tags are kept as foreign payloads and written back unchanged; the checksum covers
 * header and chunks but not the trailer.
 */
#include "DataContainer.h"

#include "ByteCodec.h"
#include "FileAccess.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <bit>
#include <memory>
#include <new>
#include <stdexcept>

// Fixed-width cells are stored little-endian, which is also their layout in
// memory on every platform this program is built for.
static_assert(std::endian::native == std::endian::little, "the dataset containers assume a little-endian host");

namespace quillon {

namespace {

constexpr uint32_t Tag(char a, char b, char c, char d)
{
    // The first character goes to the low byte, so the tag written little-endian shows its
    // characters in order: Tag('F','D','E','F') appears in the file as FDEF.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kTagFieldDefs = Tag('F', 'D', 'E', 'F');
constexpr uint32_t kTagIndexDefs = Tag('I', 'D', 'E', 'F');
constexpr uint32_t kTagRows = Tag('R', 'O', 'W', 'S');
constexpr char kEndMagic[4] = {'Q', 'E', 'N', 'D'};
// Four magic bytes, then a 16-bit version and 16-bit flags.
constexpr size_t kHeaderSize = 8;
// Body length (8), the two checksum halves (8 each) and the end marker (4).
constexpr size_t kTrailerSize = 28;
// A 4-byte tag and an 8-byte payload length.
constexpr size_t kChunkHeaderSize = 12;
constexpr size_t kBufferSize = 1 << 20;

QString KindName(const Magic &m)
{
    if (m == kClientDataSetMagic) return QStringLiteral("client dataset");
    if (m == kMemTableMagic) return QStringLiteral("memory table");
    return QStringLiteral("dataset");
}

// ---- small encodings of the definition chunks ----

void PutU8(QByteArray &b, uint8_t v) { b.append(char(v)); }
void PutU32(QByteArray &b, uint32_t v)
{
    uint8_t t[4];
    SetU32LE(t, 0, v);
    b.append(reinterpret_cast<const char *>(t), 4);
}
void PutStr(QByteArray &b, const QString &s)
{
    // A string is a 32-bit count of UTF-16 units and then each unit little-endian: "AB" becomes 02
    // 00 00 00 41 00 42 00. GetStr reads this form back.
    PutU32(b, uint32_t(s.size()));
    for (QChar c : s) {
        uint8_t t[2];
        SetU16LE(t, 0, c.unicode());
        b.append(reinterpret_cast<const char *>(t), 2);
    }
}

// ---- writing ----

class Sink
{
public:
    // The buffer is left unfilled: only what is written into it is ever read, and a
    // small file then touches a few of its pages instead of clearing all of them.
    explicit Sink(QSaveFile &f) : m_f(f), m_buf(new uint8_t[kBufferSize]) {}
    void Put(const void *p, size_t n)
    {
        const uint8_t *s = static_cast<const uint8_t *>(p);
        // A run of a quarter buffer (256 KiB) or more flushes what is buffered first, so bytes
        // still reach the file in order.
        if (n >= kBufferSize / 4) { // large runs go straight from the column
            Flush();
            Write(s, n);
            return;
        }
        while (n > 0) {
            if (m_used == kBufferSize) Flush();
            const size_t k = std::min(n, kBufferSize - m_used);
            std::memcpy(m_buf.get() + m_used, s, k);
            m_used += k;
            s += k;
            n -= k;
        }
    }
    // Room for n bytes (n <= buffer size) to be filled in place.
    uint8_t *Room(size_t n)
    {
        // Flushing when the room does not fit keeps the n bytes contiguous in the buffer; callers
        // must not ask for more than kBufferSize.
        if (kBufferSize - m_used < n) Flush();
        uint8_t *p = m_buf.get() + m_used;
        m_used += n;
        return p;
    }
    void PutU32(uint32_t v) { SetU32LE(std::span<uint8_t>(Room(4), 4), 0, v); }
    void PutU64(uint64_t v) { SetU64LE(std::span<uint8_t>(Room(8), 8), 0, v); }
    void Flush()
    {
        if (m_used == 0) return;
        Write(m_buf.get(), m_used);
        m_used = 0;
    }
    void Write(const uint8_t *p, size_t n)
    {
        // Every byte reaching the file passes here, so the checksum and total cover exactly the
        // file's bytes in order; the trailer is written to the file directly and stays outside
        // both.
        m_sum.Update(p, n);
        m_total += n;
        if (m_f.write(reinterpret_cast<const char *>(p), qint64(n)) != qint64(n))
            throw EDatabaseError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_f.fileName(), m_f.errorString()));
    }
    std::pair<uint64_t, uint64_t> Sum() const { return m_sum.Final(); }
    uint64_t Total() const { return m_total; }

private:
    QSaveFile &m_f;
    std::unique_ptr<uint8_t[]> m_buf;
    size_t m_used = 0;
    Checksum m_sum;
    uint64_t m_total = 0;
};

void PutChunk(Sink &s, uint32_t tag, const QByteArray &payload)
{
    // The length is 64-bit, so a chunk header is always 12 bytes.
    s.PutU32(tag);
    s.PutU64(uint64_t(payload.size()));
    s.Put(payload.constData(), size_t(payload.size()));
}

// The rows saved are the store's rows 0, 1, ... in that order.
bool InRowOrder(const ContainerWriteJob &job)
{
    // {0, 1, 2} and an empty list are in order; {1, 0} is not.
    for (size_t i = 0; i < job.rows.size(); ++i)
        if (job.rows[i] != i) return false;
    return true;
}

// The rows chunk's length goes out before its payload, so this must equal what PutRows writes byte
// for byte: 8 for the two counts, then per field (n+7)/8 presence bytes and either n cells of its
// width or 4 bytes plus the value for each present cell. Ten rows and one 4-byte field give 8 + 2
// + 40 = 50.
uint64_t RowsPayloadSize(const ContainerWriteJob &job)
{
    const uint64_t n = job.rows.size();
    const bool identity = InRowOrder(job);
    uint64_t size = 8;
    for (int f : job.fields) {
        const Column &c = job.store->Col(f);
        size += (n + 7) / 8;
        if (!c.IsVar()) {
            size += n * uint64_t(c.Width());
            continue;
        }
        const bool text = IsTextType(c.Type());
        // Text counts two bytes per UTF-16 unit, as PutRows writes it.
        const auto cell = [&](uint32_t r) { size += 4 + (text ? uint64_t(c.GetText(r).size()) * 2 : uint64_t(c.GetBinary(r).size())); };
        if (identity) {
            c.ForEachPresent(uint32_t(n), cell);
            continue;
        }
        for (uint32_t r : job.rows)
            if (!c.IsNull(r)) cell(r);
    }
    return size;
}

void PutRows(Sink &s, const ContainerWriteJob &job)
{
    const std::vector<uint32_t> &rows = job.rows;
    const size_t n = rows.size();
    const bool identity = InRowOrder(job);
    // Both counts are 32-bit; ReadRows and PeekContainerShape read them back from the chunk's
    // first 8 bytes.
    s.PutU32(uint32_t(n));
    s.PutU32(uint32_t(job.fields.size()));
    for (int f : job.fields) {
        const Column &c = job.store->Col(f);
        // presence bits, LSB first
        if (identity) {
            // the column's own bit words, a piece of whole blocks at a time
            constexpr size_t kPiece = size_t(Column::kBlockRows) * 8; // rows per piece: 64 KiB of bits
            for (size_t i = 0; i < n; i += kPiece) {
                const uint32_t k = uint32_t(std::min(kPiece, n - i));
                // Each piece's bits are copied by the column straight into buffer room of (k+7)/8
                // bytes.
                c.StorePresence(uint32_t(i), k, s.Room((size_t(k) + 7) / 8));
            }
        } else {
            // Reordered rows build each presence byte bit by bit: row i+k sets bit k, so present,
            // null, present gives 0b101.
            for (size_t i = 0; i < n; i += 8) {
                uint8_t byte = 0;
                for (size_t k = 0; k < 8 && i + k < n; ++k)
                    if (!c.IsNull(rows[i + k])) byte |= uint8_t(1u << k);
                *s.Room(1) = byte;
            }
        }
        if (!c.IsVar()) {
            const size_t w = size_t(c.Width());
            if (identity) {
                // In row order one block's cells are taken as a contiguous run from Cell(i), so
                // each block goes out in a single Put, large ones straight to the file.
                for (size_t i = 0; i < n; i += Column::kBlockRows)
                    s.Put(c.Cell(uint32_t(i)), std::min<size_t>(Column::kBlockRows, n - i) * w);
            } else {
                // Rows per piece are chosen so a piece fills at most half the buffer and always
                // fits Room: a width of 8 gives 65536 rows, 512 KiB.
                const size_t per = kBufferSize / 2 / w;
                for (size_t i = 0; i < n; i += per) {
                    const size_t k = std::min(per, n - i);
                    uint8_t *dst = s.Room(k * w);
                    for (size_t j = 0; j < k; ++j, dst += w) std::memcpy(dst, c.Cell(rows[i + j]), w);
                }
            }
            continue;
        }
        const bool text = IsTextType(c.Type());
        // A variable cell is a 32-bit length (UTF-16 units for text, bytes otherwise) and its
        // data; absent cells are not written at all, and the presence bits tell the reader which
        // rows have one.
        const auto cell = [&](uint32_t r) {
            if (text) {
                const QString &t = c.GetText(r);
                s.PutU32(uint32_t(t.size()));
                // The units go out in memory order, which the static_assert above makes
                // little-endian.
                s.Put(t.utf16(), size_t(t.size()) * 2);
            } else {
                const QByteArray &b = c.GetBinary(r);
                s.PutU32(uint32_t(b.size()));
                s.Put(b.constData(), size_t(b.size()));
            }
        };
        if (identity) {
            c.ForEachPresent(uint32_t(n), cell);
            continue;
        }
        for (uint32_t r : rows)
            if (!c.IsNull(r)) cell(r);
    }
}

// ---- reading ----

class Source
{
public:
    // The buffer is never larger than the body, so a small file allocates only its own size.
    Source(QIODevice &dev, uint64_t body, const QString &what)
        : m_dev(dev), m_remaining(body), m_what(what), m_buf(size_t(std::min<uint64_t>(body, kBufferSize)))
    {
    }
    // The unconsumed body: what is still on the device plus what is still buffered.
    uint64_t Left() const { return m_remaining + (m_len - m_pos); }
    void Get(void *dst, size_t n)
    {
        uint8_t *d = static_cast<uint8_t *>(dst);
        while (n > 0) {
            // Refill throws once the body is used up, so Get never reads into the trailer.
            if (m_pos == m_len) Refill();
            const size_t k = std::min(n, m_len - m_pos);
            std::memcpy(d, m_buf.data() + m_pos, k);
            m_pos += k;
            d += k;
            n -= k;
        }
    }
    // As Get, but a long run goes from the device straight into dst, in pieces
    // the checksum reads back while they are still in the cache: one copy of the
    // bytes fewer than through the buffer.
    void GetDirect(void *dst, size_t n)
    {
        uint8_t *d = static_cast<uint8_t *>(dst);
        // Buffered bytes are handed out first so that order is kept before reading from the
        // device.
        const size_t buffered = std::min(n, m_len - m_pos);
        Get(d, buffered);
        d += buffered;
        n -= buffered;
        constexpr size_t kPiece = 256 * 1024;
        while (n > 0) {
            // The same end-of-body stop as Refill.
            if (m_remaining == 0) Corrupt(QStringLiteral("data ends early"));
            const size_t want = size_t(std::min<uint64_t>({n, kPiece, m_remaining}));
            const qint64 got = m_dev.read(reinterpret_cast<char *>(d), qint64(want));
            if (got != qint64(want))
                throw EDatabaseError(QStringLiteral("File \"%1\" is truncated or cannot be read").arg(m_what));
            // The checksum takes each piece right after it lands, in body order, so the sum equals
            // what buffered reads would have given.
            m_sum.Update(d, want);
            m_remaining -= want;
            d += want;
            n -= want;
        }
    }
    uint8_t U8() { uint8_t v; Get(&v, 1); return v; }
    uint16_t U16() { uint8_t t[2]; Get(t, 2); return GetU16LE(t, 0); }
    uint32_t U32() { uint8_t t[4]; Get(t, 4); return GetU32LE(t, 0); }
    uint64_t U64() { uint8_t t[8]; Get(t, 8); return GetU64LE(t, 0); }
    void Skip(uint64_t n)
    {
        uint8_t t[4096];
        while (n > 0) {
            const size_t k = size_t(std::min<uint64_t>(n, sizeof t));
            Get(t, k);
            n -= k;
        }
    }
    // Drains what is left so the checksum covers the whole body.
    void Drain() { Skip(Left()); }
    std::pair<uint64_t, uint64_t> Sum() const { return m_sum.Final(); }
    [[noreturn]] void Corrupt(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("File \"%1\" is corrupt (%2)").arg(m_what, why));
    }

private:
    void Refill()
    {
        if (m_remaining == 0) Corrupt(QStringLiteral("data ends early"));
        // Each refill reads the smaller of the buffer and what is left of the body.
        const size_t want = size_t(std::min<uint64_t>(m_remaining, m_buf.size()));
        const qint64 got = m_dev.read(reinterpret_cast<char *>(m_buf.data()), qint64(want));
        if (got != qint64(want))
            throw EDatabaseError(QStringLiteral("File \"%1\" is truncated or cannot be read").arg(m_what));
        m_sum.Update(m_buf.data(), want);
        m_remaining -= want;
        m_pos = 0;
        m_len = want;
    }

    QIODevice &m_dev;
    uint64_t m_remaining;
    QString m_what;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0, m_len = 0;
    Checksum m_sum;
};

QString GetStr(Source &s, uint64_t limit)
{
    const uint32_t n = s.U32();
    // The count is checked against the caller's byte limit and the bytes left before the string is
    // allocated: with a limit of 1 << 16, at most 32768 units pass, and a huge count in a short
    // file fails here.
    if (uint64_t(n) * 2 > limit || uint64_t(n) * 2 > s.Left()) s.Corrupt(QStringLiteral("text length out of range"));
    QString out(qsizetype(n), Qt::Uninitialized);
    // The UTF-16 units are read straight into the string, relying on the little-endian host.
    s.Get(out.data(), size_t(n) * 2);
    return out;
}

void ReadFieldDefs(Source &s, uint64_t len, ContainerContent &c)
{
    // The Left() value at the chunk's end; comparing with it at the finish makes a chunk that is
    // over- or under-read corrupt. The caller has already checked len against Left().
    const uint64_t end = s.Left() - len;
    const uint32_t count = s.U32();
    // A field takes at least 16 bytes (four attribute bytes, the size and two string counts), so
    // more than len/16 fields cannot fit; a table with no fields is refused too.
    if (count == 0 || uint64_t(count) * 16 > len) s.Corrupt(QStringLiteral("bad field count"));
    if (count > uint32_t(kMaxFields))
        s.Corrupt(QStringLiteral("%1 fields, more than the %2 a table may have").arg(count).arg(kMaxFields));
    QSet<QString> names; // case-folded, as field names are matched
    names.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        TFieldDef d;
        const uint8_t type = s.U8(), kind = s.U8(), flags = s.U8(), reserved = s.U8();
        const int32_t size = int32_t(s.U32());
        if (!IsKnownType(type)) s.Corrupt(QStringLiteral("unknown field type %1").arg(type));
        if (kind > fkInternalCalc || (flags & ~3u) || reserved) s.Corrupt(QStringLiteral("bad field attributes"));
        d.DataType = TFieldType(type);
        d.FieldKind = TFieldKind(kind);
        d.Visible = flags & 1;
        d.Required = flags & 2;
        d.Size = size;
        d.Name = GetStr(s, 1 << 16);
        d.DisplayLabel = GetStr(s, 1 << 16);
        if (d.Name.trimmed().isEmpty()) s.Corrupt(QStringLiteral("field without a name"));
        const qsizetype known = names.size();
        names.insert(d.Name.toCaseFolded());
        // A duplicate shows as a set that did not grow: "Speed" after "speed" folds to the same
        // key.
        if (names.size() == known) s.Corrupt(QStringLiteral("duplicate field '%1'").arg(d.Name));
        // String and bytes fields need a size from 1 to 16777216; other types only a non-negative
        // one.
        if ((d.DataType == ftString || d.DataType == ftBytes) ? (size <= 0 || size > (1 << 24)) : size < 0)
            s.Corrupt(QStringLiteral("bad size of field '%1'").arg(d.Name));
        c.defs.Items().push_back(d);
    }
    if (s.Left() != end) s.Corrupt(QStringLiteral("field definitions of the wrong length"));
}

void ReadIndexDefs(Source &s, uint64_t len, ContainerContent &c)
{
    const uint64_t end = s.Left() - len;
    const uint32_t count = s.U32();
    // Each index takes at least 12 bytes (two string counts and the options); zero indexes is
    // allowed.
    if (uint64_t(count) * 12 > len) s.Corrupt(QStringLiteral("bad index count"));
    for (uint32_t i = 0; i < count; ++i) {
        TIndexDef d;
        d.Name = GetStr(s, 1 << 16);
        d.Fields = GetStr(s, 1 << 20);
        d.Options = TIndexOptions(s.U32());
        // Only the four low option bits may be set.
        if (d.Options & ~15) s.Corrupt(QStringLiteral("bad index options"));
        c.indexDefs.Items().push_back(d);
    }
    if (s.Left() != end) s.Corrupt(QStringLiteral("index definitions of the wrong length"));
}

void ReadRows(Source &s, uint64_t len, ContainerContent &c)
{
    const uint64_t end = s.Left() - len;
    const uint32_t n = s.U32();
    const uint32_t fields = s.U32();
    // Columns are matched to definitions by position, so the counts must agree.
    if (int64_t(fields) != c.defs.Count()) s.Corrupt(QStringLiteral("row data does not match the field definitions"));
    // Every field carries its presence bits and every fixed-width field its values:
    // together they bound the rows before anything is allocated.
    uint64_t least = 8 + uint64_t(fields) * ((uint64_t(n) + 7) / 8);
    for (const TFieldDef &d : c.defs.Items())
        if (!IsTextType(d.DataType) && !IsBinaryType(d.DataType)) least += uint64_t(n) * uint64_t(FieldWidth(d.DataType));
    if (least > len) s.Corrupt(QStringLiteral("row count out of range"));
    // What is left of this chunk; reading past its end (into the next chunk) is
    // refused here, before a length read there could size an allocation.
    const auto chunkLeft = [&s, end] {
        if (s.Left() < end) s.Corrupt(QStringLiteral("row data longer than its chunk"));
        return s.Left() - end;
    };
    c.store->SetRowCount(n);
    std::vector<uint8_t> bits((size_t(n) + 7) / 8);
    for (int f = 0; f < c.defs.Count(); ++f) {
        Column &col = c.store->Col(f);
        const TFieldDef &d = c.defs[f];
        s.Get(bits.data(), bits.size());
        // Bits past the last row must be clear: with 10 rows, bits 2 to 7 of the second byte must
        // be zero.
        if (n % 8 && (bits.back() >> (n % 8))) s.Corrupt(QStringLiteral("stray presence bits"));
        const auto present = [&](uint32_t r) { return (bits[r >> 3] >> (r & 7)) & 1; };
        if (!col.IsVar()) {
            const size_t w = size_t(col.Width());
            for (uint32_t i = 0; i < n; i += Column::kBlockRows) {
                const uint32_t k = std::min<uint32_t>(Column::kBlockRows, n - i);
                // Fixed cells are read block by block straight into the column's storage.
                s.GetDirect(col.Cell(i), size_t(k) * w);
            }
            col.LoadPresence(bits.data(), n);
            // Each 8-row group is then checked: an absent cell must be all zero bytes and a
            // boolean must be 0 or 1. A full 0xFF byte of a non-boolean column has nothing to
            // check and is skipped.
            for (uint32_t r = 0; r < n; r += 8) {
                if (bits[r >> 3] == 0xFF && d.DataType != ftBoolean) continue;
                for (uint32_t q = r; q < std::min(n, r + 8); ++q) {
                    if (!present(q)) {
                        for (size_t b = 0; b < w; ++b)
                            if (col.Cell(q)[b]) s.Corrupt(QStringLiteral("value in an empty cell"));
                    } else if (d.DataType == ftBoolean && *col.Cell(q) > 1) {
                        s.Corrupt(QStringLiteral("bad boolean"));
                    }
                }
            }
            continue;
        }
        const bool text = IsTextType(d.DataType);
        // Variable cells follow only for present rows, in row order, as PutRows wrote them.
        for (uint32_t r = 0; r < n; ++r) {
            if (!present(r)) continue;
            const uint32_t l = s.U32();
            const uint64_t bytes = text ? uint64_t(l) * 2 : uint64_t(l);
            // The length is checked against this chunk alone before the value is allocated.
            if (bytes > chunkLeft()) s.Corrupt(QStringLiteral("value length out of range"));
            // For text, Size is compared in UTF-16 units.
            if (d.DataType == ftString && l > uint32_t(d.Size))
                s.Corrupt(QStringLiteral("value longer than field '%1'").arg(d.Name));
            // A bytes value fills its field exactly (the writers pad it): a short one
            // is not padded here, where a huge declared size would cost memory the
            // file never paid for.
            if (d.DataType == ftBytes && l != uint32_t(d.Size))
                s.Corrupt(QStringLiteral("value of the wrong length in field '%1'").arg(d.Name));
            if (text) {
                QString t(qsizetype(l), Qt::Uninitialized);
                s.Get(t.data(), size_t(bytes));
                col.SetText(r, std::move(t));
            } else {
                QByteArray b(qsizetype(l), Qt::Uninitialized);
                s.Get(b.data(), size_t(l));
                col.SetBinary(r, std::move(b));
            }
        }
    }
    // The chunk must end exactly where its header said.
    if (s.Left() != end) s.Corrupt(QStringLiteral("row data of the wrong length"));
}

} // namespace

void Checksum::Word(uint64_t w)
{
    // Word k goes to lane k mod 4; each lane keeps a sum a and a sum of its running sums b, so b
    // depends on word order as well as content.
    const size_t lane = size_t(m_words++ & 3);
    m_a[lane] += w;
    m_b[lane] += m_a[lane];
}

// The result does not depend on how the bytes are split across calls: 5 bytes then 11 give the
// same two words as 16 at once, since the second call tops up the carried 5 with 3, then takes one
// full word.
void Checksum::Update(const uint8_t *p, size_t n)
{
    // Top up the partial word the last call left. The index is bounded by the
    // buffer in the loop itself, so no compiler has to prove it.
    if (m_carried > 0) {
        size_t i = m_carried;
        for (; i < sizeof m_carry && n > 0; ++i, --n) m_carry[i] = *p++;
        m_carried = i;
        if (m_carried == sizeof m_carry) {
            uint64_t w;
            std::memcpy(&w, m_carry, 8);
            Word(w);
            m_carried = 0;
        }
    }
    // Single words are taken until the word count is a multiple of 4, so word j of each 32-byte
    // block lands in lane j just as Word would put it.
    while (n >= 8 && (m_words & 3) != 0) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        Word(w);
        p += 8;
        n -= 8;
    }
    uint64_t a0 = m_a[0], a1 = m_a[1], a2 = m_a[2], a3 = m_a[3];
    uint64_t b0 = m_b[0], b1 = m_b[1], b2 = m_b[2], b3 = m_b[3];
    size_t blocks = n / 32;
    // The count is raised up front because the unrolled loop works on locals and never calls Word.
    m_words += uint64_t(blocks) * 4;
    for (; blocks > 0; --blocks, p += 32, n -= 32) {
        uint64_t w[4];
        std::memcpy(w, p, 32);
        a0 += w[0]; b0 += a0;
        a1 += w[1]; b1 += a1;
        a2 += w[2]; b2 += a2;
        a3 += w[3]; b3 += a3;
    }
    m_a[0] = a0; m_a[1] = a1; m_a[2] = a2; m_a[3] = a3;
    m_b[0] = b0; m_b[1] = b1; m_b[2] = b2; m_b[3] = b3;
    // Up to three whole words remain and go through Word.
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        Word(w);
        p += 8;
        n -= 8;
    }
    // Fewer than 8 bytes left; the carry is empty whenever any are (the top-up
    // above either used up the input or completed its word).
    if (n > 0) {
        std::memcpy(m_carry, p, n);
        m_carried = n;
    }
}

std::pair<uint64_t, uint64_t> Checksum::Final() const
{
    // Final works on a copy, so the running checksum is left as it was.
    Checksum c = *this;
    if (c.m_carried > 0) {
        // A partial last word is zero-padded: three leftover bytes become a word with those bytes
        // low and five zero bytes above.
        uint8_t last[8] = {};
        std::memcpy(last, c.m_carry, c.m_carried);
        uint64_t w;
        std::memcpy(&w, last, 8);
        c.Word(w);
    }
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        a += c.m_a[i];
        b += c.m_b[i] * uint64_t(2 * i + 1); // odd weights keep every lane's sum visible
    }
    return {a, b};
}

void WriteContainer(const QString &fileName, const Magic &magic, const ContainerWriteJob &job)
{
    // The target is replaced only when the save file is committed.
    QSaveFile f(fileName);
    if (!OpenSaveFile(f))
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, f.errorString()));
    Sink s(f);
    s.Put(magic.data(), 4);
    uint8_t hv[4];
    // Version, then flags of 0; Read refuses any other version or any flag.
    SetU16LE(hv, 0, kContainerVersion);
    SetU16LE(hv, 2, 0);
    s.Put(hv, 4);

    QByteArray fd;
    PutU32(fd, uint32_t(job.fields.size()));
    for (int i : job.fields) {
        const TFieldDef &d = (*job.defs)[i];
        PutU8(fd, d.DataType);
        // Without fieldKinds in the job every field is saved as a data field.
        PutU8(fd, job.fieldKinds ? d.FieldKind : fkData);
        PutU8(fd, uint8_t((d.Visible ? 1 : 0) | (d.Required ? 2 : 0)));
        PutU8(fd, 0);
        PutU32(fd, uint32_t(d.Size));
        PutStr(fd, d.Name);
        PutStr(fd, d.DisplayLabel);
    }
    PutChunk(s, kTagFieldDefs, fd);

    // The index chunk is optional; foreign chunks are written back after it and before the rows.
    if (job.indexDefs) {
        QByteArray id;
        PutU32(id, uint32_t(job.indexDefs->Count()));
        for (const TIndexDef &d : job.indexDefs->Items()) {
            PutStr(id, d.Name);
            PutStr(id, d.Fields);
            PutU32(id, uint32_t(d.Options));
        }
        PutChunk(s, kTagIndexDefs, id);
    }
    if (job.foreign)
        for (const auto &[tag, payload] : *job.foreign) PutChunk(s, tag, payload);
    if (job.store) {
        // The rows chunk header is written by hand because its payload is streamed; its length is
        // computed beforehand.
        s.PutU32(kTagRows);
        s.PutU64(RowsPayloadSize(job));
        PutRows(s, job);
    }
    // Flushing first makes Total and Sum include what is still buffered.
    s.Flush();
    uint8_t tr[kTrailerSize];
    // Body length at 0, the checksum halves at 8 and 16, the end marker at 24.
    SetU64LE(tr, 0, s.Total());
    const auto [sa, sb] = s.Sum();
    SetU64LE(tr, 8, sa);
    SetU64LE(tr, 16, sb);
    std::memcpy(tr + 24, kEndMagic, 4);
    QString error;
    const bool written = f.write(reinterpret_cast<const char *>(tr), kTrailerSize) == qint64(kTrailerSize);
    if (!written) error = f.errorString();
    // Not committed, the save file removes its temporary file and the target stays.
    if (!written || !CommitSaveFile(f, &error))
        throw EDatabaseError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, error));
}

namespace {

ContainerContent Read(QIODevice &dev, const Magic &magic, const QString &what)
{
    const QString kind = KindName(magic);
    const qint64 size = dev.size();
    if (!dev.seek(0)) throw EDatabaseError(QStringLiteral("File \"%1\" cannot be read").arg(what));
    char head[kHeaderSize] = {};
    // Reading at most size bytes lets a file shorter than the header still have its magic tested,
    // so a foreign file is reported as such rather than as truncated.
    const qint64 got = dev.read(head, qint64(std::min<qint64>(size, qint64(kHeaderSize))));
    if (got < 4 || std::memcmp(head, magic.data(), 4) != 0)
        throw EDatabaseError(QStringLiteral("File \"%1\" is not a %2 file").arg(what, kind));
    if (size < qint64(kHeaderSize + kTrailerSize))
        throw EDatabaseError(QStringLiteral("File \"%1\" is truncated").arg(what));
    const uint16_t version = GetU16LE(std::span(reinterpret_cast<const uint8_t *>(head), kHeaderSize), 4);
    const uint16_t flags = GetU16LE(std::span(reinterpret_cast<const uint8_t *>(head), kHeaderSize), 6);
    if (version != kContainerVersion || flags != 0)
        throw EDatabaseError(QStringLiteral("File \"%1\" is a %2 file of format %3.%4, which this program cannot read")
                                 .arg(what, kind).arg(version).arg(flags));
    uint8_t tr[kTrailerSize];
    if (!dev.seek(size - qint64(kTrailerSize)) || dev.read(reinterpret_cast<char *>(tr), kTrailerSize) != qint64(kTrailerSize))
        throw EDatabaseError(QStringLiteral("File \"%1\" cannot be read").arg(what));
    const uint64_t body = GetU64LE(tr, 0);
    const std::pair<uint64_t, uint64_t> sum{GetU64LE(tr, 8), GetU64LE(tr, 16)};
    // The body must be exactly the file less its trailer, so bytes appended after the trailer are
    // refused.
    if (std::memcmp(tr + 24, kEndMagic, 4) != 0 || body != uint64_t(size) - kTrailerSize)
        throw EDatabaseError(QStringLiteral("File \"%1\" is truncated or damaged").arg(what));
    if (!dev.seek(0)) throw EDatabaseError(QStringLiteral("File \"%1\" cannot be read").arg(what));

    Source s(dev, body, what);
    // The header is read through Source so the checksum covers it.
    s.Skip(kHeaderSize);
    ContainerContent c;
    bool haveDefs = false, haveIndex = false, haveRows = false;
    try {
        while (s.Left() > 0) {
            // Fewer than 12 bytes cannot hold a chunk header.
            if (s.Left() < kChunkHeaderSize) s.Corrupt(QStringLiteral("stray bytes at the end"));
            const uint32_t tag = s.U32();
            const uint64_t len = s.U64();
            // Every reader below relies on len not exceeding what is left.
            if (len > s.Left()) s.Corrupt(QStringLiteral("chunk longer than the file"));
            if (tag == kTagFieldDefs) {
                if (haveDefs) s.Corrupt(QStringLiteral("field definitions twice"));
                ReadFieldDefs(s, len, c);
                // The store is built from the definitions as soon as they are read, which is why
                // row data before them is refused.
                c.store = std::make_unique<DataStore>(c.defs);
                haveDefs = true;
            } else if (tag == kTagIndexDefs) {
                if (haveIndex) s.Corrupt(QStringLiteral("index definitions twice"));
                ReadIndexDefs(s, len, c);
                haveIndex = true;
            } else if (tag == kTagRows) {
                if (!haveDefs || haveRows) s.Corrupt(QStringLiteral("row data out of place"));
                ReadRows(s, len, c);
                haveRows = true;
            } else {
                // Unknown chunks are kept whole and in order for WriteContainer to write back.
                QByteArray payload(qsizetype(len), Qt::Uninitialized);
                s.Get(payload.data(), size_t(len));
                c.foreign.emplace_back(tag, std::move(payload));
            }
        }
        if (!haveDefs) s.Corrupt(QStringLiteral("no field definitions"));
    } catch (const EDatabaseError &) {
        // A checksum failure explains a parse failure best: report it when it applies.
        bool crcBad = false;
        try {
            // The rest of the body is drained so the checksum can be compared; if draining itself
            // fails, the parse error stands.
            s.Drain();
            crcBad = s.Sum() != sum;
        } catch (const EDatabaseError &) {
        }
        if (crcBad) throw EDatabaseError(QStringLiteral("File \"%1\" is corrupt (checksum mismatch)").arg(what));
        // With a matching checksum the original parse error is reported.
        throw;
    }
    // A file that parses is still refused when the checksum differs.
    if (s.Sum() != sum) throw EDatabaseError(QStringLiteral("File \"%1\" is corrupt (checksum mismatch)").arg(what));
    return c;
}

} // namespace

ContainerContent ReadContainer(QIODevice &dev, const Magic &magic, const QString &what)
{
    // Everything the reader allocates is bounded by what the file holds, but a sound
    // file can still be larger than the memory at hand: that is a load error too.
    try {
        // bad_alloc and length_error from sizing the store or a value are turned into a load error
        // below.
        return Read(dev, magic, what);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    throw EDatabaseError(QStringLiteral("File \"%1\" is too large to load: not enough memory").arg(what));
}

ContainerContent ReadContainerFile(const QString &fileName, const Magic &magic, qint64 maxBytes)
{
    QFile f;
    QString error;
    if (!OpenRegularFile(f, fileName, &error, maxBytes))
        throw EDatabaseError(CannotOpenMessage(fileName, error));
    return ReadContainer(f, magic, fileName);
}

// Walks chunk headers by seeking, with no checksum and no parsing of other chunks, to fetch the
// rows chunk's row count, field count and length; any malformed layout gives nullopt rather than
// an error.
std::optional<ContainerShape> PeekContainerShape(const QString &fileName, const Magic &magic)
{
    QFile f;
    if (!OpenRegularFile(f, fileName, nullptr)) return std::nullopt;
    const qint64 size = f.size();
    char head[kHeaderSize] = {};
    if (size < qint64(kHeaderSize + kTrailerSize) || f.read(head, qint64(kHeaderSize)) != qint64(kHeaderSize)
        || std::memcmp(head, magic.data(), 4) != 0)
        return std::nullopt;
    const uint64_t body = uint64_t(size) - kTrailerSize;
    uint64_t at = kHeaderSize;
    // The walk stops when fewer than 12 bytes remain before the trailer.
    while (at + kChunkHeaderSize <= body) {
        uint8_t ch[kChunkHeaderSize];
        if (!f.seek(qint64(at)) || f.read(reinterpret_cast<char *>(ch), qint64(kChunkHeaderSize)) != qint64(kChunkHeaderSize))
            return std::nullopt;
        const uint32_t tag = GetU32LE(ch, 0);
        const uint64_t len = GetU64LE(ch, 4);
        // The check is written as a subtraction so it cannot wrap; the loop test keeps body - at -
        // 12 from going below zero.
        if (len > body - at - kChunkHeaderSize) return std::nullopt;
        if (tag == kTagRows) {
            uint8_t counts[8];
            // The file position is already at the payload's start, right after the chunk header
            // just read.
            if (len < 8 || f.read(reinterpret_cast<char *>(counts), 8) != 8) return std::nullopt;
            return ContainerShape{GetU32LE(counts, 0), GetU32LE(counts, 4), len};
        }
        at += kChunkHeaderSize + len;
    }
    return std::nullopt;
}

} // namespace quillon
