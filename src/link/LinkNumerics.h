#pragma once
// Small numeric helpers of the link's conversions: rounding halves to even,
// truncation toward zero and the 16-bit wrap of raw results.

#include <cmath>
#include <cstdint>

namespace quillon::linkmath {

// Round with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double RoundHalfEven(double v)
{
    double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    return r;
}

// A whole number as a 64-bit integer; non-finite values give 0 and huge values
// saturate, so a later 16-bit wrap never meets undefined behaviour.
inline int64_t ToInt64(double whole)
{
    if (!std::isfinite(whole))
        return 0;
    constexpr double lim = 4.0e18;
    if (whole > lim)
        return int64_t(lim);
    if (whole < -lim)
        return -int64_t(lim);
    return int64_t(whole);
}

inline int64_t Trunc(double v) { return ToInt64(std::trunc(v)); }
inline int64_t Round(double v) { return ToInt64(RoundHalfEven(v)); }

// The value taken modulo 65,536.
inline uint16_t Wrap16(int64_t v) { return uint16_t(uint64_t(v) & 0xFFFFu); }

// Rounding to n decimals: round(x * 10^n) / 10^n with halves to even.
inline double RoundDecimals(double v, int n)
{
    const double p = std::pow(10.0, n);
    return RoundHalfEven(v * p) / p;
}

} // namespace quillon::linkmath
