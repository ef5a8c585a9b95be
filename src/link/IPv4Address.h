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
    // The address in network order as a host number (first octet most significant),
    // the form socket layers use.
    uint32_t HostOrder() const
    {
        return uint32_t(IPAddr[0]) << 24 | uint32_t(IPAddr[1]) << 16 | uint32_t(IPAddr[2]) << 8 |
               uint32_t(IPAddr[3]);
    }
    static TIPV4 FromHostOrder(uint32_t h)
    {
        TIPV4 r;
        for (int i = 0; i < 4; ++i) r.IPAddr[i] = uint8_t(h >> (8 * (3 - i)));
        return r;
    }
    friend bool operator==(const TIPV4 &, const TIPV4 &) = default;
};
static_assert(sizeof(TIPV4) == 4);
