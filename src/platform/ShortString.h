#pragma once
// Short strings as packed records hold them: a length byte followed by up to N
// single-byte characters in Windows-1252, N + 1 bytes in all. Assigning longer
// text keeps its first N characters; characters that Windows-1252 cannot hold
// become '?'. A length byte above N (a damaged record) reads as N.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon {

// Windows-1252 text codec. The five bytes the code page leaves undefined map to
// the control characters of the same value, so every byte round-trips.
QByteArray ToWin1252(QStringView text);
QString FromWin1252(std::span<const uint8_t> bytes);
inline QString FromWin1252(const QByteArray &bytes)
{
    return FromWin1252(std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
}

// Reads the short string of the given capacity at `offset` (capacity + 1 bytes).
// Out of bounds gives an empty string.
QString ReadShortString(std::span<const uint8_t> bytes, size_t offset, size_t capacity);
// Writes text as a short string of the given capacity at `offset`: the length
// byte, the characters, and zeros in the rest of the area. False, writing
// nothing, when the area does not fit in `bytes`.
bool WriteShortString(std::span<uint8_t> bytes, size_t offset, size_t capacity, QStringView text);

template <size_t N>
class ShortString
{
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

public:
    static constexpr size_t Capacity = N;
    static constexpr size_t ByteSize = N + 1;

    ShortString() = default;
    ShortString(QStringView text) { Assign(text); }
    ShortString(const QString &text) { Assign(text); }
    ShortString &operator=(QStringView text) { Assign(text); return *this; }
    ShortString &operator=(const QString &text) { Assign(text); return *this; }

    void Assign(QStringView text) { WriteShortString(m_bytes, 0, N, text); }

    QString Text() const { return ReadShortString(m_bytes, 0, N); }
    size_t Length() const { return std::min<size_t>(m_bytes[0], N); }
    bool IsEmpty() const { return Length() == 0; }

    // The record area as stored, including the bytes past the text.
    std::span<const uint8_t, ByteSize> Bytes() const { return m_bytes; }

    // Raw copies of the whole area, so a record read and written back stays
    // byte for byte the same. False, leaving everything unchanged, out of bounds.
    bool ReadFrom(std::span<const uint8_t> bytes, size_t offset)
    {
        if (offset > bytes.size() || bytes.size() - offset < ByteSize) return false;
        std::copy_n(bytes.begin() + ptrdiff_t(offset), ByteSize, m_bytes.begin());
        return true;
    }
    bool WriteTo(std::span<uint8_t> bytes, size_t offset) const
    {
        if (offset > bytes.size() || bytes.size() - offset < ByteSize) return false;
        std::copy_n(m_bytes.begin(), ByteSize, bytes.begin() + ptrdiff_t(offset));
        return true;
    }

    // Equal when the texts are equal; bytes past the text do not count.
    friend bool operator==(const ShortString &a, const ShortString &b)
    {
        return a.Length() == b.Length()
            && std::equal(a.m_bytes.begin() + 1, a.m_bytes.begin() + 1 + ptrdiff_t(a.Length()),
                          b.m_bytes.begin() + 1);
    }

private:
    std::array<uint8_t, ByteSize> m_bytes{};
};

} // namespace quillon
