// Conversion through the sensor translation tables (interpolation, scaling
// between 10- and 12-bit counts, descending tables, unusable records).
#include "LinkTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

using linktest::SetTable;

namespace {

// A forward case: the unit model set by SetUnitType, the raw count fed in, and the value the table
// should give.
struct AnalogueCase
{
    uint16_t model;
    uint16_t count;
    double value;
};

// The reverse case: the model, the value fed in, and the count TranslateToDigital should return.
struct DigitalCase
{
    uint16_t model;
    double value;
    uint16_t count;
};

} // namespace

TEST(Translation, AscendingTenBitTable)
{
    TVykComPort p;
    SetTable(p, 0, {{0, 0.0f}, {1000, 100.0f}});
    // The table is laid out in 10-bit counts, so model 100 counts are divided by 4 first: 2000
    // maps to 500, which gives 50.
    const AnalogueCase toCases[] = {
        {80, 500, 50.0}, {80, 0, 0.0}, {80, 1000, 100.0}, {80, 1023, 100.0}, // above the last point: its value
        {100, 2000, 50.0}, {100, 4095, 100.0}, {100, 65535, 100.0},            // 12-bit counts, capped at 4095
    };
    for (const auto &c : toCases) {
        p.SetUnitType(c.model);
        EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 0, c.count), c.value) << c.model << " " << c.count;
    }
    // A value above the table's top returns the last point's count: 150 gives 1000. Model 100
    // multiplies the result by 4, so 50 gives 2000.
    const DigitalCase fromCases[] = {
        {80, 50.0, 500}, {100, 50.0, 2000}, {80, 150.0, 1000}, {80, 0.0, 0}, {80, 100.0, 1000},
    };
    for (const auto &c : fromCases) {
        p.SetUnitType(c.model);
        EXPECT_EQ(p.TranslateToDigital(0, 0, c.value), c.count) << c.model << " " << c.value;
    }
    EXPECT_FALSE(p.IsNegCoefficient(0));
}

TEST(Translation, TwelveBitTableOnOlderModels)
{
    TVykComPort p;
    SetTable(p, 3, {{400, 10.0f}, {2400, 30.0f}, {4000, 70.0f}});
    // The table runs to 4000, so it holds 12-bit counts. Count 350 becomes 1400, between (400, 10)
    // and (2400, 30), giving 10 + 20 × 1000/2000 = 20.
    p.SetUnitType(80); // 10-bit counts: x4 onto the table
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 3, 350), 20.0);  // 1400
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 3, 800), 50.0);  // 3200
    EXPECT_EQ(p.TranslateToDigital(0, 3, 50.0), 800);
    p.SetUnitType(160);
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 3, 3200), 50.0);
    // The first segment rises 0.01 per count. Count 0 lies 400 counts below the first point, so it
    // gives 10 − 4 = 6.
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 3, 0), 6.0);     // below the first point: first segment extended
    EXPECT_EQ(p.TranslateToDigital(0, 3, 50.0), 3200);
}

TEST(Translation, DescendingTable)
{
    TVykComPort p;
    SetTable(p, 1, {{0, 100.0f}, {1000, 0.0f}});
    p.SetUnitType(80);
    EXPECT_TRUE(p.IsNegCoefficient(1));
    // 250 is a quarter of the way along a fall from 100 to 0, so it gives 75.
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 1, 250), 75.0);
    EXPECT_EQ(p.TranslateToDigital(0, 1, 75.0), 250);
    // On a falling table, a value above the top returns the first point's count and one below the
    // bottom returns the last point's.
    EXPECT_EQ(p.TranslateToDigital(0, 1, 150.0), 0);
    EXPECT_EQ(p.TranslateToDigital(0, 1, -10.0), 1000);
    EXPECT_EQ(p.TranslateToDigital(0, 1, 0.0), 1000);
    p.SetUnitType(100);
    // Model 100 scales the table's 250 by 4 to give 1000.
    EXPECT_EQ(p.TranslateToDigital(0, 1, 75.0), 1000);

    // A typical temperature sensor: many points, falling.
    SetTable(p, 2, {{100, 120.0f}, {300, 80.0f}, {600, 40.0f}, {900, 0.0f}, {1000, -20.0f}});
    p.SetUnitType(81);
    EXPECT_TRUE(p.IsNegCoefficient(2));
    // Round trip across the falling table: each count, turned into a value and back, lands within
    // one count.
    for (int count = 100; count <= 1000; count += 50) {
        const double v = p.TranslateToAnalogue(0, 2, uint16_t(count));
        EXPECT_NEAR(p.TranslateToDigital(0, 2, v), count, 1) << count;
    }
}

TEST(Translation, UnusableRecordsAndModes)
{
    TVykComPort p;
    p.SetUnitType(80);
    SetTable(p, 4, {{0, 0.0f}, {1000, 100.0f}}, /*active*/ 0);
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 4, 321), 321.0);   // not active: count unchanged
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, -1, 321), 321.0);
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 16, 321), 321.0);  // no such record
    // 321.7 gives 321, so the fraction is dropped, not rounded.
    EXPECT_EQ(p.TranslateToDigital(0, 4, 321.7), 321);
    EXPECT_EQ(p.TranslateToDigital(0, -1, 5000.0), 1024);        // capped for models below 91
    p.SetUnitType(100);
    EXPECT_EQ(p.TranslateToDigital(0, -1, 5000.0), 4096);
    EXPECT_EQ(p.TranslateToDigital(0, -1, 2000.0), 2000);        // not scaled: the inverse of TranslateToAnalogue
    EXPECT_EQ(p.TranslateToDigital(0, -1, -5.0), 0);

    SetTable(p, 5, {{0, 0.0f}, {1000, 100.0f}});
    // Records are 256 bytes apart, so this byte lies inside record 5. The record becomes unusable,
    // and counts pass through unchanged.
    p.TranslationData[5 * 256 + 45] = 21; // more points than a record holds
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 5, 700), 700.0);
    EXPECT_FALSE(p.IsNegCoefficient(5));

    // Mode 2: single-bit values; other modes give 0.
    SetTable(p, 6, {{0, 0.0f}, {1000, 100.0f}});
    // Powers of two up to 128 give 1. Zero, 3 (two bits set), 129 and 256 give 0.
    for (uint16_t v : {1, 2, 4, 8, 16, 32, 64, 128})
        EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(2, 6, v), 1.0) << v;
    for (uint16_t v : {0, 3, 129, 256})
        EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(2, 6, v), 0.0) << v;
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(1, 6, 500), 0.0);
    EXPECT_EQ(p.TranslateToDigital(1, 6, 50.0), 0);
}

TEST(Translation, BrokenPointsGiveZero)
{
    TVykComPort p;
    p.SetUnitType(80);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SetTable(p, 7, {{0, nan}, {1000, 100.0f}});
    // A NaN or infinite point value makes the result 0, not a pass-through.
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 7, 0), 0.0);
    SetTable(p, 8, {{0, -inf}, {1000, inf}});
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 8, 500), 0.0);
    // One point only: its value for every count.
    SetTable(p, 9, {{500, 42.0f}});
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 9, 10), 42.0);
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 9, 900), 42.0);
    // With a single point, any value converts to that point's count.
    EXPECT_EQ(p.TranslateToDigital(0, 9, 7.0), 500);
    // No points at all.
    SetTable(p, 10, {});
    // An empty but active record gives 0 both ways, while an inactive record passes the count
    // through.
    EXPECT_DOUBLE_EQ(p.TranslateToAnalogue(0, 10, 900), 0.0);
    EXPECT_EQ(p.TranslateToDigital(0, 10, 7.0), 0);
}

TEST(Translation, NegCoefficientNeedsActiveOneAndTwoPoints)
{
    TVykComPort p;
    SetTable(p, 0, {{0, 100.0f}, {1000, 0.0f}}, /*active*/ 2);
    // The table falls, but the active flag is 2, so only an active value of 1 counts.
    EXPECT_FALSE(p.IsNegCoefficient(0));
    SetTable(p, 0, {{0, 100.0f}});
    EXPECT_FALSE(p.IsNegCoefficient(0));
    // The last pair decides.
    SetTable(p, 0, {{0, 100.0f}, {500, 0.0f}, {1000, 10.0f}});
    // The first pair falls, but the last pair rises (0 to 10), so the result is false.
    EXPECT_FALSE(p.IsNegCoefficient(0));
    // Record −1 does not exist, so the result is false.
    EXPECT_FALSE(p.IsNegCoefficient(-1));
}
