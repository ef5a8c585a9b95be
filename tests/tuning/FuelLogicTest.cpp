// The fuel screen's decisions without a window: the axes and cell units by
// firmware, load type and settings; the heading and cell conversions; the lists; the
// fixed headings; the staged-injection ratio.
#include <gtest/gtest.h>

#include <optional>

#include "FuelScreenLogic.h"
#include "VykComPort.h"

using namespace quillon::tuning;

namespace {

// Builds a display input for firmware Version and fuel load type LoadType. The pressure unit
// defaults to kPa and the model to 80; every other field keeps TGridDisplayInput's own default.
TGridDisplayInput In(uint16_t Version, uint8_t LoadType, int Press = puKPa, uint16_t Model = 80)
{
    TGridDisplayInput in;
    in.Version = Version;
    in.Model = Model;
    in.LoadType = LoadType;
    in.PressUnit = Press;
    return in;
}

} // namespace

TEST(FuelGridDisplay, TheLoadAxisByFirmwareAndLoadType)
{
    // An empty optional stands for a setting the computation leaves alone, so the "keeps all" rows
    // expect nullopt in every optional field.
    struct Case
    {
        const char *what;
        TGridDisplayInput in;
        std::optional<uint16_t> rowMax;
        bool targetToo;
        std::optional<QString> format;
        std::optional<double> step;
        std::optional<int> channel;
        bool translation;
    };
    // From firmware 15, types 0–2 use channel 112 with a row maximum of 1023 or 2047 that also
    // bounds the target map, formatted in the chosen pressure unit. Types 3 and 5 are percentages
    // on channel 40. Before 15 the same byte picks other branches: channels 39 or 41, or a
    // translation with "##0" and step 1.
    const Case cases[] = {
        // Firmware 15 and later: by the fuel load type.
        {"15, type 0", In(15, 0), 1023, true, "##0.00 Kpa", 0.5, 112, false},
        {"15, type 1 psi", In(15, 1, puPsi), 1023, true, "##0.00 Psi", 0.072519, 112, false},
        {"15, type 2 bar", In(15, 2, puBar), 2047, true, "0.0000 Bar", 0.005, 112, false},
        {"22, type 2 inHg", In(22, 2, puInHg), 2047, true, "##0.00 inHg", 0.14765, 112, false},
        {"15, type 3", In(15, 3), std::nullopt, false, "##0.00 %", 0.1, 40, false},
        {"15, type 5", In(15, 5), std::nullopt, false, "##0.00 %", 0.1, 40, false},
        {"15, type 6 keeps all", In(15, 6), std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, false},
        // Before firmware 15: by the same byte, other branches.
        {"14, type 0", In(14, 0), 1023, false, "##0.00 Kpa", 0.5, 39, false},
        {"14, type 5", In(14, 5), 2047, false, "##0.00 Kpa", 0.5, 41, false},
        {"14, type 10", In(14, 10), std::nullopt, false, "##0.00 %", 0.1, 40, false},
        {"14, type 2: translation", In(14, 2), std::nullopt, false, "##0", 1.0, std::nullopt, true},
        {"14, type 4: translation", In(14, 4), std::nullopt, false, "##0", 1.0, std::nullopt, true},
        {"14, type 7 keeps all", In(14, 7), std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TGridDisplay d = ComputeGridDisplay(c.in);
        EXPECT_EQ(d.RowMax, c.rowMax);
        EXPECT_EQ(d.RowMaxForTarget, c.targetToo);
        EXPECT_EQ(d.RowFormat, c.format);
        EXPECT_EQ(d.RowStep, c.step);
        EXPECT_EQ(d.LoadChannel, c.channel);
        EXPECT_EQ(d.Translation, c.translation);
    }
}

// Each case sets map 1 and map 2 units and the flex byte on firmware 15, type 0. It checks which
// maps show milliseconds, their formats, and whether the injector scale and VE settings are
// enabled.
TEST(FuelGridDisplay, CellUnitsScalesAndVESettings)
{
    struct Case
    {
        int32_t units, units2;
        uint8_t flex;
        bool ms1;
        const char *fmt1;
        bool ms2;
        const char *fmt2;
        bool scaleEnabled, ve;
    };
    const Case cases[] = {
        {0, 0, 0, false, "##0", false, "##0", true, false},
        {1, 0, 0, true, "#0.00", false, "##0", true, false},
        {2, 1, 0, true, "##0.00", true, "#0.00", false, true},
        // The flex-fuel switch shows map 2 converted, whatever its method.
        {0, 0, 1, false, "##0", true, "#0.00", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units * 100 + c.units2 * 10 + c.flex);
        TGridDisplayInput in = In(15, 0);
        in.MAPUnits = c.units;
        in.MAPUnits2 = c.units2;
        in.FlexByte = c.flex;
        const TGridDisplay d = ComputeGridDisplay(in);
        EXPECT_EQ(d.Map1Milliseconds, c.ms1);
        EXPECT_EQ(d.Map1CellFormat, QLatin1String(c.fmt1));
        EXPECT_EQ(d.Map2Milliseconds, c.ms2);
        EXPECT_EQ(d.Map2CellFormat, QLatin1String(c.fmt2));
        EXPECT_EQ(d.InjectScaleEnabled, c.scaleEnabled);
        EXPECT_EQ(d.VESettingsEnabled, c.ve);
    }
    // Injector scales in tenths from firmware 7 or above model 99.
    const struct { uint16_t version, model; bool tenths; int max; double inc; } scales[] = {
        {6, 80, false, 80, 1}, {7, 80, true, 25, 0.1}, {6, 99, false, 80, 1}, {6, 100, true, 25, 0.1}};
    for (const auto &s : scales) {
        const TGridDisplay d = ComputeGridDisplay(In(s.version, 0, puKPa, s.model));
        EXPECT_EQ(d.ScaleInTenths, s.tenths) << s.version << "/" << s.model;
        EXPECT_EQ(d.ScaleMax, s.max);
        EXPECT_EQ(d.ScaleIncrement, s.inc);
        // The free function must agree with the computed display for every row.
        EXPECT_EQ(ScaleInTenths(s.version, s.model), s.tenths);
    }
}

TEST(FuelHeadings, LoadAndSpeedConversions)
{
    // The row maximum defaults to 1023; only the firmware-14 source-5 case passes 2047.
    const auto axis = [](uint16_t Version, uint8_t Type, int32_t Source, double Step, uint16_t Max = 1023) {
        return TLoadAxis{Version, Type, Source, Step, Max};
    };
    struct Shown { TLoadAxis a; uint16_t raw; double shown; };
    // On firmware 15, types 0 and 1 show raw × step − 100. For example, 200 × 0.5 − 100 = 0 and
    // 1023 × 0.5 − 100 = 411.5. Raw 2000 is first cut to 1023 and so also shows 411.5. Type 4
    // shows raw × step: 550 × 0.1 = 55.
    const Shown shown[] = {
        {axis(15, 1, 0, 0.5), 200, 0.0},
        {axis(15, 0, 0, 0.5), 0, -100.0},
        {axis(15, 0, 0, 0.5), 1023, 411.5},
        {axis(15, 0, 0, 0.5), 2000, 411.5},        // limited to the row maximum first
        {axis(15, 4, 0, 0.1), 550, 55.0},
        {axis(15, 7, 0, 0.1), 550, 550.0},         // no branch: the raw value
        {axis(14, 9, 5, 0.5, 2047), 200, 0.0},     // before 15 the link's load source decides
        {axis(14, 0, 10, 0.1), 300, 30.0},
        {axis(14, 0, 3, 1), 87, 87.0},
    };
    for (const Shown &c : shown)
        EXPECT_DOUBLE_EQ(LoadHeadingShown(c.a, c.raw), c.shown) << c.a.Version << "/" << int(c.a.LoadType) << "/" << c.raw;

    struct Typed { TLoadAxis a; double typed; uint16_t raw; };
    // This is the reverse of the table above, truncated and clamped. (100 + 100) / 0.5 = 400. (600
    // + 100) / 0.5 = 1400 is held at 1023, and a negative result becomes 0. 55.05 / 0.1 = 550.5
    // truncates to 550. Before 15, source 0 gives (1 + 100) / 0.5 = 202, and source 10 gives 12.39
    // / 0.1 = 123.9, which truncates to 123.
    const Typed typed[] = {
        {axis(15, 1, 0, 0.5), 100, 400},
        {axis(15, 1, 0, 0.5), 600, 1023},          // above the row maximum
        {axis(15, 1, 0, 0.5), -150, 0},            // below the offset: 0, not a wrapped word
        {axis(15, 4, 0, 0.1), 55.05, 550},
        {axis(15, 6, 0, 0.1), 12.3, 123},          // any other type counts in steps
        {axis(14, 0, 3, 0.5), 123.7, 123},         // an analogue load source: stored unchanged
        {axis(14, 0, 0, 0.5), 1, 202},
        {axis(14, 0, 10, 0.1), 12.39, 123},
    };
    for (const Typed &c : typed)
        EXPECT_EQ(LoadHeadingRaw(c.a, c.typed), c.raw) << c.a.Version << "/" << int(c.a.LoadType) << "/" << c.typed;

    // Speed headings are clamped to 0 … 32000. Typed speeds have their fraction dropped, so 6500.9
    // is stored as 6500.
    EXPECT_EQ(SpeedHeadingShown(6500), 6500);
    EXPECT_EQ(SpeedHeadingShown(40000), 32000);
    EXPECT_EQ(SpeedHeadingRaw(6500.9), 6500);
    EXPECT_EQ(SpeedHeadingRaw(40000), 32000);
    EXPECT_EQ(SpeedHeadingRaw(-5), 0);
}

TEST(FuelCells, FlexFuelAndInjectorScaleUnits)
{
    // Flex cells show raw / 2; typed values are doubled and clamped at 0.
    EXPECT_DOUBLE_EQ(FlexCellShown(150), 75.0);
    EXPECT_EQ(FlexCellRaw(80), 160);
    EXPECT_EQ(FlexCellRaw(-1), 0);
    // Raw 105: 10.5 in tenths (firmware 7), 105.0 in whole units (firmware 6, model below 100).
    EXPECT_EQ(InjectorScaleText(true, 105), "10.5");
    EXPECT_EQ(InjectorScaleText(false, 105), "105.0");
    EXPECT_EQ(InjectorScaleRaw(true, 10.5), 105);
    EXPECT_EQ(InjectorScaleRaw(false, 105.9), 105);
    // 30 in tenths is 300, which is held at 255 because the scale is stored in one byte.
    EXPECT_EQ(InjectorScaleRaw(true, 30), 255) << "one byte";
}

TEST(FuelLists, TrimsAndBoost)
{
    TVykComPort port;
    const quillon::screens::TUnitInfo unit = quillon::screens::TUnitInfo::Of(port, 161);
    // The 201 trim texts run from −100% to 100% in 1% steps with no Values list, so the item index
    // itself is what is stored.
    const quillon::screens::TItems trims = FuelTrimItems()(unit, port);
    ASSERT_EQ(trims.Texts.size(), 201);
    EXPECT_EQ(trims.Texts[0], "-100%");
    EXPECT_EQ(trims.Texts[NoFuelTrimItem], "0%");
    EXPECT_EQ(trims.Texts[200], "100%");
    EXPECT_TRUE(trims.Values.isEmpty());
    const quillon::screens::TItems cyl = CylinderTrimItems()(unit, port);
    // The 61 cylinder trims run from −30 to 30, and each stored value is the text plus 100: −30 is
    // stored as 70 and 30 as 130.
    ASSERT_EQ(cyl.Texts.size(), 61);
    EXPECT_EQ(cyl.Texts[0], "-30");
    EXPECT_EQ(cyl.Texts[NoCylinderTrimItem], "0");
    EXPECT_EQ(cyl.Values[0], "70");
    EXPECT_EQ(cyl.Values[60], "130");

    // Raw 50 .. 127: (2p - 100) kPa in the user's unit.
    struct Case { int unit; const char *first, *last; };
    // Raw 50 gives 2 × 50 − 100 = 0 kPa and raw 127 gives 154 kPa. The other units are 154 kPa
    // converted: 22.34 psi, 1.5400 bar and 45.48 inHg.
    const Case boost[] = {{puKPa, "0.0 KPA", "154.0 KPA"},
                          {puPsi, "0.00 PSI", "22.34 PSI"},
                          {puBar, "0.0000 BAR", "1.5400 BAR"},
                          {puInHg, "0.00 inHg", "45.48 inHg"}};
    for (const Case &c : boost) {
        const quillon::screens::TItems b = BoostItems(c.unit);
        // 127 − 50 + 1 = 78 items, with Values holding the raw numbers.
        ASSERT_EQ(b.Texts.size(), 78);
        EXPECT_EQ(b.Texts.first(), QLatin1String(c.first));
        EXPECT_EQ(b.Texts.last(), QLatin1String(c.last));
        EXPECT_EQ(b.Values.first(), "50");
        EXPECT_EQ(b.Values.last(), "127");
    }
}

TEST(FuelFixedHeadings, TemperaturesPressuresAndVolts)
{
    EXPECT_EQ(AirTempHeadings(tuCelsius).first(), "-20 Deg C");
    EXPECT_EQ(AirTempHeadings(tuCelsius).last(), "150 Deg C");
    EXPECT_EQ(AirTempHeadings(tuFahrenheit).first(), "-4 F");
    // Air headings step by 10 °C from −20 °C, so index 3 is 10 °C = 50 F. The 18 breakpoints match
    // −20 … 150 °C.
    EXPECT_EQ(AirTempHeadings(tuFahrenheit)[3], "50 F");
    EXPECT_EQ(AirTempHeadings(tuKelvin).first(), "253 K");
    EXPECT_EQ(FuelTempHeadings(tuCelsius).first(), "-40 Deg C");
    EXPECT_EQ(FuelTempHeadings(tuKelvin).first(), "233 K");
    EXPECT_EQ(TemperatureBreakpoints().size(), 18u);
    // Eight post-start headings step by 20 °C; in Kelvin the last one, 120 °C, reads 393 K.
    EXPECT_EQ(PostStartHeadings(tuCelsius),
              (QStringList{"-20 deg C", "0 deg C", "20 deg C", "40 deg C", "60 deg C", "80 deg C", "100 deg C",
                           "120 deg C"}));
    EXPECT_EQ(PostStartHeadings(tuKelvin).last(), "393 K");
    EXPECT_EQ(PostStartBreakpoints().back(), 140);
    EXPECT_EQ(EthanolCompHeadings().first(), "0 %");
    EXPECT_EQ(EthanolCompHeadings().last(), "100 %");

    // The override curve: the wide list for the boost load types.
    struct Case { uint16_t version; uint8_t type; bool wide; };
    // Before firmware 15, types 5 and 9 take the wide list; from 15, types 2 and 3 do, and type 5
    // does not.
    const Case wide[] = {{14, 5, true}, {14, 9, true}, {14, 2, false}, {15, 2, true}, {15, 3, true}, {15, 5, false}};
    for (const Case &c : wide) EXPECT_EQ(OverrideWide(c.version, c.type), c.wide) << c.version << "/" << int(c.type);
    const QStringList kpa = OverrideHeadings(15, 2, puKPa);
    // The wide list starts at −100 kPa and rises by 10 to 0 at index 10, then 50 at index 11,
    // reaching 900 at index 23. The narrow list tops out at 400 with 25 at index 11.
    ASSERT_EQ(kpa.size(), 24);
    EXPECT_EQ(kpa[0], "-100.0 Kpa");
    EXPECT_EQ(kpa[10], "0.0 Kpa");
    EXPECT_EQ(kpa[11], "50.0 Kpa");
    EXPECT_EQ(kpa[23], "900.0 Kpa");
    EXPECT_EQ(OverrideHeadings(15, 1, puKPa)[23], "400.0 Kpa");
    EXPECT_EQ(OverrideHeadings(15, 1, puKPa)[11], "25.0 Kpa");
    // −100 kPa converted shows −14.50 psi, −1.0 bar and −29.530 inHg.
    EXPECT_EQ(OverrideHeadings(15, 1, puPsi)[0], "-14.50 Psi");
    EXPECT_EQ(OverrideHeadings(15, 1, puBar)[0], "-1.0 Bar");
    EXPECT_EQ(OverrideHeadings(15, 1, puInHg)[0], "-29.530 inHg");

    // Firmware 14 spans 700 … 1050 hPa and 15 spans 400 … 1100. The headings set at creation use a
    // lower-case "hpa".
    EXPECT_EQ(BaroHeadings(14).first(), "700 Hpa");
    EXPECT_EQ(BaroHeadings(14).last(), "1050 Hpa");
    EXPECT_EQ(BaroHeadings(15).first(), "400 Hpa");
    EXPECT_EQ(BaroHeadings(15).last(), "1100 Hpa");
    EXPECT_EQ(BaroHeadingsAtCreation().first(), "700 hpa");
    EXPECT_EQ(BatVoltHeadings(), (QStringList{"7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"}));
    EXPECT_EQ(CamTempSpeeds().back(), 12000);
    EXPECT_EQ(CamTempRows().front(), 160);
    EXPECT_EQ(CamTempRows().back(), 0);

    // A first argument of 9, or a true second argument, lifts the limit to 255; 8 with false gives
    // 100.
    EXPECT_EQ(PostStartUpperLimit(9, false), 255);
    EXPECT_EQ(PostStartUpperLimit(8, false), 100);
    EXPECT_EQ(PostStartUpperLimit(8, true), 255);
}

TEST(FuelStagedInjection, TheRatioCalculator)
{
    // The ratio is stage 1 over primary × 100, truncated: 880/440 gives 200, 550/440 gives 125,
    // and 1/3 gives 33.
    struct Case { const char *primary, *stage1; std::optional<uint16_t> ratio; };
    // A zero, negative, empty or non-numeric entry yields no ratio. A ratio of 100,000,000 is held
    // at 65535.
    const Case cases[] = {
        {"440", "880", 200},
        {"440", "550", 125},
        {"3", "1", 33},          // truncated
        {"0", "550", std::nullopt},
        {"-440", "550", std::nullopt},
        {"", "550", std::nullopt},
        {"440", "abc", std::nullopt},
        {"440", "-1", std::nullopt},
        {"0.001", "1000", 65535}, // held at the word's top
    };
    for (const Case &c : cases)
        EXPECT_EQ(StagedRatio(QLatin1String(c.primary), QLatin1String(c.stage1)), c.ratio) << c.primary << " " << c.stage1;
}
