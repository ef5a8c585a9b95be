/*
 * Tests the data module's fuel-efficiency conversions, with the ECU's model and version set
 * through PortAccess and the compensation curve written straight into the map image. SetUp leaves
 * every test with a flat 100 % curve, so expected numbers assume a neutral correction unless a
 * test rewrites it. Calc_To_Efficiency and Calc_From_Efficiency are checked as a pair: known
 * values, zero divisors, sixteen-bit limits and a round trip across the whole word range.
 * Calc_InjScale is checked on its own by fuel type and injection mode.
 */
#include "ShellTestUtil.h"

class MathsTest : public DataModuleTest
{
protected:
    // Model and version together choose the unit the efficiency functions count the injector scale
    // in: model 80 version 7 and model 90 in tenths, model 80 version 6 in whole units.
    void SetEcu(uint16_t model, uint16_t version)
    {
        PortAccess::SetModel(port(), model);
        PortAccess::SetVersion(port(), version);
    }
    // The manifold-pressure compensation curve: 24 words, the same at every pressure.
    void SetCompensation(uint16_t percent)
    {
        // Each word is written little-endian from byte 16284, two bytes apart, so the 24 words
        // fill bytes 16284 to 16331 of MapImage.
        for (size_t i = 0; i < 24; ++i) quillon::SetU16LE(port().MapImage, 16284 + 2 * i, percent);
    }
    void SetUp() override
    {
        // The base set-up runs first so the port and its images exist before the curve is written
        // into them.
        DataModuleTest::SetUp();
        SetCompensation(100);
    }
};

TEST_F(MathsTest, ZeroDivisorsGiveZero)
{
    SetEcu(80, 7);
    // A nonzero scale, so in each case only the case's own zero forces the result to 0.
    param(TDMVyk1::LocInjectorScale) = 50;
    struct Case { double inj, cap, cyl; uint16_t afr; };
    // Each case zeroes one divisor in turn: injector size, cylinder count, then air-fuel ratio.
    for (const Case c : {Case{0, 2000, 4, 147}, Case{400, 2000, 0, 147}, Case{400, 2000, 4, 0}}) {
        EXPECT_EQ(dm->Calc_To_Efficiency(c.inj, c.cap, c.cyl, 1000, 300, c.afr), 0.0);
        EXPECT_EQ(dm->Calc_From_Efficiency(c.inj, c.cap, c.cyl, 80.0, 300, c.afr), 0);
        EXPECT_EQ(dm->Calc_InjScale(c.inj, c.cap, c.cyl, c.afr, 1), 0.0);
    }
    // No injector scale: both efficiency functions give 0.
    param(TDMVyk1::LocInjectorScale) = 0;
    EXPECT_EQ(dm->Calc_To_Efficiency(400, 2000, 4, 1000, 300, 147), 0.0);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 80.0, 300, 147), 0);
    // No capacity: nothing to fuel.
    param(TDMVyk1::LocInjectorScale) = 50;
    EXPECT_EQ(dm->Calc_To_Efficiency(400, 0, 4, 1000, 300, 147), 0.0);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 0, 4, 80.0, 300, 147), 0);
}

TEST_F(MathsTest, KnownValues)
{
    // 2000 cc, 4 cylinders, 400 cc/min injectors, 14.7:1: 1956.32 counts at 100 %.
    param(TDMVyk1::LocInjectorScale) = 50;
    SetEcu(80, 7); // scale in tenths
    EXPECT_NEAR(dm->Calc_To_Efficiency(400, 2000, 4, 1000, 200, 147), 255.5813953488, 1e-6);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 100.0, 200, 147), 391); // 1956.32 / 5
    SetEcu(80, 6); // scale in whole units
    EXPECT_NEAR(dm->Calc_To_Efficiency(400, 2000, 4, 1000, 200, 147), 2555.813953488, 1e-6);
    // In whole units the scale of 50 takes 1956.32 to 39.13, held as 39; in tenths the same scale
    // counts as 5 and gives 391.
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 100.0, 200, 147), 39);
    SetEcu(90, 0); // models from 90 count in tenths whatever the version
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 100.0, 200, 147), 391);
}

TEST_F(MathsTest, CompensationCancelsAndZeroCompensationGivesZero)
{
    SetEcu(80, 7);
    param(TDMVyk1::LocInjectorScale) = 50;
    // At 150 % both directions give the same results as at 100 %, so the curve's value cancels out
    // of them.
    SetCompensation(150);
    EXPECT_NEAR(dm->Calc_To_Efficiency(400, 2000, 4, 1000, 200, 147), 255.5813953488, 1e-6);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 100.0, 200, 147), 391);
    SetCompensation(0);
    EXPECT_EQ(dm->Calc_To_Efficiency(400, 2000, 4, 1000, 200, 147), 0.0);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, 100.0, 200, 147), 0);
    // Calc_InjScale reads no curve, so a zero curve still leaves it nonzero.
    EXPECT_NEAR(dm->Calc_InjScale(400, 2000, 4, 147, 1), 3.9126478616924474, 1e-9); // no compensation here
}

TEST_F(MathsTest, FromEfficiencyHoldsItsResultToSixteenBits)
{
    SetEcu(80, 7);
    // A scale of 1 pushes the count past 65535, so the top is held there, and a negative
    // efficiency is held at 0.
    param(TDMVyk1::LocInjectorScale) = 1;
    EXPECT_EQ(dm->Calc_From_Efficiency(100, 8000, 1, 400.0, 200, 100), 65535);
    EXPECT_EQ(dm->Calc_From_Efficiency(400, 2000, 4, -50.0, 200, 147), 0);
}

TEST_F(MathsTest, InjScaleByFuelAndInjectionMode)
{
    param(TDMVyk1::LocInjectMode) = 1;
    // Mode 1 gives twice the value that modes 0 and 5 give below: 7.8253 against 3.9126.
    EXPECT_NEAR(dm->Calc_InjScale(400, 2000, 4, 147, 1), 7.825295723384895, 1e-9);
    // The stoichiometric ratio cancels in the fuel mass, so the fuel type moves the
    // result only by rounding.
    EXPECT_NEAR(dm->Calc_InjScale(400, 2000, 4, 147, 2), 7.825295723384895, 1e-9);
    EXPECT_NEAR(dm->Calc_InjScale(400, 2000, 4, 147, 3), 7.825295723384895, 1e-9);
    for (uint8_t mode : {uint8_t(0), uint8_t(5)}) {
        param(TDMVyk1::LocInjectMode) = mode;
        EXPECT_NEAR(dm->Calc_InjScale(400, 2000, 4, 147, 2), 3.9126478616924474, 1e-9) << int(mode);
    }
}

TEST_F(MathsTest, FromEfficiencyUndoesToEfficiency)
{
    param(TDMVyk1::LocInjectorScale) = 37;
    // Covers the tenths path, the whole-units path and a newer model.
    for (auto [model, version] : {std::pair<uint16_t, uint16_t>{80, 7}, {80, 6}, {161, 20}}) {
        SetEcu(model, version);
        for (uint16_t load : {uint16_t(200), uint16_t(350)}) {
            // Steps of 97 over the whole sixteen-bit range; coming back may land one below x, so
            // both are accepted.
            for (int x = 0; x <= 65535; x += 97) {
                const double e = dm->Calc_To_Efficiency(550, 1600, 4, uint16_t(x), load, 130);
                const int back = dm->Calc_From_Efficiency(550, 1600, 4, e, load, 130);
                EXPECT_TRUE(back == x || back == x - 1) << model << "/" << version << " x=" << x << " back=" << back;
            }
        }
    }
}
