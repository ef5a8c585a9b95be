// The calibration screen's decisions without a display: the curves' headings in
// every unit, the calibration file name rule, the knock chip's lists, the A-to-D
// acceptance rule, the G-sensor defaults and the orientation matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "TempCalLogic.h"

using namespace quillon::tuning;

TEST(TempCalLogic, TemperatureHeadingsRunFromMinus20To150DegreesInTheUnit)
{
    const struct
    {
        int Unit;
        const char *First, *Second, *Last;
    } cases[] = {{0, "-20 Deg C", "-10 Deg C", "150 Deg C"},
                 {1, "-4 Deg F", "14 Deg F", "302 Deg F"},
                 {2, "253 Deg K", "263 Deg K", "423 Deg K"}};
    for (const auto &c : cases) {
        const QStringList h = TempCalHeadings(c.Unit);
        ASSERT_EQ(h.size(), TempCalPoints) << c.Unit;
        EXPECT_EQ(h.first(), QLatin1String(c.First));
        EXPECT_EQ(h[1], QLatin1String(c.Second));
        EXPECT_EQ(h.last(), QLatin1String(c.Last));
    }
    // Fahrenheit is truncated, not rounded: 10 C is 50 F, 0 C 32 F, -20 C -4 F.
    EXPECT_EQ(TempCalHeadings(1)[2], QStringLiteral("32 Deg F"));
}

TEST(TempCalLogic, LoadHeadingsFollowVersionLoadSourceAndPressureUnit)
{
    const struct
    {
        uint16_t Version;
        uint8_t Source;
        int Unit;
        const char *First, *Last;
    } cases[] = {
        {14, 1, 0, "-100.0 Kpa", "900.0 Kpa"},  // before 15 the source does not count
        {15, 1, 0, "100 Hpa", "1100 Hpa"},      {15, 4, 2, "100 Hpa", "1100 Hpa"},
        {15, 0, 0, "-100.0 Kpa", "900.0 Kpa"},  {15, 2, 1, "-14.50 Psi", "130.53 Psi"},
        {16, 3, 2, "-1.0 Bar", "9.0 Bar"},      {12, 0, 3, "-29.530 inHg", "265.770 inHg"},
    };
    for (const auto &c : cases) {
        const QStringList h = LoadCalHeadings(c.Version, c.Source, c.Unit);
        ASSERT_EQ(h.size(), LoadCalPoints);
        EXPECT_EQ(h.first(), QLatin1String(c.First)) << c.Version << " " << int(c.Source) << " " << c.Unit;
        EXPECT_EQ(h.last(), QLatin1String(c.Last)) << c.Version << " " << int(c.Source) << " " << c.Unit;
    }
    // At least one integer digit, and no minus sign on zero.
    EXPECT_EQ(ConvertKPA(0, 0), QStringLiteral("0.0 Kpa"));
    EXPECT_EQ(ConvertKPA(50, 2), QStringLiteral("0.5 Bar"));
}

TEST(TempCalLogic, SaveNameRuleLooksAtTheFileNameOnly)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/c/cal.txt", "/c/cal.JCL"},     {"/c/cal", "/c/cal.JCL"},       {"/c/cal.ab", "/c/cal.ab.JCL"},
        {"/c/CAL.jcl", "/c/CAL.jcl"},     {"/c/cal.JCL", "/c/cal.JCL"},   {"/c/cal.d/x", "/c/cal.d/x.JCL"},
        {"/c/cal.dat/xy", "/c/cal.dat/xy.JCL"}};
    for (const auto &[chosen, saved] : cases)
        EXPECT_EQ(CalibrationSaveName(QLatin1String(chosen)), QLatin1String(saved)) << chosen;
    EXPECT_TRUE(IsCalibrationFileName(QStringLiteral("/x/a.jcl")));
    EXPECT_FALSE(IsCalibrationFileName(QStringLiteral("/x.JCL/a.txt")));
}

TEST(TempCalLogic, KnockListsHoldTheChipsSettingsByIndex)
{
    ASSERT_EQ(KnockFrequencyItems().size(), 64);
    ASSERT_EQ(KnockGainItems().size(), 64);
    ASSERT_EQ(KnockIntegratorItems().size(), 32);
    EXPECT_EQ(KnockFrequencyItems()[KnockFrequencyDesign], QStringLiteral("6.12 kHz"));
    EXPECT_EQ(KnockFrequencyItems().last(), QStringLiteral("19.98 kHz"));
    EXPECT_EQ(KnockGainItems()[KnockGainDesign], QStringLiteral("1.000"));
    EXPECT_EQ(KnockGainItems().last(), QStringLiteral("0.111"));
    EXPECT_EQ(KnockIntegratorItems()[KnockIntegratorDesign], QStringLiteral("40 uS"));
    EXPECT_EQ(KnockIntegratorItems().last(), QStringLiteral("600 uS"));
}

TEST(TempCalLogic, AcceptingAReadingNeedsAGoodReadingOnACellWithinTheCurve)
{
    EXPECT_FALSE(AcceptRefusal(512, false, true, 0, 1024));
    EXPECT_FALSE(AcceptRefusal(1024, false, true, 0, 1024));
    EXPECT_TRUE(AcceptRefusal(std::nullopt, false, true, 0, 1024));
    EXPECT_TRUE(AcceptRefusal(512, true, true, 0, 1024));   // the last read said "Error"
    EXPECT_TRUE(AcceptRefusal(512, false, false, 0, 1024)); // no data cell
    const auto out = AcceptRefusal(1025, false, true, 0, 1024);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->contains(QStringLiteral("0 to 1024")));
}

TEST(TempCalLogic, GSensorDefaultsByModel)
{
    const TGSensorDefaults high = GSensorDefaults(100), low = GSensorDefaults(80);
    EXPECT_EQ(std::tuple(high.Filter, high.Bias, high.Sensitivity), std::tuple(10, 1350, 180));
    EXPECT_EQ(std::tuple(low.Filter, low.Bias, low.Sensitivity), std::tuple(10, 345, 45));
}

TEST(TempCalLogic, OrientationIsARotationWithXOrthogonalToZ)
{
    using W = std::array<int16_t, 9>;
    const W identity = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    {
        TOrientationState s;
        const TOrientationResult r = ComputeOrientation(s, {0, 0, 1}, {1, 0, 1});
        ASSERT_TRUE(r.Words);
        EXPECT_EQ(*r.Words, identity);
    }
    {
        // The forward reading still carries part of gravity: X is made orthogonal to
        // Z, so YY stays 100 (not 89) and XZ 0 (not 45).
        TOrientationState s;
        const TOrientationResult r = ComputeOrientation(s, {0, 0, 1}, {1, 0, 1.5});
        ASSERT_TRUE(r.Words);
        EXPECT_EQ(*r.Words, identity);
    }
    {
        // Mounted on its side: gravity along Y, forward along X; Y = Z x X = (0, 0, -1).
        TOrientationState s;
        const TOrientationResult r = ComputeOrientation(s, {0, 2, 0}, {0.5, 2, 0});
        ASSERT_TRUE(r.Words);
        EXPECT_EQ(*r.Words, (W{100, 0, 0, 0, 0, -100, 0, 100, 0}));
    }
}

TEST(TempCalLogic, ATiltedEcuGivesItsWordsRoundedToTheNearest)
{
    // Tilted about the forward axis by a degrees: gravity along (0, sin a, cos a).
    using W = std::array<int16_t, 9>;
    struct Case
    {
        double degrees;
        W words;
    };
    const Case cases[] = {
        {30, {100, 0, 0, 0, 87, -50, 0, 50, 87}},  // cos 30 = 0.866: 87, not 86
        {50, {100, 0, 0, 0, 64, -77, 0, 77, 64}},  // sin 50 = 0.766: 77 and -77, not 76 and -76
    };
    for (const Case &c : cases) {
        const double a = c.degrees * 3.14159265358979 / 180;
        const TVec3 z{0, std::sin(a), std::cos(a)};
        TOrientationState s;
        const TOrientationResult r = ComputeOrientation(s, z, {1, z.Y, z.Z});
        ASSERT_TRUE(r.Words) << c.degrees;
        EXPECT_EQ(*r.Words, c.words) << c.degrees;
    }
}

TEST(TempCalLogic, OrientationWritesNothingWithoutZOrMovementOrWithMovementAlongZ)
{
    TOrientationState s;
    // No stationary reading and none before.
    TOrientationResult r = ComputeOrientation(s, {0, 0, 0}, {1, 0, 0});
    EXPECT_FALSE(r.Words);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_FALSE(s.Z);
    // Directional equal to stationary.
    r = ComputeOrientation(s, {0, 0, 1}, {0, 0, 1});
    EXPECT_FALSE(r.Words);
    EXPECT_FALSE(r.Reason.isEmpty());
    // A movement along Z gives no forward direction.
    r = ComputeOrientation(s, {0, 0, 1}, {0, 0, 2});
    EXPECT_FALSE(r.Words);
    // Z persists: a zero stationary reading uses the last one.
    ASSERT_TRUE(s.Z);
    r = ComputeOrientation(s, {0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(r.Words);
    EXPECT_EQ((*r.Words)[8], 100);   // ZZ
    EXPECT_EQ((*r.Words)[1], 100);   // XY: forward along Y
}
