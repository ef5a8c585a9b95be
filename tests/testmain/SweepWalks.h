#pragma once
// How a test's sweep over many like values samples them. The build without the
// sanitizers walks every value: a value that behaves as its neighbour shows only there.
// Under the sanitizers the same path runs on the first and last kSanitizedEnds values
// and every kSanitizedEvery-th between: they look for memory and undefined-behaviour
// faults, which do not hide in one value of a kind, and each value costs them some
// fifty times as much.

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_SWEEP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_SWEEP_SANITIZED 1
#endif
#endif

namespace quillon::test {

#ifdef QUILLON_SWEEP_SANITIZED
inline constexpr int kSanitizedEvery = 16, kSanitizedEnds = 4;
#else
inline constexpr int kSanitizedEvery = 1, kSanitizedEnds = 0;
#endif

// Whether the Index-th of Count values of a sweep is walked in this build.
constexpr bool SweepWalks(int Index, int Count)
{
    return Index < kSanitizedEnds || Index >= Count - kSanitizedEnds || Index % kSanitizedEvery == 0;
}

} // namespace quillon::test
