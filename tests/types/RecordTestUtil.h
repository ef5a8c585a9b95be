#pragma once
// Helpers for record tests: random bytes through a record and back.

#include <array>
#include <cstdint>
#include <random>

#include "RecordCodec.h"

template <size_t N>
std::array<uint8_t, N> RandomBytes(uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, 255);
    std::array<uint8_t, N> b{};
    for (auto &x : b) x = uint8_t(dist(gen));
    return b;
}

// Random bytes -> record -> bytes must give the same bytes, in the given order.
template <typename T>
::testing::AssertionResult RoundTripsByteForByte(quillon::ByteOrder order, uint32_t seed = 1)
{
    for (uint32_t s = seed; s < seed + 8; ++s) {
        const auto in = RandomBytes<T::Size>(s);
        const T rec = T::Read(in, order);
        const auto out = rec.ToBytes(order);
        for (size_t i = 0; i < T::Size; ++i)
            if (in[i] != out[i])
                return ::testing::AssertionFailure() << "byte " << i << " differs (seed " << s << ")";
    }
    return ::testing::AssertionSuccess();
}

// A record made with default values writes only zero bytes.
template <typename T>
bool CreatesZeroed()
{
    const auto b = T{}.ToBytes();
    for (uint8_t x : b)
        if (x) return false;
    return true;
}
