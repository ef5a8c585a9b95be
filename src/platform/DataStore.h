#pragma once
// Typed column storage for datasets. Every column keeps its cells in blocks of
// 65,536 rows at the width of its type (1 to 8 bytes) plus one presence bit per
// cell; text and binary cells keep a 4-byte slot number into a per-column pool.
// Whole blocks never move, so appending a million rows copies nothing and leaves
// no doubled vectors behind.
//
// A small table lives on the heap: its one block is sized to the rows it holds
// and doubles as rows are appended, and a reader sizes it to the row count, so a
// small table (or a hostile file declaring many fields) costs its rows, not a
// block per column. Rows past the first block are taken a row of blocks at a
// time (block k of every column) from one anonymous mapping of the store: fresh
// zero pages nobody has to clear, laid out in the order a table is filled, asked
// for as huge pages and faulted in with one call when appended rows first reach
// them (a reader's writes fault in what a file holds, no more). A table of known
// size (a log whose record count is known before it is read) reserves its rows
// up front and takes them all from one mapping.

#include "DataSet.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace quillon {

// Canonical cell values: qint64 for integer types, double for float and dates,
// bool, QString for text, QByteArray for binary; an invalid QVariant for null.
int FieldWidth(TFieldType t);
bool IsTextType(TFieldType t);
bool IsBinaryType(TFieldType t);
bool IsIntegerType(TFieldType t);
bool IsFloatType(TFieldType t); // float, date, date-time
bool IsKnownType(uint8_t code);
// Converts any value to the field's canonical form; raises on impossible conversions.
QVariant Canonical(const TFieldDef &def, const QVariant &v);
// An integer for an integer field: v itself, or EDatabaseError outside the type's range.
int64_t CheckIntegerRange(const TFieldDef &def, int64_t v);

class Column
{
public:
    static constexpr uint32_t kBlockBits = 16;
    static constexpr uint32_t kBlockRows = 1u << kBlockBits;

    explicit Column(const TFieldDef &def);
    const TFieldDef &Def() const { return m_def; }
    TFieldType Type() const { return m_def.DataType; }
    int Width() const { return m_width; }
    bool IsVar() const { return m_var; }

    void Grow(uint32_t rows); // makes exactly rows [0, rows) addressable at least (new cells null)
    // Block k (k at most the number of blocks) in zeroed memory the store owns,
    // with room for rows rows: taken when the column lacks block k, or has it as
    // its last block with room for fewer rows (those cells move there). False
    // when the column keeps its own block k.
    bool PlaceBlock(size_t k, uint8_t *data, uint64_t *bits, uint32_t rows);
    uint64_t Capacity() const { return m_data.empty() ? 0 : uint64_t(m_data.size() - 1) * kBlockRows + m_lastRows; }
    bool IsNull(uint32_t r) const
    {
        return !(m_bits[r >> kBlockBits][(r & (kBlockRows - 1)) >> 6] >> (r & 63) & 1);
    }
    void SetPresent(uint32_t r, bool present)
    {
        uint64_t &w = m_bits[r >> kBlockBits][(r & (kBlockRows - 1)) >> 6];
        const uint64_t m = uint64_t(1) << (r & 63);
        w = present ? (w | m) : (w & ~m);
    }
    uint8_t *Cell(uint32_t r) { return m_data[r >> kBlockBits].get() + size_t(r & (kBlockRows - 1)) * size_t(m_width); }
    const uint8_t *Cell(uint32_t r) const
    {
        return m_data[r >> kBlockBits].get() + size_t(r & (kBlockRows - 1)) * size_t(m_width);
    }
    // Fixed-width reads (no null check).
    double GetDouble(uint32_t r) const;
    int64_t GetInt(uint32_t r) const;
    const QString &GetText(uint32_t r) const { return m_text[Slot(r)]; }
    const QByteArray &GetBinary(uint32_t r) const { return m_bin[Slot(r)]; }

    QVariant Get(uint32_t r) const;
    void Set(uint32_t r, const QVariant &canonical);
    // Canonical values of fixed-width fields without a variant, for cells
    // first, first + 1, ... (bulk fills): doubles of a float or date field,
    // in-range integers of an integer field.
    void SetDoubles(uint32_t first, std::span<const double> values);
    void SetInts(uint32_t first, std::span<const int64_t> values);
    void SetInt(uint32_t r, int64_t v);
    // Marks cells first .. first + n - 1 as holding a value.
    void MarkPresent(uint32_t first, size_t n);
    void SetNull(uint32_t r)
    {
        SetPresent(r, false);
        if (!m_var) std::memset(Cell(r), 0, size_t(m_width));
    }
    void CopyCell(uint32_t r, const Column &src, uint32_t srcRow); // same type only
    // Raw fill used by the readers: the value bytes of one fixed-width cell.
    void SetRaw(uint32_t r, const uint8_t *bytes) { std::memcpy(Cell(r), bytes, size_t(m_width)); SetPresent(r, true); }
    // Readers: presence of rows [0, n) from LSB-first bits.
    void LoadPresence(const uint8_t *bits, uint32_t n)
    {
        for (uint32_t b = 0; size_t(b) * kBlockRows < n; ++b) {
            const size_t bytes = std::min<size_t>(kBlockRows / 8, (size_t(n) + 7) / 8 - size_t(b) * (kBlockRows / 8));
            std::memcpy(m_bits[b].get(), bits + size_t(b) * (kBlockRows / 8), bytes);
        }
    }
    // Writers: presence of rows [first, first + n) as LSB-first bits, bits past
    // the last row zero; first is a multiple of kBlockRows.
    void StorePresence(uint32_t first, uint32_t n, uint8_t *bits) const
    {
        const size_t total = (size_t(n) + 7) / 8;
        for (size_t done = 0; done < total; done += kBlockRows / 8) {
            const size_t block = (size_t(first) >> kBlockBits) + done / (kBlockRows / 8);
            std::memcpy(bits + done, m_bits[block].get(), std::min<size_t>(kBlockRows / 8, total - done));
        }
        if (n % 8) bits[n / 8] &= uint8_t((1u << (n % 8)) - 1);
    }
    // Calls f(r) for every row r in [0, n) that holds a value, in order, a word
    // of presence bits at a time (empty stretches cost one test per 64 rows).
    template <typename F>
    void ForEachPresent(uint32_t n, F &&f) const
    {
        for (uint64_t base = 0; base < n; base += 64) {
            uint64_t w = m_bits[base >> kBlockBits][(base & (kBlockRows - 1)) >> 6];
            if (n - base < 64) w &= (uint64_t(1) << (n - base)) - 1;
            for (; w != 0; w &= w - 1) f(uint32_t(base + uint64_t(std::countr_zero(w))));
        }
    }
    void SetText(uint32_t r, QString s);
    void SetBinary(uint32_t r, QByteArray b);
    size_t MemoryBytes() const;

private:
    uint32_t Slot(uint32_t r) const { uint32_t s; std::memcpy(&s, Cell(r), 4); return s; }
    uint32_t EnsureSlot(uint32_t r);
    void ResizeLastBlock(uint32_t rows);

    TFieldDef m_def;
    int m_width;
    bool m_var;
    struct Free
    {
        bool Heap = true; // false: a block in the store's mapping
        void operator()(void *p) const
        {
            if (Heap) std::free(p);
        }
    };
    std::vector<std::unique_ptr<uint8_t[], Free>> m_data;
    std::vector<std::unique_ptr<uint64_t[], Free>> m_bits;
    uint32_t m_lastRows = 0; // rows the last block has room for
    std::vector<QString> m_text;   // slot 0 unused
    std::vector<QByteArray> m_bin; // slot 0 unused
};

class DataStore
{
public:
    explicit DataStore(const TFieldDefs &defs);
    int ColumnCount() const { return int(m_cols.size()); }
    Column &Col(int i) { return *m_cols[size_t(i)]; }
    const Column &Col(int i) const { return *m_cols[size_t(i)]; }
    uint32_t RowCount() const { return m_rows; } // including deleted rows
    uint32_t AddRow() { return AddRows(1); }
    uint32_t AddRows(uint32_t n); // n new rows, every cell null; returns the first
    void SetRowCount(uint32_t rows); // readers: grow to rows, all cells null
    // Room for rows rows in every column, taken at once, so that appending up to
    // that many copies nothing. Only a hint: when the memory cannot be mapped the
    // store stays as it was (appending then takes memory as it goes, and fails
    // there if there is none).
    void Reserve(uint32_t rows);
    // New columns at position pos, every cell null.
    void InsertColumns(int pos, const std::vector<TFieldDef> &defs);
    bool IsDeleted(uint32_t r) const { return r < m_deleted.size() && m_deleted[r]; }
    void MarkDeleted(uint32_t r);
    size_t MemoryBytes() const;

private:
    // An anonymous mapping holding rows of blocks; unmapped when the store goes,
    // after its columns.
    struct Mapping
    {
        Mapping(void *at, size_t bytes) : At(at), Bytes(bytes) {}
        Mapping(const Mapping &) = delete;
        Mapping &operator=(const Mapping &) = delete;
        ~Mapping();
        void *At;
        size_t Bytes;
    };
    // A row of blocks not yet faulted in, from row Row on.
    struct Unfaulted
    {
        uint32_t Row;
        uint8_t *At;
        size_t Bytes;
    };
    void GrowTo(uint32_t rows, bool hint);
    // Maps rows [m_capacity rounded down to a block, rows) of every column; false
    // when the memory could not be mapped.
    bool MapBlocks(uint32_t rows);
    void FaultIn();

    std::vector<std::unique_ptr<Mapping>> m_mappings; // before m_cols: outlives them
    std::vector<std::unique_ptr<Column>> m_cols;
    uint32_t m_rows = 0;
    uint32_t m_capacity = 0; // rows every column has room for
    std::vector<bool> m_deleted;
    std::vector<Unfaulted> m_unfaulted; // in row order
};

} // namespace quillon
