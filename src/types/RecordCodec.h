#pragma once
// Packed-record machinery shared by every record header.
//
// A record is described once, as a table of rows (offset, width, C++ type, name),
// written as an X-macro list. From that one list come:
//   - the struct's fields (plain typed members, zero on creation),
//   - `Layout`, a constexpr table of offsets and widths, checked at compile time:
//     every width equals the wire width of the field's type, every field starts
//     where the previous one ends (no gaps, no alignment) and the last one ends at
//     `Size`,
//   - `Read`/`Write`, explicit codecs that move each field through ByteCodec in the
//     record's byte order. No buffer is ever cast to a struct.
// Overlays (two views of the same bytes) are not rows; the records offer them as
// small accessor functions instead.

#include "ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillon {

enum class ByteOrder { Little, Big };

// A one-byte Boolean that keeps its stored byte: 0 is false, anything else true.
// Assigning a bool stores 0 or 1; a byte read from a file or the ECU is carried as it is.
struct ByteBool
{
    uint8_t Raw = 0;
    ByteBool() = default;
    ByteBool(bool v) : Raw(v ? 1 : 0) {}
    ByteBool &operator=(bool v) { Raw = v ? 1 : 0; return *this; }
    operator bool() const { return Raw != 0; }
};

// A short string of capacity N: a length byte then up to N single-byte characters
// (Windows-1252), N + 1 bytes in all. All N + 1 bytes are kept, so bytes past the
// length (don't-care) and an out-of-range length byte survive a round trip; readers
// see at most N characters.
template <size_t N>
struct RawShortString
{
    static_assert(N >= 1 && N <= 255);
    static constexpr size_t Capacity = N;
    std::array<uint8_t, N + 1> Raw{};

    size_t Length() const { return Raw[0] < N ? Raw[0] : N; }
    std::string_view View() const { return {reinterpret_cast<const char *>(Raw.data() + 1), Length()}; }
    std::string Str() const { return std::string(View()); }
    // Stores the text cut to the capacity; the bytes after the new length stay as they were.
    void Assign(std::string_view s)
    {
        const size_t n = s.size() < N ? s.size() : N;
        Raw[0] = uint8_t(n);
        for (size_t i = 0; i < n; ++i) Raw[1 + i] = uint8_t(s[i]);
    }
    RawShortString &operator=(std::string_view s) { Assign(s); return *this; }
    bool operator==(std::string_view s) const { return View() == s; }
};

namespace detail {
template <typename T> struct IsStdArray : std::false_type {};
template <typename T, size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};
template <typename T>
concept HasRaw = requires(T t) { t.Raw; };
template <typename T>
concept IsRecord = requires { T::Size; T::Layout; };
// A self-coding field (such as the platform's short string): a fixed ByteSize and
// raw ReadFrom/WriteTo of its whole area.
template <typename T>
concept IsSelfCoding = requires(T &t, const T &ct, CBytes in, Bytes out) {
    T::ByteSize;
    t.ReadFrom(in, size_t(0));
    ct.WriteTo(out, size_t(0));
};
} // namespace detail

// Width of a field type as stored.
template <typename T>
constexpr size_t WireSizeOf()
{
    if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else if constexpr (std::is_enum_v<T>) return sizeof(T);
    else if constexpr (detail::IsStdArray<T>::value) return std::tuple_size_v<T> * WireSizeOf<typename T::value_type>();
    else if constexpr (detail::IsRecord<T>) return T::Size;
    else if constexpr (detail::IsSelfCoding<T>) return T::ByteSize;
    else if constexpr (detail::HasRaw<T>) return WireSizeOf<decltype(T::Raw)>();
    else static_assert(sizeof(T) == 0, "no wire size for this field type");
}
template <typename T>
inline constexpr size_t WireSize = WireSizeOf<T>();

struct FieldRow
{
    const char *Name;
    size_t Offset;
    size_t Width;     // width as the layout table states it
    size_t TypeWidth; // width of the C++ field type as stored
};

// True when the rows start at 0, follow each other without a gap or overlap, each
// row's stated width matches its type, and the last row ends at `size`.
template <size_t K>
constexpr bool LayoutIsPacked(const FieldRow (&rows)[K], size_t size)
{
    size_t next = 0;
    for (const FieldRow &f : rows) {
        if (f.Offset != next || f.Width != f.TypeWidth) return false;
        next = f.Offset + f.Width;
    }
    return next == size;
}

template <size_t K>
constexpr size_t OffsetIn(const FieldRow (&rows)[K], std::string_view name)
{
    for (const FieldRow &f : rows)
        if (std::string_view(f.Name) == name) return f.Offset;
    return size_t(-1);
}

// Reads fields from a byte span. A span shorter than the record reads zeros past its end.
class RecordReader
{
public:
    RecordReader(CBytes b, ByteOrder o) : m_b(b), m_o(o) {}

    template <typename T>
    void operator()(size_t off, T &v) const
    {
        const bool le = m_o == ByteOrder::Little;
        if constexpr (std::is_same_v<T, uint8_t>) v = GetU8(m_b, off);
        else if constexpr (std::is_same_v<T, int8_t>) v = int8_t(GetU8(m_b, off));
        else if constexpr (std::is_same_v<T, uint16_t>) v = le ? GetU16LE(m_b, off) : GetU16BE(m_b, off);
        else if constexpr (std::is_same_v<T, int16_t>) v = le ? GetI16LE(m_b, off) : GetI16BE(m_b, off);
        else if constexpr (std::is_same_v<T, uint32_t>) v = le ? GetU32LE(m_b, off) : GetU32BE(m_b, off);
        else if constexpr (std::is_same_v<T, int32_t>) v = le ? GetI32LE(m_b, off) : GetI32BE(m_b, off);
        else if constexpr (std::is_same_v<T, float>) v = le ? GetF32LE(m_b, off) : GetF32BE(m_b, off);
        else if constexpr (std::is_same_v<T, double>) v = le ? GetF64LE(m_b, off) : GetF64BE(m_b, off);
        else if constexpr (std::is_enum_v<T>) {
            static_assert(sizeof(T) == 1, "only one-byte enumerations are stored");
            v = T(GetU8(m_b, off));
        } else if constexpr (detail::IsStdArray<T>::value) {
            constexpr size_t w = WireSize<typename T::value_type>;
            for (size_t i = 0; i < v.size(); ++i) (*this)(off + i * w, v[i]);
        } else if constexpr (detail::IsRecord<T>) {
            RecordReader sub(Sub(off, T::Size), m_o);
            T::Visit(sub, v);
        } else if constexpr (detail::IsSelfCoding<T>) {
            v.ReadFrom(m_b, off);
        } else if constexpr (detail::HasRaw<T>) {
            (*this)(off, v.Raw);
        } else {
            static_assert(sizeof(T) == 0, "unsupported field type");
        }
    }

private:
    CBytes Sub(size_t off, size_t n) const
    {
        if (off >= m_b.size()) return {};
        return m_b.subspan(off, n < m_b.size() - off ? n : m_b.size() - off);
    }
    CBytes m_b;
    ByteOrder m_o;
};

// Writes fields into a byte span. Bytes past the span's end are not written.
class RecordWriter
{
public:
    RecordWriter(Bytes b, ByteOrder o) : m_b(b), m_o(o) {}

    template <typename T>
    void operator()(size_t off, const T &v) const
    {
        const bool le = m_o == ByteOrder::Little;
        if constexpr (std::is_same_v<T, uint8_t>) SetU8(m_b, off, v);
        else if constexpr (std::is_same_v<T, int8_t>) SetU8(m_b, off, uint8_t(v));
        else if constexpr (std::is_same_v<T, uint16_t>) le ? SetU16LE(m_b, off, v) : SetU16BE(m_b, off, v);
        else if constexpr (std::is_same_v<T, int16_t>) le ? SetI16LE(m_b, off, v) : SetI16BE(m_b, off, v);
        else if constexpr (std::is_same_v<T, uint32_t>) le ? SetU32LE(m_b, off, v) : SetU32BE(m_b, off, v);
        else if constexpr (std::is_same_v<T, int32_t>) le ? SetI32LE(m_b, off, v) : SetI32BE(m_b, off, v);
        else if constexpr (std::is_same_v<T, float>) le ? SetF32LE(m_b, off, v) : SetF32BE(m_b, off, v);
        else if constexpr (std::is_same_v<T, double>) le ? SetF64LE(m_b, off, v) : SetF64BE(m_b, off, v);
        else if constexpr (std::is_enum_v<T>) {
            static_assert(sizeof(T) == 1, "only one-byte enumerations are stored");
            SetU8(m_b, off, uint8_t(v));
        } else if constexpr (detail::IsStdArray<T>::value) {
            constexpr size_t w = WireSize<typename T::value_type>;
            for (size_t i = 0; i < v.size(); ++i) (*this)(off + i * w, v[i]);
        } else if constexpr (detail::IsRecord<T>) {
            RecordWriter sub(Sub(off, T::Size), m_o);
            T::Visit(sub, v);
        } else if constexpr (detail::IsSelfCoding<T>) {
            v.WriteTo(m_b, off);
        } else if constexpr (detail::HasRaw<T>) {
            (*this)(off, v.Raw);
        } else {
            static_assert(sizeof(T) == 0, "unsupported field type");
        }
    }

private:
    Bytes Sub(size_t off, size_t n) const
    {
        if (off >= m_b.size()) return {};
        return m_b.subspan(off, n < m_b.size() - off ? n : m_b.size() - off);
    }
    Bytes m_b;
    ByteOrder m_o;
};

} // namespace quillon

// Row expanders for a record's field list. A list is a macro taking two row
// macros: X(offset, width, type, name) for a single field and
// A(offset, width, element type, count, name) for a fixed array.
#define QUILLON_FIELD_DECL(off, width, type, name) type name{};
#define QUILLON_ARRAY_DECL(off, width, type, n, name) std::array<type, n> name{};
#define QUILLON_FIELD_ROW(off, width, type, name) ::quillon::FieldRow{#name, off, width, ::quillon::WireSize<type>},
#define QUILLON_ARRAY_ROW(off, width, type, n, name) \
    ::quillon::FieldRow{#name, off, width, (n) * ::quillon::WireSize<type>},
#define QUILLON_FIELD_VISIT(off, width, type, name) io(off, r.name);
#define QUILLON_ARRAY_VISIT(off, width, type, n, name) io(off, r.name);

// Inside a record struct: the fields, the layout table and the codecs.
// `FIELDS` is the record's X-macro list, `ORDER` its byte order where it is stored.
#define QUILLON_RECORD(T, SIZE, ORDER, FIELDS)                                                          \
    FIELDS(QUILLON_FIELD_DECL, QUILLON_ARRAY_DECL)                                                      \
    static constexpr size_t Size = SIZE;                                                                \
    static constexpr ::quillon::ByteOrder DefaultOrder = ORDER;                                         \
    static constexpr ::quillon::FieldRow Layout[] = {FIELDS(QUILLON_FIELD_ROW, QUILLON_ARRAY_ROW)};    \
    static constexpr size_t OffsetOf(std::string_view field)                                            \
    {                                                                                                   \
        return ::quillon::OffsetIn(Layout, field);                                                      \
    }                                                                                                   \
    template <class IO, class R>                                                                        \
    static void Visit(const IO &io, R &r)                                                               \
    {                                                                                                   \
        FIELDS(QUILLON_FIELD_VISIT, QUILLON_ARRAY_VISIT)                                                \
    }                                                                                                   \
    static T Read(::quillon::CBytes b, ::quillon::ByteOrder o = DefaultOrder)                           \
    {                                                                                                   \
        T r;                                                                                            \
        Visit(::quillon::RecordReader(b, o), r);                                                        \
        return r;                                                                                       \
    }                                                                                                   \
    void Write(::quillon::Bytes b, ::quillon::ByteOrder o = DefaultOrder) const                         \
    {                                                                                                   \
        Visit(::quillon::RecordWriter(b, o), *this);                                                    \
    }                                                                                                   \
    std::array<uint8_t, SIZE> ToBytes(::quillon::ByteOrder o = DefaultOrder) const                      \
    {                                                                                                   \
        std::array<uint8_t, SIZE> b{};                                                                  \
        Write(b, o);                                                                                    \
        return b;                                                                                       \
    }

// After the struct: the compile-time layout check.
#define QUILLON_CHECK_RECORD(T)                                                                         \
    static_assert(::quillon::LayoutIsPacked(T::Layout, T::Size),                                        \
                  #T ": offsets, widths or size disagree with the layout table")
