// The auxiliaries screen's decisions without widgets: value lists, what a digital
// input's mode shows, the pulse and anti-lag rules, the protection conversions, the
// pages per model and the creation box's checks.
#include <gtest/gtest.h>

#include "AuxInLogic.h"
#include "ValueRange.h"
#include "VykComPort.h"

using namespace quillon::config;
using quillon::bound::ERangeError;

// The tested points fix each list's scale. RPM item 255 reads 12750, so each item is 50 RPM. Fuel
// trim item 0 reads -102.40 % and item 128 reads 0.00 %, which fits 0.8 % per item with 128 as
// zero. Ignition trim item 129 reads 0.5 Deg, so each item is half a degree with 128 as zero.
TEST(AuxInLists, ListsHaveTheirLengthsAndUnits)
{
    EXPECT_EQ(AuxRpmValueList().size(), 256);
    EXPECT_EQ(AuxRpmValueList().at(255), "12750 RPM");
    EXPECT_EQ(AuxTpsValueList().size(), 101);
    EXPECT_EQ(AuxTpsValueList().at(100), "100%");
    EXPECT_EQ(AuxNosFuelList().at(0), "0.00 mS");
    EXPECT_EQ(AuxNosFuelList().at(1), "0.063 mS");
    EXPECT_EQ(AuxNosIgnList().at(4), "1.00 Degrees");
    EXPECT_EQ(AuxInchingList().at(0), "0 mS - Off");
    EXPECT_EQ(AuxInchingList().size(), 256);
    EXPECT_EQ(AuxResetWaitList().size(), 24);
    EXPECT_EQ(AuxResetWaitList().at(20), "5.240 seconds");
    EXPECT_EQ(AuxFuelTrimList().size(), 256);
    EXPECT_EQ(AuxFuelTrimList().at(0), "-102.40 %");
    EXPECT_EQ(AuxFuelTrimList().at(128), "0.00 %");
    EXPECT_EQ(AuxIgnTrimList().at(0), "-64.0 Deg");
    EXPECT_EQ(AuxIgnTrimList().at(129), "0.5 Deg");
    // AuxTargetAfrItems returns paired Texts and Values, so the first shown ratio and the last
    // stored byte are checked at opposite ends of the two lists.
    const auto target = AuxTargetAfrItems();
    EXPECT_EQ(target.Texts.front(), "11.5");
    EXPECT_EQ(target.Values.back(), "158");
    EXPECT_EQ(AuxAlarmCodeList().size(), 17);
    EXPECT_EQ(AuxAlarmCodeList().at(16), "Acivated on Eng Temp");
}

// Item 0 is "Off" in every unit. From item 1 the kPa list climbs by 2 kPa (item 1 is -98, item 50
// is 0). Units 1 to 3 show the same pressure in psi, bar and inHg, so bar item 255 reads 4.1,
// which is 410 kPa.
TEST(AuxInLists, LoadListFollowsThePressureUnit)
{
    struct Case
    {
        int Unit;
        int Item;
        const char *Text;
    };
    const Case cases[] = {{0, 1, "-98 Kpa"},     {0, 50, "0 Kpa"},      {1, 1, "-14.21 Psi"}, {1, 50, "0.00 Psi"},
                          {2, 1, "-0.9800 Bar"}, {2, 255, "4.1000 Bar"}, {3, 1, "-28.94 InHg"}};
    for (const Case &c : cases) {
        const QStringList l = AuxLoadValueList(c.Unit);
        ASSERT_EQ(l.size(), 256);
        EXPECT_EQ(l.at(0), "Off");
        EXPECT_EQ(l.at(c.Item), c.Text) << c.Unit << " " << c.Item;
    }
}

// Load sources 0 to 4 share one kPa range of 63 items, -100 to 24 in 2 kPa steps. Source 10 gives
// 0 to 80 %, 81 items, and source 7 offers only "Off". Sources 9 and 200 give an empty optional,
// so a caller must check the result before use.
TEST(AuxInLists, OperatingRangeByLoadSource)
{
    for (uint8_t source : {0, 1, 2, 3, 4}) {
        const auto l = AuxOperatingRange(source);
        ASSERT_TRUE(l) << int(source);
        EXPECT_EQ(l->size(), 63);
        EXPECT_EQ(l->front(), "-100 Kpa");
        EXPECT_EQ(l->back(), "24 Kpa");
    }
    const auto percent = AuxOperatingRange(10);
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->size(), 81);
    EXPECT_EQ(percent->back(), "80 %");
    EXPECT_EQ(AuxOperatingRange(7), QStringList{"Off"});
    EXPECT_FALSE(AuxOperatingRange(9));
    EXPECT_FALSE(AuxOperatingRange(200));
}

TEST(AuxInLists, O2SensorsByVersion)
{
    // The sensor list depends on the version argument: version 9 gives 4 entries, version 10 gives
    // 10.
    EXPECT_EQ(AuxO2SensorList(9).size(), 4);
    EXPECT_EQ(AuxO2SensorList(9).at(3), "Bosch 5 wire with adapter");
    EXPECT_EQ(AuxO2SensorList(10).size(), 10);
    EXPECT_EQ(AuxO2SensorList(10).at(9), "0 - 5 Volt on Analogue 5");
}

// Fields such as RevLimit are optionals. A mode with a page sets them true or false, while the
// modes in the loop leave them empty.
TEST(AuxInModes, EachModeShowsItsPageAndControls)
{
    EXPECT_EQ(AuxInputModeView(0).Page, 0);
    EXPECT_EQ(AuxInputModeView(0).RevLimit, false);
    EXPECT_EQ(AuxInputModeView(2).Inching, false);
    // The empty page leaves the controls as they are for these.
    for (int mode : {8, 9, 10, 11, 13, 200}) {
        const TAuxInModeView v = AuxInputModeView(mode);
        EXPECT_EQ(v.Page, 0) << mode;
        EXPECT_FALSE(v.RevLimit.has_value()) << mode;
        EXPECT_FALSE(v.RedNote) << mode;
    }
    // Mode 3 and mode 6 both use page 3. Only mode 6 turns on the red note, ignition cut, reset
    // wait and cut labels, and each mode gives the rev limit box its own caption.
    const TAuxInModeView two = AuxInputModeView(3);
    EXPECT_EQ(two.Page, 3);
    EXPECT_EQ(two.RevLimit, true);
    EXPECT_EQ(two.IgnitionCut, false);
    EXPECT_EQ(two.CutLabels, false);
    EXPECT_EQ(two.RevLimitCaption, "2 Step Rev Limit");
    EXPECT_EQ(AuxInputModeView(4).Page, 1);
    EXPECT_EQ(AuxInputModeView(4).IdleUp, true);
    EXPECT_EQ(AuxInputModeView(5).Page, 2);
    EXPECT_EQ(AuxInputModeView(5).NosIgn, true);
    const TAuxInModeView cut = AuxInputModeView(6);
    EXPECT_EQ(cut.Page, 3);
    EXPECT_TRUE(cut.RedNote);
    EXPECT_EQ(cut.IgnitionCut, true);
    EXPECT_EQ(cut.ResetWait, true);
    EXPECT_EQ(cut.CutLabels, true);
    EXPECT_EQ(cut.RevLimitCaption, "Gear cut above rev");
    const TAuxInModeView inch = AuxInputModeView(7);
    EXPECT_EQ(inch.Page, 4);
    EXPECT_EQ(inch.Inching, true);
    EXPECT_EQ(inch.RevLimit, false);
    EXPECT_EQ(AuxInputModeView(12).Page, 5);
    EXPECT_TRUE(AuxInputModeView(12).PulseInputs);

    // With true the list also offers the stored values 7 and 12; with false both are left out. In
    // both lists the values are stored bytes, not row numbers, since 9 and 11 are skipped.
    EXPECT_EQ(AuxInputModeItems(true).Values, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "10", "12"}));
    EXPECT_EQ(AuxInputModeItems(false).Values, (QStringList{"0", "1", "2", "3", "4", "5", "6", "8", "10"}));
}

TEST(AuxInModes, PulseAndAntiLagRules)
{
    // AuxPulseView returns an empty optional for a negative argument, and AuxAntiLagView returns
    // one for mode 3.
    EXPECT_EQ(AuxPulseView(0)->DividerCaption, "Divider");
    EXPECT_FALSE(AuxPulseView(1)->Distance);
    EXPECT_EQ(AuxPulseView(2)->DividerCaption, "Pulses per revolution");
    EXPECT_TRUE(AuxPulseView(2)->Distance);
    EXPECT_FALSE(AuxPulseView(-1));

    const TAntiLagView off = *AuxAntiLagView(0, 100, 16);
    EXPECT_FALSE(off.Rpm || off.Tps || off.Pressure || off.Counts || off.FuelTrim || off.IgnTrim);
    EXPECT_TRUE(off.Note);
    // In mode 1 the second argument decides: at 70 the ignition trim shows and the note hides, at
    // 80 it is the reverse. In mode 2 the third argument changes the TPS caption between 6 and 7,
    // and at 7 it also shows the pressure row.
    const TAntiLagView rally70 = *AuxAntiLagView(1, 70, 16);
    EXPECT_TRUE(rally70.IgnTrim);
    EXPECT_FALSE(rally70.Note);
    EXPECT_FALSE(rally70.Pressure);
    EXPECT_EQ(rally70.TpsCaption, "Turn on below TPS");
    const TAntiLagView rally80 = *AuxAntiLagView(1, 80, 16);
    EXPECT_FALSE(rally80.IgnTrim);
    EXPECT_TRUE(rally80.Note);
    EXPECT_EQ(AuxAntiLagView(2, 100, 6)->TpsCaption, "Turn on above TPS");
    EXPECT_EQ(AuxAntiLagView(2, 100, 7)->TpsCaption, "Activate Missfire Sequence");
    EXPECT_TRUE(AuxAntiLagView(2, 100, 7)->Pressure);
    EXPECT_FALSE(AuxAntiLagView(3, 100, 7));
}

TEST(AuxInProtection, ConversionsStoreAndRefuse)
{
    // Typed delay text is matched to a step, so "0.3" gives raw 1, whose text is 0.263. Text that
    // does not parse yields an empty optional, while a parsed value below zero throws ERangeError.
    EXPECT_EQ(ProtectDelayRaw("0.3"), 1);
    EXPECT_EQ(ProtectDelayText(1), "0.263");
    // A typed delay past the longest step keeps the longest, never "no delay".
    EXPECT_EQ(ProtectDelayRaw("5.39"), 20);
    EXPECT_EQ(ProtectDelayRaw("6"), 20);
    EXPECT_EQ(ProtectDelayRaw("abc"), std::nullopt);
    EXPECT_THROW(ProtectDelayRaw("-1"), ERangeError);

    // TPS is kept in tenths and truncated, so 45.67 becomes 456 and shows as 45.6. 100.5 lies
    // above the top and throws.
    EXPECT_EQ(ProtectTpsRaw("45.67"), 456);
    EXPECT_EQ(ProtectTpsText(456), "45.6");
    EXPECT_THROW(ProtectTpsRaw("100.5"), ERangeError);

    // The fire count is stored one less than shown: shown 1 to 255 map to raw 0 to 254, and 0 or
    // 256 throw.
    EXPECT_EQ(FireCountText(0), "1");
    EXPECT_EQ(FireCountRaw("1"), 0);
    EXPECT_EQ(FireCountRaw("255"), 254);
    EXPECT_THROW(FireCountRaw("0"), ERangeError);
    EXPECT_THROW(FireCountRaw("256"), ERangeError);

    TVykComPort port;
    // In kPa the raw load counts half-kPa steps from -100: -100 gives 0, 400 gives 1000, and raw
    // 300 shows 50.0. 401 would pass raw 1000 and throws. After switching to psi, 0 psi still maps
    // to raw 200.
    EXPECT_EQ(ProtectLoadRaw(port, "-100"), 0);
    EXPECT_EQ(ProtectLoadRaw(port, "400"), 1000);
    EXPECT_EQ(ProtectLoadText(port, 300), "50.0");
    EXPECT_THROW(ProtectLoadRaw(port, "401"), ERangeError);
    port.SetPressConversion(1);
    // -100 psi is far below -100 kPa: refused, never a wrapped word.
    EXPECT_THROW(ProtectLoadRaw(port, "-100"), ERangeError);
    EXPECT_EQ(ProtectLoadRaw(port, "0"), 200);

    // Temperature and AFR conversions take the port for its unit settings. 80 in the default unit
    // stores 100, and 300 or -30 are refused with ERangeError. With AFR conversion 1, raw 150
    // reads 15.0 in both directions.
    EXPECT_EQ(ProtectTempRaw(port, "80"), 100);
    EXPECT_THROW(ProtectTempRaw(port, "300"), ERangeError);
    EXPECT_THROW(ProtectTempRaw(port, "-30"), ERangeError);
    EXPECT_EQ(ProtectTempText(port, 100), "80.0");
    port.SetAFRConversion(1);
    EXPECT_EQ(ProtectAfrText(port, 150), "15.0");
    EXPECT_EQ(ProtectAfrRaw(port, "15.0"), 150);
    EXPECT_THROW(ProtectAfrRaw(port, "25.6"), ERangeError);
    EXPECT_THROW(ProtectAfrRaw(port, "-5"), ERangeError);
}

TEST(AuxInPages, TabsPerModelAndLoadSource)
{
    using quillon::screens::TViewState;
    const auto visible = [](const TViewState &S, const char *Name) { return S.at(QLatin1String(Name)).Visible; };
    // The first argument of AuxResetView is the model. On model 100 the other two arguments can
    // each hide AnlIn9: the third at 2, or the second at 3, while (1, 4) keeps it. Model 100 shows
    // analogue inputs 5 to 10 and 13 and uses the second lambda page. Model 80 hides inputs 5, 9
    // and 13 and uses the first lambda page.
    const TViewState m100 = AuxResetView(100, 0, 0);
    for (int n : {5, 6, 7, 8, 9, 10, 13}) EXPECT_EQ(visible(m100, qPrintable(QStringLiteral("AnlIn%1").arg(n))), true) << n;
    EXPECT_EQ(visible(m100, "LambdaPage2"), true);
    EXPECT_EQ(visible(m100, "LambdaPage1"), false);
    EXPECT_EQ(visible(m100, "DigCircuit7"), false);
    EXPECT_EQ(visible(AuxResetView(100, 0, 2), "AnlIn9"), false);
    EXPECT_EQ(visible(AuxResetView(100, 3, 0), "AnlIn9"), false);
    EXPECT_EQ(visible(AuxResetView(100, 1, 4), "AnlIn9"), true);
    const TViewState m80 = AuxResetView(80, 0, 0);
    for (int n : {5, 9, 13}) EXPECT_EQ(visible(m80, qPrintable(QStringLiteral("AnlIn%1").arg(n))), false) << n;
    EXPECT_EQ(visible(m80, "LambdaPage1"), true);
    EXPECT_EQ(visible(m80, "LambdaPage2"), false);
    EXPECT_EQ(visible(m80, "DigCircuit6"), true);

    const auto enabled = [](const TViewState &S, const char *Name) { return S.at(QLatin1String(Name)).Enabled; };
    // AuxModelView takes two model numbers. At 70, analogue row 5 and some combos and edits are
    // disabled but ITrim stays enabled. At 180 the combo and edit closed at 70 are open again.
    const TViewState u70 = AuxModelView(70, 70);
    EXPECT_EQ(enabled(u70, "AnlIn5"), false);
    EXPECT_EQ(enabled(u70, "VykCombo14"), false);
    EXPECT_EQ(enabled(u70, "VYKEdit24"), false);
    EXPECT_EQ(enabled(u70, "ITrim"), true);
    // Model 81 is set up as 80, and the link's model above 99 opens every row.
    for (uint16_t unit : {80, 81}) {
        const TViewState s = AuxModelView(unit, unit);
        EXPECT_EQ(enabled(s, "AnlIn5"), true) << unit;
        EXPECT_EQ(enabled(s, "VykCombo15"), false) << unit;
        EXPECT_EQ(enabled(s, "VykCombo37"), true) << unit;
        EXPECT_EQ(enabled(s, "ITrim"), false) << unit;
    }
    const TViewState m180 = AuxModelView(180, 180);
    EXPECT_EQ(enabled(m180, "VykCombo24"), true);
    EXPECT_EQ(enabled(m180, "VYKEdit24"), true);
}

TEST(AuxInInputs, CountsMillivoltsAndTheCreationBox)
{
    // Resolution is 4096 counts on model 100 and 1024 on 81. The factor is counts per millivolt,
    // so 921 counts at 0.2048 read 921 / 0.2048 = 4497.07 mV, and a zero factor yields 0 rather
    // than a division.
    EXPECT_EQ(AuxResolution(100), 4096);
    EXPECT_EQ(AuxResolution(81), 1024);
    EXPECT_NEAR(AuxCountToMilliVolts(921, 0.2048f), 4497.07, 0.01);
    EXPECT_NEAR(AuxCountToMilliVolts(3686, 0.8192f), 4499.5, 0.02);
    EXPECT_EQ(AuxCountToMilliVolts(100, 0.0f), 0.0);
    // The nearest count: 3686.4 and 921.6 counts.
    EXPECT_EQ(AuxMilliVoltsToCount(4500, 0.8192f), 3686);
    EXPECT_EQ(AuxMilliVoltsToCount(4500, 0.2048f), 922);
    // 1300 mV times 0.8192 is 1064.96, rounded to the nearest count, 1065.
    EXPECT_EQ(AuxMilliVoltsToCount(1300, 0.8192f), 1065);

    struct Case
    {
        TCreateTableInput In;
        bool Ok;
    };
    // The fields are MinMilliVolts, MaxMilliVolts, two table values and Points. The cases accept 3
    // to 20 points and millivolt ends from 0 to 5000, with the minimum strictly below the maximum.
    // They also show that a falling value range, 100 to 0, is accepted.
    const Case cases[] = {
        {{500, 4500, 0, 100, 11}, true},  {{500, 4500, 0, 100, 3}, true},   {{500, 4500, 0, 100, 20}, true},
        {{500, 4500, 0, 100, 2}, false},  {{500, 4500, 0, 100, 21}, false}, {{4500, 500, 0, 100, 11}, false},
        {{500, 500, 0, 100, 11}, false},  {{-1, 4500, 0, 100, 11}, false},  {{500, 5001, 0, 100, 11}, false},
        {{0, 5000, 100, 0, 11}, true},
    };
    // CheckCreateTable returns its error message; an empty message means the input passes.
    for (const Case &c : cases)
        EXPECT_EQ(CheckCreateTable(c.In).isEmpty(), c.Ok)
            << c.In.MinMilliVolts << ".." << c.In.MaxMilliVolts << " points " << c.In.Points;
}

// Every raw value is turned into text and parsed back in each of the four pressure units.
// Mismatches are counted and only the first is reported, so a broken conversion fails once per
// unit with one example.
TEST(AuxInConversions, ProtectionSettingsShownAndEnteredAgainKeepTheirRaw)
{
    TVykComPort port;
    for (int press = 0; press < 4; ++press) {
        port.SetPressConversion(press);
        int changed = 0, first = -1;
        for (int raw = 0; raw <= 1000; ++raw) {
            const std::optional<uint16_t> back = ProtectLoadRaw(port, ProtectLoadText(port, uint16_t(raw)));
            if (back != raw && changed++ == 0) first = raw;
        }
        EXPECT_EQ(changed, 0) << "load in unit " << press << ": raw " << first << " shows "
                              << ProtectLoadText(port, uint16_t(std::max(first, 0))).toStdString();
    }
    // TPS raws 0 to 1000 and every delay step up to ProtectDelayMaxRaw must also come back
    // unchanged.
    for (int raw = 0; raw <= 1000; ++raw) EXPECT_EQ(ProtectTpsRaw(ProtectTpsText(uint16_t(raw))), raw);
    for (int raw = 0; raw <= ProtectDelayMaxRaw; ++raw) EXPECT_EQ(ProtectDelayRaw(ProtectDelayText(uint16_t(raw))), raw);
}
