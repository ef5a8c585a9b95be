/*
 * Checks the byte codec's big- and little-endian readers and writers on fixed arrays, and that an
 * access running past the buffer writes nothing, returns false and reads zero.
 */
#include <gtest/gtest.h>

#include <array>

#include "ByteCodec.h"

using namespace quillon;

TEST(ByteCodec, BothByteOrdersAndBounds)
{
    std::array<uint8_t, 8> buf{};
    EXPECT_TRUE(SetU32BE(buf, 0, 0x12345678u));
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[3], 0x78);
    EXPECT_EQ(GetU32BE(buf, 0), 0x12345678u);
    // The same four bytes read little-endian come out reversed: stored 12 34 56 78 reads as
    // 0x78563412.
    EXPECT_EQ(GetU32LE(buf, 0), 0x78563412u);
    EXPECT_TRUE(SetU16LE(buf, 6, 0xBEEF));
    EXPECT_EQ(buf[6], 0xEF);
    EXPECT_EQ(GetI16LE(buf, 6), int16_t(0xBEEF));
    // Past the end: nothing written, zero read.
    EXPECT_FALSE(SetU32LE(buf, 5, 1));
    // Offset 8 on an 8-byte buffer leaves no room even for a two-byte write.
    EXPECT_FALSE(SetU16BE(buf, 8, 1));
    EXPECT_EQ(GetU32LE(buf, 5), 0u);
    EXPECT_EQ(GetU8(buf, 8), 0);
    EXPECT_FALSE(SetU8(buf, 8, 1));
    EXPECT_TRUE(SetF32BE(buf, 0, 1.5f));
    EXPECT_FLOAT_EQ(GetF32BE(buf, 0), 1.5f);
    EXPECT_TRUE(SetF64LE(buf, 0, -2.25));
    EXPECT_DOUBLE_EQ(GetF64LE(buf, 0), -2.25);
    // With SIZE_MAX as the offset, offset plus width wraps around, and that wrap must still count
    // as out of range and read zero.
    EXPECT_EQ(GetU32LE(buf, SIZE_MAX), 0u);
}

TEST(ByteCodec, CopyIsClampedAndSwapChecksRoom)
{
    std::array<uint8_t, 4> dst{};
    std::array<uint8_t, 6> src{1, 2, 3, 4, 5, 6};
    // Six bytes are asked for at offset 2 of a 4-byte destination, so only 2 fit: 2 is returned
    // and src[0..1] land in dst[2..3].
    EXPECT_EQ(CopyBytes(dst, 2, src, 0, 6), 2u);
    EXPECT_EQ(dst[2], 1);
    EXPECT_EQ(dst[3], 2);
    EXPECT_TRUE(SwapWord(dst, 2));
    EXPECT_EQ(dst[2], 2);
    // Offset 3 leaves one byte, too few for the two bytes the swap exchanges (at offset 2 the
    // bytes 1, 2 became 2, 1).
    EXPECT_FALSE(SwapWord(dst, 3));
}
