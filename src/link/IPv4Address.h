#pragma once
// TIPV4: one IPv4 address in four bytes, byte 0 the first number of the dotted text.
// Also readable as a 32-bit value (byte 0 the least significant), 0 meaning no address.

#include <array>
#include <cstdint>

struct TIPV4
{
    std::array<uint8_t, 4> IPAddr{};

    uint32_t Value() const
    {
        return uint32_t(IPAddr[0]) | uint32_t(IPAddr[1]) << 8 | uint32_t(IPAddr[2]) << 16 |
               uint32_t(IPAddr[3]) << 24;
    }
    void SetValue(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) IPAddr[i] = uint8_t(v >> (8 * i));
    }
    friend bool operator==(const TIPV4 &, const TIPV4 &) = default;
};
static_assert(sizeof(TIPV4) == 4);
