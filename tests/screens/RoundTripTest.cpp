// The sweep the round-trip checks share: which raw values it walks (every one in the
// build without the sanitizers, the range's ends and a sample under them) and how a
// fault is told.
#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <string>
#include <vector>

#include "RoundTrip.h"

namespace round_trip_test_cases {
namespace {

// The raw values a sweep of First..Last by Stride walks, and its report when Enter
// stores Faulty + 1 for the raw value Faulty.
struct SweepWalk
{
    std::vector<int> shown;
    std::string faults;
};
SweepWalk Sweep(int First, int Last, int Stride, int Faulty = -1)
{
    SweepWalk w;
    int current = 0;
    w.faults = screentest::SweepFaults(
        First, Last, Stride, 5,
        [&](int Raw) {
            w.shown.push_back(Raw);
            current = Raw;
            return QString::number(Raw);
        },
        [&] { return current == Faulty ? current + 1 : current; });
    return w;
}

std::vector<int> Range(int First, int Last, int Stride)
{
    std::vector<int> out;
    for (int raw = First; raw < Last; raw += Stride) out.push_back(raw);
    out.push_back(Last);
    return out;
}

} // namespace

TEST(SweepFaults, WalksEveryValueWithoutTheSanitizersAndTheEndsAndASampleUnderThem)
{
    struct Case
    {
        int first, last, stride;
        std::vector<int> sanitized; // what the sanitizers' build walks
    };
    const std::vector<Case> cases = {
        {0, 99, 1, {0, 1, 2, 3, 16, 32, 48, 64, 80, 96, 97, 98, 99}},
        {30, 255, 1, {30, 31, 32, 33, 46, 62, 78, 94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 252, 253, 254, 255}},
        // Every Stride-th and the last, which is off the stride.
        {0, 20, 7, {0, 7, 14, 20}},
        {5, 5, 1, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " by " + std::to_string(c.stride));
        const SweepWalk w = Sweep(c.first, c.last, c.stride);
        EXPECT_EQ(w.faults, "");
        if (screentest::kSanitizedEvery == 1) {
            EXPECT_EQ(w.shown, Range(c.first, c.last, c.stride));
        } else {
            EXPECT_EQ(w.shown, c.sanitized);
        }
    }
}

TEST(SweepFaults, AFaultNamesTheValueTheTextAndWhatWasStored)
{
    // The first and the last value are walked in every build.
    EXPECT_EQ(Sweep(0, 99, 1, 0).faults, "0 shows '0', stores 1; ");
    EXPECT_EQ(Sweep(0, 99, 1, 99).faults, "99 shows '99', stores 100; ");
    if (screentest::kSanitizedEvery == 1) {
        EXPECT_EQ(Sweep(30, 255, 1, 149).faults, "149 shows '149', stores 150; ");
    }
}

} // namespace round_trip_test_cases
