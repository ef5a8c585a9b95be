/*
 * Stores table cells column by column: each Column keeps fixed-width cells in blocks of kBlockRows
 * rows, with a presence bitmap per block, and text and binary cells hold a 4-byte slot number into
 * a side vector of strings or byte arrays. Canonical turns an incoming QVariant into the one form
 * a field stores and range-checks it; Column::Set and the bulk setters then write raw bytes
 * without further checks. DataStore owns the columns and the row count. AddRows and GrowTo grow
 * every column together, on the heap while the table fits in one block and otherwise through
 * anonymous mappings carved into per-column blocks by MapBlocks and PlaceBlock. FaultIn populates
 * the pages of a mapped row of blocks once the row count reaches it.
 */
#include "DataStore.h"

#include "NumberFormat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <limits>

namespace quillon {

// Bytes one cell of the type takes; a text or binary cell holds a 4-byte slot index, so those
// types and any unlisted type, ftUnknown included, take 4.
int FieldWidth(TFieldType t)
{
    switch (t) {
    case ftBoolean: return 1;
    case ftSmallint:
    case ftWord: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftLongWord: return 4;
    case ftFloat:
    case ftDate:
    case ftDateTime: return 8;
    default: return 4; // slot number of text and binary cells
    }
}

bool IsTextType(TFieldType t) { return t == ftString || t == ftWideMemo; }
bool IsBinaryType(TFieldType t) { return t == ftBytes || t == ftBlob; }
bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLongWord;
}
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftDate || t == ftDateTime; }
// Depends on the codes ftString to ftLongWord being contiguous (1 to 13): 0 and anything above 13
// are rejected.
bool IsKnownType(uint8_t code) { return code >= ftString && code <= ftLongWord; }

// Used only to name the type in conversion errors.
static QString TypeName(TFieldType t)
{
    switch (t) {
    case ftString: return QStringLiteral("String");
    case ftSmallint: return QStringLiteral("SmallInt");
    case ftInteger: return QStringLiteral("Integer");
    case ftWord: return QStringLiteral("Word");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftDate: return QStringLiteral("Date");
    case ftDateTime: return QStringLiteral("DateTime");
    case ftBytes: return QStringLiteral("Bytes");
    case ftBlob: return QStringLiteral("Blob");
    case ftAutoInc: return QStringLiteral("AutoInc");
    case ftWideMemo: return QStringLiteral("WideMemo");
    case ftLongWord: return QStringLiteral("LongWord");
    default: return QStringLiteral("Unknown");
    }
}

// Returns v unchanged when it fits; ftInteger, ftAutoInc and every other type use the int32 range.
// Example: ftWord with 70000 raises "allowed range is 0 to 65535", and ftLongWord admits
// 4294967295 but not -1.
int64_t CheckIntegerRange(const TFieldDef &def, int64_t v)
{
    int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    switch (def.DataType) {
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftLongWord: lo = 0; hi = 4294967295LL; break;
    default: break;
    }
    if (v < lo || v > hi)
        throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                 .arg(v).arg(def.Name).arg(lo).arg(hi));
    return v;
}

// Gives the form a cell of def stores: QString for text, QByteArray for binary, bool, qint64 for
// every integer type and double for float and date types. An invalid or null variant gives an
// invalid QVariant, which Column::Set stores as an empty cell. Anything it cannot convert raises
// EDatabaseError.
QVariant Canonical(const TFieldDef &def, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    const auto bad = [&] {
        return EDatabaseError(QStringLiteral("Cannot convert value to field '%1' of type %2").arg(def.Name, TypeName(def.DataType)));
    };
    const TFieldType t = def.DataType;
    if (IsTextType(t)) {
        QString s;
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) s = FloatToStr(v.toDouble()); // a number written to a text field reads as the program shows it
        else if (v.typeId() == QMetaType::Bool) s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QByteArray) s = QString::fromLatin1(v.toByteArray());
        else s = v.toString();
        // Only ftString is cut, ftWideMemo keeps any length; with Size 5, "Hello world" becomes
        // "Hello".
        if (t == ftString && s.size() > def.Size) s.truncate(def.Size);
        return s;
    }
    if (IsBinaryType(t)) {
        // A string becomes bytes through Latin-1, one byte per character.
        QByteArray b = v.typeId() == QMetaType::QString ? v.toString().toLatin1() : v.toByteArray();
        // With Size 4, "ab" becomes a, b, 0, 0 and "abcdef" becomes "abcd".
        if (t == ftBytes) {
            if (b.size() > def.Size) b.truncate(def.Size);
            else if (b.size() < def.Size) b.append(def.Size - b.size(), '\0');
        }
        return b;
    }
    if (t == ftBoolean) {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Text is trimmed, then only True or False in any case, 1 or 0 are accepted; "yes"
            // raises.
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")) return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")) return false;
            throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(s, def.Name));
        }
        return v.toBool();
    }
    if (IsIntegerType(t)) {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // Infinity and NaN are refused before the cast to int64_t.
            if (!std::isfinite(d)) throw bad();
            // Whole numbers: a float written to an integer field rounds halves to even.
            return QVariant::fromValue<qint64>(CheckIntegerRange(def, int64_t(std::nearbyint(d))));
        }
        case QMetaType::QString: {
            bool ok = false;
            // Text with a fraction such as "12.5" fails toLongLong and raises rather than
            // rounding.
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
            return QVariant::fromValue<qint64>(CheckIntegerRange(def, n));
        }
        // Not range-checked: 1 and 0 fit every integer type.
        case QMetaType::Bool: return QVariant::fromValue<qint64>(v.toBool() ? 1 : 0);
        case QMetaType::QDateTime: throw bad();
        default: {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok) throw bad();
            return QVariant::fromValue<qint64>(CheckIntegerRange(def, n));
        }
        }
    }
    if (IsFloatType(t)) {
        double d;
        // Converted to days since 1899-12-30 through DateTimeToDays.
        if (v.typeId() == QMetaType::QDateTime) d = DateTimeToDays(v.toDateTime());
        else if (v.typeId() == QMetaType::QString) {
            // Text as the program writes numbers: the locale's decimal separator.
            const std::optional<double> n = StrToFloat(v.toString().trimmed());
            if (!n) throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
            d = *n;
        } else {
            bool ok = false;
            d = v.toDouble(&ok);
            if (!ok) throw bad();
        }
        // Truncation goes toward zero: 45000.75 becomes 45000 and -1.5 becomes -1.
        if (t == ftDate) d = std::trunc(d);
        return d;
    }
    // Reached by ftUnknown.
    throw bad();
}

// Slot 0 of the side vector is pushed here, so a cell holding 0 means no slot yet and the first
// value written takes slot 1.
Column::Column(const TFieldDef &def)
    : m_def(def), m_width(FieldWidth(def.DataType)), m_var(IsTextType(def.DataType) || IsBinaryType(def.DataType))
{
    if (m_var) {
        if (IsTextType(def.DataType)) m_text.emplace_back();
        else m_bin.emplace_back();
    }
}

// Fills the last block up to kBlockRows rows before starting another, resizing only the last block
// in each round; the data and bitmap vectors get a new entry together so they stay the same
// length. Example: with the last block full, Grow(kBlockRows + 10) adds a block and sizes it to 10
// rows.
void Column::Grow(uint32_t rows)
{
    while (Capacity() < rows) {
        if (m_data.empty() || m_lastRows == kBlockRows) {
            m_data.emplace_back();
            m_bits.emplace_back();
            m_lastRows = 0;
        }
        // Rows held by the full blocks ahead of the last one.
        const uint64_t before = uint64_t(m_data.size() - 1) * kBlockRows;
        ResizeLastBlock(uint32_t(std::min<uint64_t>(kBlockRows, rows - before)));
    }
}

void Column::ResizeLastBlock(uint32_t rows)
{
    // Zeroed, so an empty cell always holds zero bytes (files stay deterministic).
    // A block in the store's mapping cannot be resized there: it moves to the heap.
    const auto resize = [](void *p, bool heap, size_t oldBytes, size_t newBytes) -> void * {
        // A block with no memory yet is taken zeroed by calloc; a heap block is realloc'ed; a
        // mapped block is copied into new malloc memory.
        if (!p) return std::calloc(newBytes, 1); // fresh pages stay untouched
        void *q = heap ? std::realloc(p, newBytes) : std::malloc(newBytes);
        if (!q) return nullptr;
        if (!heap) std::memcpy(q, p, oldBytes);
        std::memset(static_cast<uint8_t *>(q) + oldBytes, 0, newBytes - oldBytes);
        return q;
    };
    const size_t w = size_t(m_width);
    const size_t oldWords = (size_t(m_lastRows) + 63) / 64, newWords = (size_t(rows) + 63) / 64;
    // Data is sized at m_width bytes per row; the bitmap only when its count of 64-bit words
    // changes: going from 10 to 60 rows keeps one word, from 64 to 100 takes two.
    void *data = resize(m_data.back().get(), m_data.back().get_deleter().Heap, m_lastRows * w, rows * w);
    if (!data) throw std::bad_alloc();
    (void)m_data.back().release();
    m_data.back().reset(static_cast<uint8_t *>(data));
    // Marks the block as heap memory so the next resize uses realloc.
    m_data.back().get_deleter().Heap = true;
    if (newWords != oldWords) {
        void *bits = resize(m_bits.back().get(), m_bits.back().get_deleter().Heap, oldWords * 8, newWords * 8);
        if (!bits) throw std::bad_alloc();
        (void)m_bits.back().release();
        m_bits.back().reset(static_cast<uint64_t *>(bits));
        m_bits.back().get_deleter().Heap = true;
    }
    m_lastRows = rows;
}

// Installs mapped memory as block k and returns true; returns false and changes nothing when block
// k lies below the last block, or is the last one and already holds at least rows rows. When k is
// the current last block, its cells and presence bits are copied into the mapped memory before it
// is replaced.
bool Column::PlaceBlock(size_t k, uint8_t *data, uint64_t *bits, uint32_t rows)
{
    if (k + 1 < m_data.size() || (k + 1 == m_data.size() && m_lastRows >= rows)) return false;
    m_data.reserve(k + 1); // nothing below may fail half-way
    m_bits.reserve(k + 1);
    if (k + 1 == m_data.size()) {
        std::memcpy(data, m_data.back().get(), size_t(m_lastRows) * size_t(m_width));
        std::memcpy(bits, m_bits.back().get(), (size_t(m_lastRows) + 63) / 64 * 8);
        m_data.pop_back();
        m_bits.pop_back();
    }
    // Heap false makes a later ResizeLastBlock copy out of this memory instead of calling realloc
    // on it.
    m_data.emplace_back(data, Free{false});
    m_bits.emplace_back(bits, Free{false});
    m_lastRows = rows;
    return true;
}

// Integer and boolean columns read as doubles; GetInt reads a float column as a truncated integer,
// 2.9 giving 2.
double Column::GetDouble(uint32_t r) const
{
    const uint8_t *p = Cell(r);
    switch (m_def.DataType) {
    case ftFloat:
    case ftDate:
    case ftDateTime: { double d; std::memcpy(&d, p, 8); return d; }
    case ftBoolean: return *p ? 1.0 : 0.0;
    default: return double(GetInt(r));
    }
}

int64_t Column::GetInt(uint32_t r) const
{
    const uint8_t *p = Cell(r);
    switch (m_def.DataType) {
    case ftSmallint: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case ftWord: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case ftInteger:
    case ftAutoInc: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case ftLongWord: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    case ftBoolean: return *p ? 1 : 0;
    default: return int64_t(GetDouble(r));
    }
}

// An empty cell reads as an invalid QVariant; integer cells of every width come back as qint64, as
// Canonical produces them.
QVariant Column::Get(uint32_t r) const
{
    if (IsNull(r)) return {};
    const TFieldType t = m_def.DataType;
    if (IsTextType(t)) return GetText(r);
    if (IsBinaryType(t)) return GetBinary(r);
    if (t == ftBoolean) return bool(*Cell(r));
    if (IsFloatType(t)) return GetDouble(r);
    return QVariant::fromValue<qint64>(GetInt(r));
}

// A cell still holding slot 0 gets the next index of its side vector, written into its 4 bytes;
// later writes to that cell reuse the slot.
uint32_t Column::EnsureSlot(uint32_t r)
{
    uint32_t s = Slot(r);
    if (s == 0) {
        s = uint32_t(IsTextType(m_def.DataType) ? m_text.size() : m_bin.size());
        if (IsTextType(m_def.DataType)) m_text.emplace_back();
        else m_bin.emplace_back();
        std::memcpy(Cell(r), &s, 4);
    }
    return s;
}

void Column::SetText(uint32_t r, QString s)
{
    m_text[EnsureSlot(r)] = std::move(s);
    SetPresent(r, true);
}

void Column::SetBinary(uint32_t r, QByteArray b)
{
    m_bin[EnsureSlot(r)] = std::move(b);
    SetPresent(r, true);
}

// Expects a value already passed through Canonical: the casts keep only the low bits, so nothing
// here checks a range.
void Column::Set(uint32_t r, const QVariant &v)
{
    if (!v.isValid()) {
        SetNull(r);
        return;
    }
    uint8_t *p = Cell(r);
    switch (m_def.DataType) {
    case ftString:
    case ftWideMemo: SetText(r, v.toString()); return;
    case ftBytes:
    case ftBlob: SetBinary(r, v.toByteArray()); return;
    case ftBoolean: *p = v.toBool() ? 1 : 0; break;
    case ftSmallint: { const int16_t x = int16_t(v.toLongLong()); std::memcpy(p, &x, 2); break; }
    case ftWord: { const uint16_t x = uint16_t(v.toLongLong()); std::memcpy(p, &x, 2); break; }
    case ftInteger:
    case ftAutoInc: { const int32_t x = int32_t(v.toLongLong()); std::memcpy(p, &x, 4); break; }
    case ftLongWord: { const uint32_t x = uint32_t(v.toLongLong()); std::memcpy(p, &x, 4); break; }
    case ftFloat:
    case ftDate:
    case ftDateTime: {
        // Canonical values of these fields are doubles: read them without a conversion call.
        const double d = v.typeId() == QMetaType::Double ? *static_cast<const double *>(v.constData()) : v.toDouble();
        std::memcpy(p, &d, 8);
        break;
    }
    // ftUnknown writes nothing and leaves the presence bit as it was.
    default: return;
    }
    SetPresent(r, true);
}

// A column of any non-integer type is left untouched and not marked present.
void Column::SetInt(uint32_t r, int64_t v)
{
    uint8_t *p = Cell(r);
    switch (m_def.DataType) {
    case ftSmallint: { const int16_t x = int16_t(v); std::memcpy(p, &x, 2); break; }
    case ftWord: { const uint16_t x = uint16_t(v); std::memcpy(p, &x, 2); break; }
    case ftInteger:
    case ftAutoInc: { const int32_t x = int32_t(v); std::memcpy(p, &x, 4); break; }
    case ftLongWord: { const uint32_t x = uint32_t(v); std::memcpy(p, &x, 4); break; }
    default: return;
    }
    SetPresent(r, true);
}

// Sets the presence bits of rows [first, first + n); r >> kBlockBits picks the block and the
// masked row divided by 64 picks the word. Example: first 60, n 10 sets bits 60 to 63 of one word
// (k 4), then bits 0 to 5 of the next (k 6).
void Column::MarkPresent(uint32_t first, size_t n)
{
    // Whole words at once between the ragged ends.
    uint64_t r = first;
    const uint64_t end = r + n;
    while (r < end) {
        uint64_t &w = m_bits[r >> kBlockBits][(r & (kBlockRows - 1)) >> 6];
        const uint32_t bit = uint32_t(r & 63);
        const uint64_t k = std::min<uint64_t>(64 - bit, end - r);
        // The k == 64 case builds the full mask directly, since shifting 1 by 64 is undefined.
        w |= (k == 64 ? ~uint64_t(0) : ((uint64_t(1) << k) - 1)) << bit;
        r += k;
    }
}

// Writes 8-byte cells exactly as given, so ftDate values are not truncated here; the rows must
// already be within capacity. A run that crosses a block end is split into one memcpy per block.
void Column::SetDoubles(uint32_t first, std::span<const double> values)
{
    // A block's cells lie side by side: copy the run within each block at once.
    size_t done = 0;
    while (done < values.size()) {
        const uint32_t r = first + uint32_t(done);
        const size_t k = std::min<size_t>(values.size() - done, kBlockRows - (r & (kBlockRows - 1)));
        std::memcpy(Cell(r), values.data() + done, k * 8);
        done += k;
    }
    MarkPresent(first, values.size());
}

// Values are cast to the field's width with no range check; a non-integer column is neither
// written nor marked present.
void Column::SetInts(uint32_t first, std::span<const int64_t> values)
{
    // The cells at the field's width, a block's run at a time; the type is
    // looked at once, not for every cell.
    const auto store = [&]<typename T>(T) {
        size_t done = 0;
        while (done < values.size()) {
            const uint32_t r = first + uint32_t(done);
            const size_t k = std::min<size_t>(values.size() - done, kBlockRows - (r & (kBlockRows - 1)));
            uint8_t *p = Cell(r);
            for (size_t i = 0; i < k; ++i, p += sizeof(T)) {
                const T x = T(values[done + i]);
                std::memcpy(p, &x, sizeof(T));
            }
            done += k;
        }
        MarkPresent(first, values.size());
    };
    switch (m_def.DataType) {
    case ftSmallint: store(int16_t()); break;
    case ftWord: store(uint16_t()); break;
    case ftInteger:
    case ftAutoInc: store(int32_t()); break;
    case ftLongWord: store(uint32_t()); break;
    default: break;
    }
}

// Text and binary values take a fresh slot in this column, since slot numbers only mean something
// within their own column; an empty source cell leaves this one empty.
void Column::CopyCell(uint32_t r, const Column &src, uint32_t srcRow)
{
    if (src.IsNull(srcRow)) {
        SetNull(r);
        return;
    }
    if (IsTextType(Type())) SetText(r, src.GetText(srcRow));
    else if (IsBinaryType(Type())) SetBinary(r, src.GetBinary(srcRow));
    else SetRaw(r, src.Cell(srcRow));
}

// Counts the cells at full capacity, a whole bitmap (kBlockRows / 8 bytes) for every block but the
// last, the last block's bitmap words, and the side values at capacity, 2 bytes per QChar.
size_t Column::MemoryBytes() const
{
    const uint64_t rows = Capacity();
    size_t n = size_t(rows) * size_t(m_width) + size_t(m_data.size() - (m_data.empty() ? 0 : 1)) * (kBlockRows / 8)
               + (size_t(m_lastRows) + 63) / 64 * 8;
    for (const QString &s : m_text) n += sizeof(QString) + size_t(s.capacity()) * 2;
    for (const QByteArray &b : m_bin) n += sizeof(QByteArray) + size_t(b.capacity());
    return n;
}

// One column per definition, in their order; the store starts with no rows.
DataStore::DataStore(const TFieldDefs &defs)
{
    for (const TFieldDef &d : defs.Items()) m_cols.push_back(std::make_unique<Column>(d));
}

DataStore::Mapping::~Mapping() { ::munmap(At, Bytes); }

// Returns the first new row's id. Capacity doubles from 64 up to one block, then grows a whole
// block at a time, capped at UINT32_MAX. Example: from 0 rows, adding 100 goes 64 then 128, so
// GrowTo(128).
uint32_t DataStore::AddRows(uint32_t n)
{
    const uint32_t first = m_rows;
    const uint64_t need = uint64_t(m_rows) + n;
    // Raises before anything changes when the total would pass 4294967295 rows.
    if (need > UINT32_MAX) throw EDatabaseError(QStringLiteral("A table holds at most %1 rows").arg(UINT32_MAX));
    if (need > m_capacity) {
        // The first block doubles from 64 rows; a table past it is a big one and
        // takes a whole row of blocks at a time.
        uint64_t next = m_capacity;
        while (next < need)
            next = next < Column::kBlockRows ? std::max<uint64_t>(64, std::min<uint64_t>(Column::kBlockRows, next * 2))
                                             : std::min<uint64_t>((next / Column::kBlockRows + 1) * Column::kBlockRows, UINT32_MAX);
        GrowTo(uint32_t(next), false);
    }
    m_rows = uint32_t(need);
    // Populates any mapped row of blocks the row count now reaches.
    if (!m_unfaulted.empty() && m_unfaulted.front().Row < m_rows) FaultIn();
    return first;
}

// For readers: grows to exactly rows, with no rounding up, and drops pending fault-ins below rows
// instead of populating them.
void DataStore::SetRowCount(uint32_t rows)
{
    GrowTo(rows, false);
    m_rows = rows;
    // A reader writes the cells a file holds, which faults their pages in; the
    // slots of empty text cells are never written and need not take memory.
    m_unfaulted.erase(m_unfaulted.begin(), std::find_if(m_unfaulted.begin(), m_unfaulted.end(),
                                                        [rows](const Unfaulted &u) { return u.Row >= rows; }));
}

// Only a hint: a failed mapping returns quietly, and growth within the last block is left to
// AddRows.
void DataStore::Reserve(uint32_t rows) { GrowTo(rows, true); }

// base is the first row of the block holding the current capacity. Example: capacity 128, rows
// kBlockRows + 5 maps blocks 0 and 1, and PlaceBlock copies the 128 heap rows of block 0 into the
// mapping.
void DataStore::GrowTo(uint32_t rows, bool hint)
{
    if (rows <= m_capacity) return;
    // From the start of the last block: reaching a whole block past it, the rows
    // are mapped; within it, the heap block grows (a reservation leaves that to
    // the appending).
    const uint32_t base = m_capacity / Column::kBlockRows * Column::kBlockRows;
    if (rows - base >= Column::kBlockRows) {
        if (!MapBlocks(rows)) {
            if (hint) return;
            throw std::bad_alloc();
        }
    } else {
        if (hint) return;
        for (auto &c : m_cols) c->Grow(rows);
    }
    m_capacity = rows;
}

bool DataStore::MapBlocks(uint32_t rows)
{
    constexpr size_t kHuge = size_t(2) << 20;  // a huge page
    const auto align = [](size_t n, size_t to) { return (n + to - 1) / to * to; };
    // b0 is the block holding the current capacity and b1 is one past the last block needed;
    // blockRows gives the last block only the rows it needs.
    const size_t b0 = m_capacity / Column::kBlockRows, b1 = (size_t(rows) + Column::kBlockRows - 1) / Column::kBlockRows;
    const auto blockRows = [&](size_t k) { return uint32_t(std::min<uint64_t>(Column::kBlockRows, uint64_t(rows) - k * Column::kBlockRows)); };
    // Block k of every column side by side, then block k + 1: a table is filled
    // a batch of rows at a time, so the mapping is touched from its start on.
    std::vector<size_t> rowBytes;
    size_t total = 0;
    for (size_t k = b0; k < b1; ++k) {
        size_t n = 0;
        for (const auto &c : m_cols)
            n += align(size_t(blockRows(k)) * size_t(c->Width()), 64) + align((size_t(blockRows(k)) + 63) / 64 * 8, 64);
        rowBytes.push_back(n);
        total += n;
    }
    // Nothing to map, as with a table without columns.
    if (total == 0) return true;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    total = align(total, page);
    // Mapped with room to start it on a huge page boundary; the slack is given back.
    void *raw = ::mmap(nullptr, total + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mmap returns false, which GrowTo turns into bad_alloc unless it is reserving.
    if (raw == MAP_FAILED) return false;
    // Example: if raw lies 4096 bytes past a huge-page boundary, head is 2 MiB minus 4096,
    // unmapped in front, and 4096 bytes are unmapped after the end.
    uint8_t *at = reinterpret_cast<uint8_t *>(align(reinterpret_cast<uintptr_t>(raw), kHuge));
    const size_t head = size_t(at - static_cast<uint8_t *>(raw));
    if (head > 0) ::munmap(raw, head);
    if (kHuge - head > 0) ::munmap(at + total, kHuge - head);
    // The Mapping and room in both vectors are made before any block is handed out; if that fails
    // the range is unmapped and the store is unchanged.
    try {
        auto mapping = std::make_unique<Mapping>(at, total);
        m_mappings.reserve(m_mappings.size() + 1);
        m_unfaulted.reserve(m_unfaulted.size() + (b1 - b0));
        m_mappings.push_back(std::move(mapping));
    } catch (const std::bad_alloc &) {
        ::munmap(at, total);
        return false;
    }
    ::madvise(at, total, MADV_HUGEPAGE); // fewer, cheaper faults where the system allows it
    uint8_t *p = at;
    for (size_t k = b0; k < b1; ++k) {
        // Rows of blocks are queued in ascending row order, which AddRows (checking the front) and
        // SetRowCount (erasing a prefix) depend on.
        m_unfaulted.push_back({uint32_t(k * Column::kBlockRows), p, rowBytes[k - b0]});
        const uint32_t n = blockRows(k);
        for (auto &c : m_cols) {
            uint8_t *data = p;
            p += align(size_t(n) * size_t(c->Width()), 64);
            uint64_t *bits = reinterpret_cast<uint64_t *>(p);
            p += align((size_t(n) + 63) / 64 * 8, 64);
            try {
                (void)c->PlaceBlock(k, data, bits, n);
            } catch (const std::bad_alloc &) {
                return false; // the columns placed so far keep their blocks, the mapping stays with them
            }
        }
    }
    return true;
}

void DataStore::FaultIn()
{
    // Faulting a row of blocks in with one call costs far less than a fault on
    // each first write; where the system cannot, each page is touched (its bytes
    // kept: the first row of blocks may hold cells already).
    size_t done = 0;
    // Handles queued rows of blocks from the front while their first row is below the row count,
    // then removes them from the queue.
    for (; done < m_unfaulted.size() && m_unfaulted[done].Row < m_rows; ++done) {
        const Unfaulted &u = m_unfaulted[done];
        // Success, or any error other than EINVAL, counts as done; only EINVAL, which madvise
        // returns for advice it does not know, falls back to touching each page.
        if (::madvise(u.At, u.Bytes, MADV_POPULATE_WRITE) == 0 || errno != EINVAL) continue;
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        for (size_t i = 0; i < u.Bytes; i += page) {
            // Through a volatile pointer the read and rewrite cannot be dropped, and the bytes
            // keep their values.
            volatile uint8_t *b = u.At + i;
            *b = *b;
        }
    }
    m_unfaulted.erase(m_unfaulted.begin(), m_unfaulted.begin() + ptrdiff_t(done));
}

// New columns get heap blocks covering the current capacity with every cell empty, even when the
// existing columns sit in mappings; the row count stays as it was.
void DataStore::InsertColumns(int pos, const std::vector<TFieldDef> &defs)
{
    std::vector<std::unique_ptr<Column>> made;
    for (const TFieldDef &d : defs) {
        made.push_back(std::make_unique<Column>(d));
        made.back()->Grow(m_capacity);
    }
    m_cols.insert(m_cols.begin() + pos, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

// The deleted flags grow lazily to the row count, new entries false; the row itself stays in the
// columns.
void DataStore::MarkDeleted(uint32_t r)
{
    if (m_deleted.size() < m_rows) m_deleted.resize(m_rows, false);
    m_deleted[r] = true;
}

size_t DataStore::MemoryBytes() const
{
    // The deleted flags are counted at one bit per row.
    size_t n = m_deleted.size() / 8;
    for (const auto &c : m_cols) n += c->MemoryBytes();
    return n;
}

} // namespace quillon
