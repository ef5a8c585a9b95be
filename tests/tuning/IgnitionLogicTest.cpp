// The ignition screen's decisions without a display: the cell conversions in both
// truncation orders, the load axis for each firmware and load type, the static
// timing's wrap and text, the folding of a global trim, the new-grid ranges and
// ends, and the heading editor's limits.
#include <gtest/gtest.h>

#include "IgnitionScreenLogic.h"
#include "IgnitionScreenTable.h"
#include "VykComPort.h"

using namespace quillon::tuning;

namespace {

const quillon::screens::TControlRow &Row(const quillon::screens::TControlTable &Table, const char *Name)
{
    for (const auto &r : Table)
        if (r.Name == QLatin1String(Name)) return r;
    throw std::runtime_error(Name);
}

} // namespace

TEST(IgnitionCells, EachTableConvertsBothWays)
{
    // Maps: the quotient is kept before the offset is added, so -1.1 truncates
    // from 18.6; crank locking adds its offset after the truncation and gives 19.
    EXPECT_EQ(IgnMapRaw(10), 63);
    EXPECT_DOUBLE_EQ(IgnMapShown(63), 10.0);
    EXPECT_EQ(IgnMapRaw(-1.1), 18);
    EXPECT_DOUBLE_EQ(IgnMapShown(18), -1.25);
    const auto lockDeg = Row(IgnitionScreenTable(), "LockDeg").Conversion;
    uint16_t raw = 0;
    lockDeg.ToRaw(raw, QStringLiteral("-1.1"));
    EXPECT_EQ(raw, 19);
    QString text;
    lockDeg.ToShown(19, text);
    EXPECT_EQ(text, "-01.00");

    // Map 2 under flex fuel counts from 0.
    EXPECT_DOUBLE_EQ(IgnMapConversion(true).Shown(40), 10.0);
    EXPECT_DOUBLE_EQ(IgnMapConversion(false).Shown(40), 4.25);
    EXPECT_EQ(IgnMapConversion(true).Raw(10), 40);

    // Anti-lag: rounded half to even, held at 2..190.
    EXPECT_EQ(AntiLagRaw(40), 190);
    EXPECT_DOUBLE_EQ(AntiLagShown(190), 31.5);
    EXPECT_EQ(AntiLagRaw(-70), 2);
    EXPECT_EQ(AntiLagRaw(0.25), 127) << "0.5 rounds to 0";
    EXPECT_EQ(AntiLagRaw(0.75), 129) << "1.5 rounds to 2";

    EXPECT_EQ(IgnCompRaw(-12.7), 87);
    EXPECT_DOUBLE_EQ(IgnCompShown(87), -13);
    EXPECT_EQ(EthanolAdvanceRaw(2.5), 60);
    EXPECT_DOUBLE_EQ(EthanolAdvanceShown(40), -2.5);

    // Static timing in tenths.
    const auto timing = Row(IgnitionScreenTable(), "StaticTiming").Conversion;
    timing.ToRaw(raw, QStringLiteral("12.34"));
    EXPECT_EQ(raw, 123);
    timing.ToShown(3600, text);
    EXPECT_EQ(text, "360.0");
}

TEST(IgnitionAxis, LoadAxisFollowsFirmwareAndLoadBytes)
{
    struct Case
    {
        uint16_t version;
        uint8_t ign, fuel;
        int32_t source;
        int unit;
        TIgnGridDisplay want;
    };
    const auto d = [](std::optional<uint16_t> Max, std::optional<QString> Format, std::optional<double> Step,
                      std::optional<int> Channel, bool Translation = false) {
        TIgnGridDisplay r;
        r.RowMax = Max;
        r.RowFormat = Format;
        r.RowStep = Step;
        r.LoadChannel = Channel;
        r.Translation = Translation;
        return r;
    };
    const Case cases[] = {
        // Firmware 15 on: the ignition load type.
        {15, 0, 9, 3, puKPa, d(1023, "##0.00 Kpa", 0.5, 39)},
        {15, 2, 0, 0, puPsi, d(2047, "##0.00 Psi", 0.072519, 39)},
        {15, 1, 0, 0, puBar, d(1023, "0.0000 Bar", 0.005, 39)},
        {15, 4, 0, 0, puKPa, d({}, "##0.00 %", 0.1, 40)},
        {20, 7, 0, 0, puKPa, d({}, {}, {}, {})},
        // Before: the fuel load source and the link's load source.
        {14, 9, 0, 0, puInHg, d(1023, "##0.00 inHg", 0.14765, 39)},
        {14, 0, 5, 5, puBar, d(2047, "0.0000 Bar", 0.005, 41)},
        {14, 0, 10, 10, puKPa, d(1023, "##0.00 %", 0.1, 40)},
        {14, 0, 2, 2, puKPa, d(1023, "##0", 1, {}, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << int(c.ign) << " " << int(c.fuel) << " " << c.source);
        EXPECT_EQ(ComputeIgnGridDisplay({c.version, c.ign, c.fuel, c.source, c.unit}), c.want);
    }

    // Headings: in bar raw 300 is 0.5 bar; firmware 15 with load type 4 reads percent.
    EXPECT_DOUBLE_EQ(LoadHeadingShown(IgnLoadAxis(16, 1, 0, 0.005, 1023), 300), 0.5);
    EXPECT_DOUBLE_EQ(LoadHeadingShown(IgnLoadAxis(15, 4, 0, 0.1, 1023), 500), 50.0);
    EXPECT_EQ(LoadHeadingRaw(IgnLoadAxis(15, 4, 0, 0.1, 1023), 50.0), 500);
    EXPECT_DOUBLE_EQ(SpeedHeadingShown(40000), 32000);
}

TEST(IgnitionStaticTiming, WrapsAndNamesTheSideOfTopDeadCentre)
{
    struct Case
    {
        double value;
        uint8_t sync, igniters, cylinders;
        double want;
        const char *label;
    };
    const Case cases[] = {
        // 720 degrees: four igniters on four cylinders.
        {400, 0, 4, 4, 400, "320.0 ATDC"},
        {360, 0, 4, 4, 360, "360.0 BTDC"},
        {0, 0, 4, 4, 720, "00.0 ATDC"},
        {-3, 0, 4, 4, 720, "00.0 ATDC"},
        {725, 0, 4, 4, 0.1, "00.1 BTDC"},
        // 360 degrees: the sync pulse, or half as many igniters as cylinders.
        {181, 1, 4, 4, 181, "179.0 ATDC"},
        {181, 0, 2, 4, 181, "179.0 ATDC"},
        {361, 0, 3, 6, 0.1, "00.1 BTDC"},
        // One igniter: at most 30 degrees, always before top dead centre.
        {45, 0, 1, 4, 30, "30.0 BTDC"},
        {20, 0, 1, 4, 20, "20.0 BTDC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const TStaticTiming t = StaticTimingChange(c.value, c.sync, c.igniters, c.cylinders);
        EXPECT_DOUBLE_EQ(t.Value, c.want);
        EXPECT_EQ(t.Label, c.label);
    }
}

TEST(IgnitionTrimFold, TheTrimMovesTheMapOrIsRefusedWhole)
{
    // Shown 10 and -5 degrees with 5 %: 10.5 (raw 65) and -5.25 (raw 2).
    const std::vector<uint16_t> cells = {63, 3, 23};
    TTrimFold f = FoldTrim(cells, 105, IgnMapConversion(false));
    EXPECT_TRUE(f.Refusal.isEmpty());
    EXPECT_EQ(f.Cells, (std::vector<uint16_t>{65, 2, 23}));
    // -10 %: 9 degrees (59), -4.5 (5).
    f = FoldTrim(cells, 90, IgnMapConversion(false));
    EXPECT_EQ(f.Cells, (std::vector<uint16_t>{59, 5, 23}));

    // A cell leaving the byte refuses the whole fold.
    f = FoldTrim({63, 0}, 110, IgnMapConversion(false));
    EXPECT_EQ(f.Refusal, "You have reached the lower timing limit");
    EXPECT_TRUE(f.Cells.empty());
    f = FoldTrim({63, 250}, 200, IgnMapConversion(false));
    EXPECT_EQ(f.Refusal, "You have reached the upper timing limit");
    EXPECT_TRUE(f.Cells.empty());
    // Flex fuel map 2 counts from 0: 250 x 1.03 leaves the byte.
    EXPECT_EQ(FoldTrim({250}, 103, IgnMapConversion(true)).Refusal, "You have reached the upper timing limit");
}

TEST(IgnitionNewGrid, RangesAndEnds)
{
    struct Range
    {
        uint16_t version;
        uint8_t ign;
        int32_t source;
        int unit;
        std::optional<std::pair<double, double>> want;
    };
    const Range ranges[] = {
        {15, 0, 0, puKPa, std::pair(-100.0, 400.0)},   {15, 1, 0, puPsi, std::pair(-14.5038, 58.0152)},
        {15, 2, 0, puKPa, std::pair(-100.0, 900.0)},   {15, 2, 0, puBar, std::pair(-1.0, 9.0)},
        {15, 2, 0, puInHg, std::pair(-29.53, 265.77)}, {15, 4, 0, puKPa, std::pair(0.0, 100.0)},
        {15, 6, 0, puKPa, std::nullopt},               {14, 9, 0, puBar, std::pair(-1.0, 4.0)},
        {14, 0, 10, puKPa, std::pair(0.0, 100.0)},     {14, 0, 3, puKPa, std::pair(0.0, 1024.0)},
        {14, 0, 11, puKPa, std::nullopt},
    };
    for (const Range &r : ranges) {
        SCOPED_TRACE(testing::Message() << r.version << " " << int(r.ign) << " " << r.source << " " << r.unit);
        EXPECT_EQ(CreateGridRowRange(r.version, r.ign, r.source, r.unit, 0.1), r.want);
    }

    // Load type 2 in kPa: a maximum of 900 ends at raw 2000, shown as 900.
    const TLoadAxis boost = IgnLoadAxis(16, 2, 0, 0.5, 2047);
    auto ends = NewGridEnds(boost, 900, 8000, 16000, 20, 16, true, true);
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->EndRow, 2000);
    EXPECT_DOUBLE_EQ(LoadHeadingShown(boost, ends->EndRow), 900);
    EXPECT_EQ(ends->EndCol, 8000) << "speed breakpoints count rpm, not the dialog's click step";
    // Throttle and raw loads end at the same value.
    ends = NewGridEnds(IgnLoadAxis(16, 4, 0, 0.1, 1023), 75, 8000, 16000, 20, 16, true, true);
    EXPECT_EQ(ends->EndRow, 750);
    ends = NewGridEnds(IgnLoadAxis(14, 0, 3, 1, 1023), 600, 8000, 16000, 20, 16, true, true);
    EXPECT_EQ(ends->EndRow, 600);
    // The column end is held at the column maximum.
    EXPECT_EQ(NewGridEnds(boost, 900, 2e6, 16000, 20, 16, true, false)->EndCol, 16000);
    EXPECT_EQ(NewGridEnds(boost, 900, 7200.9, 16000, 13, 16, true, false)->EndCol, 7200);

    // Breakpoints that would lie 0 apart: nothing is made. An axis not created
    // does not count.
    EXPECT_FALSE(NewGridEnds(boost, -100, 8000, 16000, 20, 16, true, true));
    EXPECT_FALSE(NewGridEnds(boost, 900, 18, 16000, 20, 16, true, true)) << "18 rpm over 19 gaps";
    EXPECT_TRUE(NewGridEnds(boost, 900, 19, 16000, 20, 16, true, true));
    EXPECT_TRUE(NewGridEnds(boost, 900, 18, 16000, 20, 16, false, true));
}

TEST(IgnitionHeadings, LimitsFollowTheAxisDirection)
{
    // Rows shown highest first (descending): row 2 of 100, 80, 60 lies between 60 and 100.
    const std::vector<double> rows = {100, 80, 60};
    EXPECT_EQ(HeadingLimits(rows, 2, true, -100, 411.5), (THeadingLimits{60, 100}));
    // The top row reaches the axis' maximum; the bottom row the axis' minimum.
    EXPECT_EQ(HeadingLimits(rows, 1, true, -100, 411.5), (THeadingLimits{80, 411.5}));
    EXPECT_EQ(HeadingLimits(rows, 3, true, -100, 411.5), (THeadingLimits{-100, 80}));
    // Ascending columns: the first from 0, the last to the column maximum.
    const std::vector<double> cols = {500, 1000, 1500};
    EXPECT_EQ(HeadingLimits(cols, 1, false, 0, 16000), (THeadingLimits{0, 1000}));
    EXPECT_EQ(HeadingLimits(cols, 3, false, 0, 16000), (THeadingLimits{1000, 16000}));
}

TEST(IgnitionLists, TrimItems)
{
    const quillon::screens::TControlTable table = IgnitionScreenTable();
    TVykComPort port;
    const auto unit = quillon::screens::TUnitInfo::Of(port, 161);
    const auto global = Row(table, "IgnTrim").Items(unit, port);
    ASSERT_EQ(global.Texts.size(), 201);
    EXPECT_EQ(global.Texts[0], "-100%");
    EXPECT_EQ(global.Texts[NoIgnTrimItem], "0%");
    const auto cylinder = Row(table, "Ign2Cyl8").Items(unit, port);
    ASSERT_EQ(cylinder.Texts.size(), 101);
    EXPECT_EQ(cylinder.Texts[0], "-12.5");
    EXPECT_EQ(cylinder.Texts[1], "-12.25");
    EXPECT_EQ(cylinder.Texts[NoIgnCylinderTrimItem], "0");
    EXPECT_EQ(cylinder.Values[100], "100");
}
