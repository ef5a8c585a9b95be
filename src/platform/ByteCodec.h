/*
 * Each typed getter and setter picks a width and byte order and hands the work to one of four
 * templates in detail, which check the range and then move the value a byte at a time, so host
 * byte order and alignment never matter. Signed values are cast through the unsigned type of the
 * same width, and floats are bit_cast to and from it, so every type shares the same loaders and
 * bounds rule. CopyBytes and SwapWord follow the same clipping and refusal rules for raw runs.
 */
#pragma once
// Little- and big-endian reads and writes of integers and IEEE floats on byte spans.
// The ECU wire and the SD card are big-endian; images and files are little-endian.
// Every access is bounds-checked: a read past the end yields 0, a write past the end
// changes nothing and returns false. No received buffer is ever cast to a struct.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quillon {

using Bytes = std::span<uint8_t>;
using CBytes = std::span<const uint8_t>;

namespace detail {
template <typename U>
inline U LoadLE(CBytes b, size_t off, bool &ok)
{
    // Testing off against the size before sizeof(U) against size minus off means no sum can wrap:
    // with 6 bytes, off 4 and a 32-bit U, 4 <= 6 holds but 4 <= 2 fails, so the result is 0 and ok
    // is false.
    ok = off <= b.size() && sizeof(U) <= b.size() - off;
    if (!ok) return 0;
    U v = 0;
    // Byte i lands at bit 8*i, so the bytes 34 12 give 0x1234.
    for (size_t i = 0; i < sizeof(U); ++i) v |= U(b[off + i]) << (8 * i);
    return v;
}
template <typename U>
inline U LoadBE(CBytes b, size_t off, bool &ok)
{
    ok = off <= b.size() && sizeof(U) <= b.size() - off;
    if (!ok) return 0;
    U v = 0;
    // Each step shifts what is gathered up one byte, so the first byte ends highest: the bytes 12
    // 34 give 0x1234. The cast back to U keeps narrow types from widening through integer
    // promotion.
    for (size_t i = 0; i < sizeof(U); ++i) v = U(v << 8) | U(b[off + i]);
    return v;
}
template <typename U>
inline bool StoreLE(Bytes b, size_t off, U v)
{
    // Nothing is written unless the whole value fits, so a failed store leaves the span unchanged.
    if (off > b.size() || sizeof(U) > b.size() - off) return false;
    for (size_t i = 0; i < sizeof(U); ++i) b[off + i] = uint8_t(v >> (8 * i));
    return true;
}
template <typename U>
inline bool StoreBE(Bytes b, size_t off, U v)
{
    if (off > b.size() || sizeof(U) > b.size() - off) return false;
    // Byte i from the low end goes to position sizeof(U)-1-i: 0x1234 as 16 bits stores 12 at off
    // and 34 at off+1.
    for (size_t i = 0; i < sizeof(U); ++i) b[off + sizeof(U) - 1 - i] = uint8_t(v >> (8 * i));
    return true;
}
} // namespace detail

inline uint8_t GetU8(CBytes b, size_t off) { return off < b.size() ? b[off] : 0; }
inline bool SetU8(Bytes b, size_t off, uint8_t v)
{
    // This also refuses every offset of an empty span.
    if (off >= b.size()) return false;
    b[off] = v;
    return true;
}

// Little-endian
inline uint16_t GetU16LE(CBytes b, size_t off) { bool ok; return detail::LoadLE<uint16_t>(b, off, ok); }
inline uint32_t GetU32LE(CBytes b, size_t off) { bool ok; return detail::LoadLE<uint32_t>(b, off, ok); }
inline uint64_t GetU64LE(CBytes b, size_t off) { bool ok; return detail::LoadLE<uint64_t>(b, off, ok); }
inline int16_t GetI16LE(CBytes b, size_t off) { return int16_t(GetU16LE(b, off)); }
inline int32_t GetI32LE(CBytes b, size_t off) { return int32_t(GetU32LE(b, off)); }
// An out-of-range read yields the all-zero bit pattern, which is 0.0f.
inline float GetF32LE(CBytes b, size_t off) { return std::bit_cast<float>(GetU32LE(b, off)); }
inline double GetF64LE(CBytes b, size_t off) { return std::bit_cast<double>(GetU64LE(b, off)); }
inline bool SetU16LE(Bytes b, size_t off, uint16_t v) { return detail::StoreLE(b, off, v); }
inline bool SetU32LE(Bytes b, size_t off, uint32_t v) { return detail::StoreLE(b, off, v); }
inline bool SetU64LE(Bytes b, size_t off, uint64_t v) { return detail::StoreLE(b, off, v); }
inline bool SetI16LE(Bytes b, size_t off, int16_t v) { return SetU16LE(b, off, uint16_t(v)); }
inline bool SetI32LE(Bytes b, size_t off, int32_t v) { return SetU32LE(b, off, uint32_t(v)); }
inline bool SetF32LE(Bytes b, size_t off, float v) { return SetU32LE(b, off, std::bit_cast<uint32_t>(v)); }
inline bool SetF64LE(Bytes b, size_t off, double v) { return SetU64LE(b, off, std::bit_cast<uint64_t>(v)); }

// Big-endian
inline uint16_t GetU16BE(CBytes b, size_t off) { bool ok; return detail::LoadBE<uint16_t>(b, off, ok); }
inline uint32_t GetU32BE(CBytes b, size_t off) { bool ok; return detail::LoadBE<uint32_t>(b, off, ok); }
inline uint64_t GetU64BE(CBytes b, size_t off) { bool ok; return detail::LoadBE<uint64_t>(b, off, ok); }
inline int16_t GetI16BE(CBytes b, size_t off) { return int16_t(GetU16BE(b, off)); }
inline int32_t GetI32BE(CBytes b, size_t off) { return int32_t(GetU32BE(b, off)); }
inline float GetF32BE(CBytes b, size_t off) { return std::bit_cast<float>(GetU32BE(b, off)); }
inline double GetF64BE(CBytes b, size_t off) { return std::bit_cast<double>(GetU64BE(b, off)); }
inline bool SetU16BE(Bytes b, size_t off, uint16_t v) { return detail::StoreBE(b, off, v); }
inline bool SetU32BE(Bytes b, size_t off, uint32_t v) { return detail::StoreBE(b, off, v); }
inline bool SetU64BE(Bytes b, size_t off, uint64_t v) { return detail::StoreBE(b, off, v); }
inline bool SetI16BE(Bytes b, size_t off, int16_t v) { return SetU16BE(b, off, uint16_t(v)); }
inline bool SetI32BE(Bytes b, size_t off, int32_t v) { return SetU32BE(b, off, uint32_t(v)); }
inline bool SetF32BE(Bytes b, size_t off, float v) { return SetU32BE(b, off, std::bit_cast<uint32_t>(v)); }
inline bool SetF64BE(Bytes b, size_t off, double v) { return SetU64BE(b, off, std::bit_cast<uint64_t>(v)); }

// Copies min(len, room) bytes; returns the count copied.
inline size_t CopyBytes(Bytes dst, size_t dstOff, CBytes src, size_t srcOff, size_t len)
{
    // An offset equal to its span's size is allowed and copies nothing.
    if (dstOff > dst.size() || srcOff > src.size()) return 0;
    size_t n = len;
    if (n > dst.size() - dstOff) n = dst.size() - dstOff;
    if (n > src.size() - srcOff) n = src.size() - srcOff;
    // memmove lets dst and src overlap, as when a run is shifted within one buffer.
    if (n) std::memmove(dst.data() + dstOff, src.data() + srcOff, n);
    return n;
}

// Swaps the two bytes of the 16-bit word at off (image order <-> ECU order).
inline bool SwapWord(Bytes b, size_t off)
{
    // Comparing off with the size first keeps the subtraction from wrapping.
    if (off > b.size() || b.size() - off < 2) return false;
    std::swap(b[off], b[off + 1]);
    return true;
}

} // namespace quillon
