// Raw <-> display conversions in every unit, the compensation curve and the
// injection-time maths.
#include "LinkTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using enum quillon::accessors::RowId;
using linktest::SetParam;

namespace {

// One table row: the unit setting to select, the raw word, and the display value expected for that
// raw word under that setting.
struct UnitCase
{
    int setting;
    uint16_t raw;
    double display;
};

} // namespace

// Each unlisted setting is applied right after the last listed one. The stored number changes, but
// the expected text is still the last listed text.
TEST(Conversion, UnitTextsFollowListedSettingsOnly)
{
    TVykComPort p;
    const char *press[] = {" KPA", " PSI", " BAR", " HG"};
    for (int i = 0; i < 4; ++i) {
        p.SetPressConversion(i);
        EXPECT_EQ(p.PressUOM, QString::fromLatin1(press[i]));
    }
    p.SetPressConversion(9);
    EXPECT_EQ(p.pressConversion(), 9);
    EXPECT_EQ(p.PressUOM, " HG"); // unlisted value keeps the text

    const char *temp[] = {" C", " F", " K"};
    for (int i = 0; i < 3; ++i) {
        p.SetTempConversion(i);
        EXPECT_EQ(p.TempUOM, QString::fromLatin1(temp[i]));
    }
    p.SetTempConversion(-1);
    EXPECT_EQ(p.TempConversion(), -1);
    EXPECT_EQ(p.TempUOM, " K");

    const char *afr[] = {" LAM", " AFR", " LPG", " METH", " ETH", " CNG", " DIES"};
    for (int i = 0; i < 7; ++i) {
        p.SetAFRConversion(i);
        EXPECT_EQ(p.AFRUOM, QString::fromLatin1(afr[i]));
    }
    p.SetAFRConversion(7);
    EXPECT_EQ(p.AFRUOM, " DIES");
}

TEST(Conversion, PressureBothWays)
{
    TVykComPort p;
    // kPa cases fix the scale at half a kPa per count, offset by -100. For example, raw 400 is
    // 400/2 - 100 = 100 kPa, shown as 1.0 bar or 100 × 0.145038 psi.
    const UnitCase toCases[] = {
        {0, 200, 0.0}, {0, 0, -100.0}, {0, 402, 101.0},
        {1, 400, 100 * 0.145038}, {2, 400, 1.0}, {3, 400, 100 * 0.2953},
        {7, 400, 100.0}, // unknown setting: kPa
    };
    for (const auto &c : toCases) {
        p.SetPressConversion(c.setting);
        EXPECT_NEAR(p.Convert_To_Pressure(c.raw), c.display, 1e-9) << c.setting << " " << c.raw;
    }
    // Reverse values are cut down to a count, not rounded. For example, 14.7 psi is about 402.7
    // counts and is expected as 402.
    const UnitCase fromCases[] = {
        {0, 200, 0.0}, {0, 403, 101.7}, {1, 402, 14.7}, {2, 400, 1.0}, {3, 400, 29.53},
        {7, 400, 100.0}, {0, 0, -100.0}, {0, 65535, -100.5}, // below -100 kPa wraps
    };
    for (const auto &c : fromCases) {
        p.SetPressConversion(c.setting);
        EXPECT_EQ(p.Convert_From_Pressure(c.display), c.raw) << c.setting << " " << c.display;
    }
    // Every raw value survives the round trip in kPa.
    p.SetPressConversion(0);
    // Checks every count from 0 to 2248, not just a sample.
    for (int r = 0; r <= 2248; ++r)
        ASSERT_EQ(p.Convert_From_Pressure(p.Convert_To_Pressure(uint16_t(r))), r);
}

TEST(Conversion, TemperatureBothWays)
{
    TVykComPort p;
    // Engine temperature raw is degrees C plus 20: raw 120 is 100 C, which shows as 212 F. Fuel
    // temperature below uses an offset of 40 instead.
    const UnitCase toCases[] = {
        {0, 20, 0.0}, {1, 20, 32.0}, {2, 20, 273.0}, {5, 20, 20.0}, {0, 0, -20.0}, {1, 120, 212.0},
    };
    for (const auto &c : toCases) {
        p.SetTempConversion(c.setting);
        EXPECT_DOUBLE_EQ(p.Convert_To_Temperature(c.raw), c.display);
    }
    const UnitCase fuelCases[] = {{0, 40, 0.0}, {1, 40, 32.0}, {2, 40, 273.0}, {5, 40, 40.0}};
    for (const auto &c : fuelCases) {
        p.SetTempConversion(c.setting);
        EXPECT_DOUBLE_EQ(p.Convert_To_FuelTemperature(c.raw), c.display);
    }
    // Reverse results are rounded half to even: 2.5 C gives 22.5 and expects 22, while 3.5 C gives
    // 23.5 and expects 24. Results below zero give 0 rather than wrapping: -30 C, -100 F and 100 K
    // all expect 0. Setting 5 passes the value through, so 33.2 gives 33.
    const UnitCase fromCases[] = {
        {1, 20, 32.0}, {2, 20, 273.0}, {0, 0, -30.0}, {0, 20, 0.0}, {0, 22, 2.5}, {0, 24, 3.5},
        {5, 33, 33.2}, {1, 0, -100.0}, {2, 0, 100.0},
    };
    for (const auto &c : fromCases) {
        p.SetTempConversion(c.setting);
        EXPECT_EQ(p.Convert_From_Temperature(c.display), c.raw) << c.setting << " " << c.display;
    }
    for (int setting = 0; setting <= 2; ++setting) {
        p.SetTempConversion(setting);
        for (int r = 0; r <= 300; ++r)
            ASSERT_EQ(p.Convert_From_Temperature(p.Convert_To_Temperature(uint16_t(r))), r) << setting;
    }
}

TEST(Conversion, MixtureBothWays)
{
    TVykComPort p;
    // Raw 147 is stoichiometric in every unit, so each display value is the raw value divided by
    // 147 and scaled to that unit's stoichiometric figure.
    const UnitCase cases[] = {
        {0, 147, 1.00}, {1, 147, 14.7}, {2, 147, 15.5}, {3, 147, 6.4},
        {4, 147, 9.0},  {5, 147, 17.2}, {6, 147, 14.6},
    };
    for (const auto &c : cases) {
        p.SetAFRConversion(c.setting);
        EXPECT_NEAR(p.Convert_To_AFR(c.raw), c.display, 1e-12) << c.setting;
        EXPECT_EQ(p.Convert_From_AFR(c.display), c.raw) << c.setting;
    }
    p.SetAFRConversion(0);
    EXPECT_NEAR(p.Convert_To_AFR(100), 0.68, 1e-12); // 10.0 / 14.7 = 0.680..
    p.SetAFRConversion(7);
    // Setting 7 is unlisted and gives 0 in both directions.
    EXPECT_EQ(p.Convert_To_AFR(147), 0.0);
    EXPECT_EQ(p.Convert_From_AFR(14.7), 0);
    // Shown values come back within one count of the raw value in every unit.
    for (int setting = 0; setting <= 6; ++setting) {
        p.SetAFRConversion(setting);
        // Allows one count of slack, because a shown value can land between two counts.
        for (int r = 60; r <= 250; ++r)
            ASSERT_NEAR(p.Convert_From_AFR(p.Convert_To_AFR(uint16_t(r))), r, 1) << setting;
    }
}

TEST(Conversion, ThrottleTimerInjectionAndSpeed)
{
    TVykComPort p;
    // TPS raw is tenths of a percent. The reverse direction is capped at 1000.
    EXPECT_DOUBLE_EQ(p.Convert_To_TPS(505), 50.5);
    EXPECT_EQ(p.Convert_From_TPS(50.5), 505);
    EXPECT_EQ(p.Convert_From_TPS(100.0), 1000);
    EXPECT_EQ(p.Convert_From_TPS(150.0), 1000);
    EXPECT_EQ(p.Convert_From_TPS(-1.0), 1000); // negative wraps to the cap

    // 4 counts is 1.048 ms, so 0.262 ms per count. 1.0 ms is about 3.8 counts and expects 4. The
    // result is capped at 255, and a negative input also ends at 255.
    EXPECT_DOUBLE_EQ(p.Convert_To_TimerMS(4), 1.048);
    EXPECT_EQ(p.Convert_From_TimerMS(1.0), 4);
    EXPECT_EQ(p.Convert_From_TimerMS(100.0), 255);
    EXPECT_EQ(p.Convert_From_TimerMS(-1.0), 255);

    // 0.004 ms per count in both directions.
    EXPECT_DOUBLE_EQ(p.Convert_To_MS(250), 1.0);
    // 2.0 ms would be 500 counts, so the result is capped at 255.
    EXPECT_EQ(p.Convert_From_MS(0.5), 125);
    EXPECT_EQ(p.Convert_From_MS(2.0), 255);
    for (int r = 0; r <= 255; ++r)
        ASSERT_NEAR(p.Convert_From_MS(p.Convert_To_MS(uint16_t(r))), r, 1);

    // Setting 2 divides raw by 44.7, setting 1 then also multiplies by 1.621, and setting 0 shows
    // raw as it is.
    p.SetSpeedConversion(1);
    EXPECT_DOUBLE_EQ(p.Convert_To_Speed(447), 447 / 44.7 * 1.621);
    p.SetSpeedConversion(2);
    EXPECT_DOUBLE_EQ(p.Convert_To_Speed(447), 10.0);
    p.SetSpeedConversion(0);
    EXPECT_DOUBLE_EQ(p.Convert_To_Speed(447), 447.0);
}

TEST(Conversion, VoltsAndCounts)
{
    TVykComPort p;
    // 5000 maps to 4096 counts. 1.0 gives 0.82 counts, which is cut to 0. -1.3 gives -1.06, which
    // is cut to -1 and stored as 65535.
    EXPECT_EQ(p.VoltsToDigital(5000.0), 4096);
    EXPECT_EQ(p.VoltsToDigital(1.0), 0);
    EXPECT_DOUBLE_EQ(p.DigitalToVolts(4096), 5000.0);
    EXPECT_EQ(p.VoltsToDigital(-1.0), 0);      // cut toward zero
    EXPECT_EQ(p.VoltsToDigital(-1.3), 65535);  // out-of-range results wrap
}

namespace {

// Writes 24 little-endian words, 2 bytes apart, starting at byte 16284 of the map image, where the
// compensation tests read the curve.
void SetCurve(TVykComPort &p, const std::array<uint16_t, 24> &words)
{
    for (size_t i = 0; i < 24; ++i)
        quillon::SetU16LE(p.MapImage, 16284 + 2 * i, words[i]);
}

} // namespace

TEST(Conversion, ManifoldPressureCompensation)
{
    TVykComPort p;
    std::array<uint16_t, 24> flat;
    flat.fill(100);
    SetCurve(p, flat);
    // With every word at 100 the factor is 1.0 everywhere, including raw values far outside the
    // axis.
    for (int raw : {-500, 0, 200, 333, 1000, 5000})
        EXPECT_DOUBLE_EQ(p.ManPressCompensation(raw), 1.0) << raw;

    // Word i is 50 + 10i and the factor is word / 100. The interpolated word is rounded to a whole
    // count before dividing, so 0.5 kPa still gives 1.50.
    std::array<uint16_t, 24> curve;
    for (size_t i = 0; i < 24; ++i)
        curve[i] = uint16_t(50 + 10 * i);
    SetCurve(p, curve);
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(200), 1.50);   // axis point 10, 0 kPa
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(225), 1.55);   // halfway 0..25 kPa
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(205), 1.51);   // 2.5 kPa: step Round(10 x 0.1)
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(0), 0.50);     // -100 kPa
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(-20), 0.40);   // -110 kPa extends the first segment
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(1000), 2.80);  // 400 kPa: last word
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(1200), 2.80);  // above 400 kPa holds
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(215), 1.53);   // 7.5 kPa: step Round(10 x 0.3)
    EXPECT_DOUBLE_EQ(p.ManPressCompensation(201), 1.50);   // 0.5 kPa: step Round(0.2) = 0
}

TEST(Conversion, InjectionTime)
{
    TVykComPort p;
    // With scale 100 and no compensation, 1000 counts give 40 ms. The reverse direction comes back
    // within one count.
    SetParam(p, row_InjectorScale, 100); // injector scale
    SetParam(p, row_LoadSource1, 1);     // fuel-map load source not the MAP sensor: no compensation
    EXPECT_NEAR(p.Calc_To_MS(1000, 0), 40.0, 1e-9);
    EXPECT_NEAR(p.Calc_From_MS(40.0, 0), 1000, 1);
    EXPECT_EQ(p.Calc_From_MS(0.0, 0), 0);
    EXPECT_EQ(p.Calc_From_MS(-3.0, 0), 0);

    std::array<uint16_t, 24> half;
    half.fill(50);
    for (size_t i = 0; i < 24; ++i)
        quillon::SetU16LE(p.MapImage, 16284 + 2 * i, half[i]);
    // Every word is 50, so raw 400 gets factor 0.5 and the injection time halves to 20 ms.
    SetParam(p, row_LoadSource1, 0); // MAP sensor: compensation 0.5 applies
    EXPECT_NEAR(p.Calc_To_MS(1000, 400), 20.0, 1e-9);
    EXPECT_NEAR(p.Calc_From_MS(20.0, 400), 1000, 1);

    // With a zero scale, both directions give 0.
    SetParam(p, row_InjectorScale, 0);
    EXPECT_EQ(p.Calc_From_MS(5.0, 400), 0);
    EXPECT_EQ(p.Calc_To_MS(1000, 400), 0.0);
}

TEST(Conversion, MapGridAxisValues)
{
    TVykComPort p;
    // Fractions are cut, and the second argument does not change the result.
    EXPECT_EQ(p.UnCalcRPM(6499.9, 0), 6499);
    EXPECT_EQ(p.UnCalcRPM(800.2, 99), 800);

    // The second argument picks the load-source parameter: 0 and 64 read LoadSource1, 1 reads
    // LoadSource2, and 2 gives 0. A pressure-style result for 50 kPa is (50 + 100) × 2 = 300, and
    // a tenths-style result is 500.
    SetParam(p, row_LoadSource1, 0);
    SetParam(p, row_LoadSource2, 10);
    EXPECT_EQ(p.UnCalcLoad(50.0, 0), 300);   // fuel map on a pressure source
    EXPECT_EQ(p.UnCalcLoad(50.0, 64), 300);
    EXPECT_EQ(p.UnCalcLoad(50.0, 1), 500);   // ignition map on throttle: tenths
    EXPECT_EQ(p.UnCalcLoad(50.0, 2), 0);
    SetParam(p, row_LoadSource1, 2);
    EXPECT_EQ(p.UnCalcLoad(50.0, 0), 300);
    SetParam(p, row_LoadSource1, 3);
    EXPECT_EQ(p.UnCalcLoad(50.0, 0), 500);
}
