/*
 * Converts between Unicode text and Windows-1252 bytes, and reads and writes the length-prefixed
 * records built on that conversion. Bytes below 0x80 and from 0xA0 up equal their code points. The
 * 32 bytes in between go through kHigh in both directions; EncodeChar searches it linearly and
 * turns anything unmatched into '?'. The short-string reader and writer bound every access by both
 * the span size and the capacity.
 */
#include "ShortString.h"


namespace quillon {

namespace {

// Characters of bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint8_t EncodeChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return uint8_t(0x80 + i);
    return '?';
}

} // namespace

QByteArray ToWin1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character, so one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        // Any surrogate, paired or lone, is encoded as U+FFFD, which the code page lacks, so it
        // becomes '?'.
        out.append(char(EncodeChar(c.isSurrogate() ? U'\xFFFD' : char32_t(c.unicode()))));
    }
    return out;
}

QString FromWin1252(std::span<const uint8_t> bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (uint8_t b : bytes) out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    return out;
}

QString ReadShortString(std::span<const uint8_t> bytes, size_t offset, size_t capacity)
{
    if (offset >= bytes.size()) return {};
    // The length is the smallest of the length byte, the capacity and the bytes left: a length
    // byte of 200 with capacity 20 reads 20 characters.
    const size_t len = std::min<size_t>({bytes[offset], capacity, bytes.size() - offset - 1});
    return FromWin1252(bytes.subspan(offset + 1, len));
}

bool WriteShortString(std::span<uint8_t> bytes, size_t offset, size_t capacity, QStringView text)
{
    // offset is compared first, so bytes.size() - offset cannot wrap, and capacity + 1 stays small
    // because capacity is at most 255.
    if (capacity > 255 || offset > bytes.size() || bytes.size() - offset < capacity + 1) return false;
    QByteArray encoded = ToWin1252(text);
    if (size_t(encoded.size()) > capacity) encoded.truncate(qsizetype(capacity));
    bytes[offset] = uint8_t(encoded.size());
    // Zero-filling the unused tail means the same text always produces the same bytes.
    for (size_t i = 0; i < capacity; ++i)
        bytes[offset + 1 + i] = i < size_t(encoded.size()) ? uint8_t(encoded[qsizetype(i)]) : 0;
    return true;
}

} // namespace quillon
