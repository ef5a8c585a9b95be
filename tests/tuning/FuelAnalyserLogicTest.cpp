// The tune analyser's and the 3-D chart's decisions without a screen: the settle
// test, sampling by option, the one-cell correction and "Apply changes" (held within
// the map's limits), the change read-out, the target file's name rule, and the
// chart's palettes and value axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FuelAnalyser.h"
#include "FuelChartLogic.h"

using namespace quillon::tuning;

TEST(FuelAnalyserSettle, TheSixthSettledDatagramIsSampledAndTwentyOneRpmRestarts)
{
    TAnalyserCells c;
    // The first datagram leaves the window (reference 0): restart, not sampled.
    EXPECT_FALSE(c.Settle(3000, false));
    EXPECT_EQ(c.SettleReference, 3000);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(c.Settle(3000 + (i % 2) * 20, false)) << i; // 20 rpm is inside
    EXPECT_TRUE(c.Settle(2980, false));
    EXPECT_TRUE(c.Settle(3020, false));
    // 21 rpm above the reference restarts the count and moves the reference.
    EXPECT_FALSE(c.Settle(3021, false));
    EXPECT_EQ(c.SettleReference, 3021);
    EXPECT_EQ(c.SettleCounter, 0);
    // Fast Read samples every datagram, the first one too.
    TAnalyserCells fast;
    EXPECT_TRUE(fast.Settle(5000, true));
    // A log row moves only the reference.
    fast.SettleLogRow(5015);
    EXPECT_EQ(fast.SettleReference, 5000);
    fast.SettleLogRow(5021);
    EXPECT_EQ(fast.SettleReference, 5021);
}

TEST(FuelAnalyserCells, SamplesByOptionAndAveragesPerCell)
{
    TAnalyserCells c;
    EXPECT_EQ(c.Add(3, 4, 14.5), 14.5);
    EXPECT_EQ(c.Add(3, 4, 13.5), 14.0);
    EXPECT_EQ(c.Count(3, 4), 2);
    EXPECT_EQ(c.Sum(3, 4), 28.0);
    EXPECT_FALSE(c.Add(0, 4, 14)) << "a heading cell is not counted";
    EXPECT_FALSE(c.Add(49, 1, 14));
    // Excluding a cell starts its average again (a kept sum would skew the next one).
    c.ClearCell(3, 4);
    EXPECT_EQ(c.Add(3, 4, 12.0), 12.0);
    c.Clear();
    EXPECT_EQ(c.Count(3, 4), 0);
}

TEST(FuelAnalyserCells, OnlyMixtureReadingsAreSampled)
{
    // 25.5 is the leanest reading the cells hold.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *what;
        int option;
        double afr1, afr2;
        std::optional<double> sample;
    };
    const Case cases[] = {
        {"channel 1", aoAfr1, 14.0, 15.0, 14.0},
        {"channel 2", aoAfr2, 14.0, 15.0, 15.0},
        {"both: their mean", aoBoth, 14.0, 15.0, 14.5},
        {"off: no sample at all", aoOff, 14.0, 15.0, std::nullopt},
        {"a sensor not yet warm reads 0", aoAfr1, 0.0, 15.0, std::nullopt},
        {"a negative reading", aoAfr1, -14.7, 15.0, std::nullopt},
        {"NaN", aoAfr1, nan, 15.0, std::nullopt},
        {"infinite", aoAfr2, 14.0, inf, std::nullopt},
        {"leaner than the cells hold", aoAfr1, 25.6, 15.0, std::nullopt},
        {"the leanest the cells hold", aoAfr1, 25.5, 15.0, 25.5},
        {"the other channel does not matter", aoAfr1, 14.0, nan, 14.0},
        {"both need both", aoBoth, 14.0, 0.0, std::nullopt},
        {"both need both (the first)", aoBoth, nan, 15.0, std::nullopt},
    };
    for (const Case &k : cases) EXPECT_EQ(SampleAfr(k.option, k.afr1, k.afr2, 25.5), k.sample) << k.what;

    // Three zeros and three 14.7: the zeros are no samples, the cell averages 14.7.
    TAnalyserCells c;
    for (double afr : {0.0, 14.7, 0.0, 14.7, 0.0, 14.7})
        if (const auto v = SampleAfr(aoAfr1, afr, 0, 25.5)) c.Add(2, 2, *v);
    EXPECT_EQ(c.Count(2, 2), 3);
    EXPECT_DOUBLE_EQ(c.Sum(2, 2) / c.Count(2, 2), 14.7);

    // A logged speed must be a speed.
    const std::pair<double, std::optional<int>> speeds[] = {
        {2500.4, 2500}, {2500.5, 2500}, {2501.5, 2502}, {0, 0}, {65535, 65535},
        {-1, std::nullopt}, {1e12, std::nullopt}, {nan, std::nullopt}, {inf, std::nullopt}};
    for (const auto &[rpm, speed] : speeds) EXPECT_EQ(LoggedSpeed(rpm), speed) << rpm;
}

TEST(FuelAnalyserCorrection, ApplyChangesCasesAndTheMapsLimits)
{
    struct Case
    {
        int m, actual, target;
        std::optional<uint16_t> expected;
    };
    const Case cases[] = {
        {100, 12, 11, std::nullopt}, // within 1: skipped
        {100, 13, 11, 109},
        {100, 162, 147, 105},
        {100, 147, 10, std::nullopt}, // target 10 or less
        {100, 10, 147, std::nullopt}, // actual 10 or less
        {240, 160, 120, 255},         // 280 would be stored as its low byte: held at the top
        {100, 164, 147, 105},         // Trunc(105.5)
    };
    for (const Case &k : cases)
        EXPECT_EQ(ApplyTuneCell(k.m, k.actual, k.target, 0, 255), k.expected) << k.m << " " << k.actual << " " << k.target;
    EXPECT_EQ(ApplyTuneCell(240, 160, 120, 0, 200), 200) << "the map's own upper limit";
    EXPECT_EQ(CorrectedCell(100, 164, 147, 0, 255, true), 106) << "half to even";
    EXPECT_EQ(CorrectedCell(103, 160, 147, 0, 255, true), 108);
}

TEST(FuelAnalyserTuneCell, SamplesNeededByEngineSpeed)
{
    const std::pair<double, int> cases[] = {{6001, 2}, {6000, 5}, {4001, 5}, {4000, 7}, {2001, 7}, {2000, 10}, {0, 10}};
    for (const auto &[rpm, n] : cases) EXPECT_EQ(SamplesNeeded(rpm), n) << rpm;
}

namespace {

// One Space press in the centre of cell (5, 6) at 6001 rpm (two samples needed).
TTuneCellInput Press(int Raw1, int Map, int Target)
{
    TTuneCellInput in;
    in.Rpm = 6001;
    in.Option = aoAfr1;
    in.Raw1 = Raw1;
    in.Col = 5;
    in.Row = 6;
    in.ColumnCenter = in.RowCenter = true;
    in.Map = Map;
    in.Target = Target;
    return in;
}

} // namespace

TEST(FuelAnalyserTuneCell, AveragesThenCorrectsHalfWay)
{
    struct Case
    {
        int m, target, average;
        std::optional<uint16_t> written;
    };
    const Case cases[] = {
        {100, 147, 162, 105},
        {30, 160, 100, 24},            // written: above 20
        {24, 160, 120, 21},            // p = 18, new 21: the lowest value written
        {22, 160, 131, std::nullopt},  // p = 18, new 20: starves the cell, left out
        {22, 160, 100, std::nullopt},  // new 18
        {200, 120, 146, 222},          // p = 243, new Round(221.5)
        {230, 115, 140, 255},          // p = 280, new 255: the highest value written
        {230, 115, 141, std::nullopt}, // p = 282, new 256: beyond a byte, left out
        {240, 120, 160, std::nullopt}, // new 280
        {100, 11, 160, std::nullopt},  // new 777
        {100, 147, 149, std::nullopt}, // difference 2
        {100, 147, 150, 101},          // difference 3
        {100, 10, 160, std::nullopt},
    };
    for (const Case &k : cases) {
        TTuneCellState s;
        const TTuneCellResult first = TuneCellStep(s, Press(k.average, k.m, k.target));
        EXPECT_FALSE(first.Averaged);
        EXPECT_EQ(s.samplecount, 1);
        const TTuneCellResult r = TuneCellStep(s, Press(k.average, k.m, k.target));
        EXPECT_TRUE(r.Averaged);
        EXPECT_EQ(r.Average, k.average);
        EXPECT_EQ(r.NewMap, k.written) << k.m << " " << k.target << " " << k.average;
        EXPECT_EQ(s.samplecount, 0);
        EXPECT_EQ(s.holdafr, 0);
        EXPECT_EQ(s.AvrgFR, 0);
    }
    // Inside the window the value keeps to the map's own limits.
    TTuneCellState s;
    TTuneCellInput in = Press(146, 200, 120);
    in.Upper = 200;
    TuneCellStep(s, in);
    EXPECT_EQ(TuneCellStep(s, in).NewMap, 200);
    // A press without a reading gathers nothing.
    TTuneCellState none;
    in.Reading = false;
    EXPECT_FALSE(TuneCellStep(none, in).Averaged);
    EXPECT_EQ(none.samplecount, 0);
}

TEST(FuelAnalyserTuneCell, OptionsCentresAndAChangeOfCell)
{
    // "Use Both" with 131 and 140 averages 135 (integer division).
    TTuneCellState s;
    TTuneCellInput in = Press(131, 100, 147);
    in.Option = aoBoth;
    in.Raw2 = 140;
    TuneCellStep(s, in);
    EXPECT_EQ(s.AvrgFR, 135);
    EXPECT_EQ(s.holdafr, 135);
    // Off the centre nothing is gathered; option "Off" keeps the last reading.
    in.ColumnCenter = false;
    in.Option = aoOff;
    TuneCellStep(s, in);
    EXPECT_EQ(s.samplecount, 1);
    EXPECT_EQ(s.AvrgFR, 135);
    // Another cell starts its own average: the first cell's sample does not join it.
    in = Press(150, 100, 147);
    in.Col = 6;
    EXPECT_FALSE(TuneCellStep(s, in).Averaged);
    EXPECT_EQ(s.samplecount, 1);
    EXPECT_EQ(s.holdafr, 150);
}

TEST(FuelAnalyserReadOuts, ChangeAndTargetFileNames)
{
    EXPECT_EQ(DeltaText(100, 162, 147, 105), "5");
    EXPECT_EQ(DeltaText(100, 140, 147, 105), "-10");
    EXPECT_EQ(DeltaText(100, 0, 147, 105), "No Values");
    EXPECT_EQ(DeltaText(100, 140, 0, 105), "No Values");

    const std::pair<const char *, const char *> names[] = {
        {"/t/tune.abc", "/t/tune.JAF"}, {"/t/tune", "/t/tune.JAF"},   {"/t/tune.jaf", "/t/tune.jaf"},
        {"/t/my.dir/a", "/t/my.dir/a.JAF"}, {"/t.x/tune.ab", "/t.x/tune.ab.JAF"}, {"tune.JAF", "tune.JAF"}};
    for (const auto &[in, out] : names) EXPECT_EQ(TargetAfrFileName(QLatin1String(in)), QLatin1String(out)) << in;
    EXPECT_TRUE(IsTargetAfrFile("/x/a.jaf"));
    EXPECT_FALSE(IsTargetAfrFile("/x.jaf/a"));
    EXPECT_FALSE(IsTargetAfrFile("/x/a.jtn"));
}

TEST(FuelChart, PalettesAndValueAxesByGrid)
{
    EXPECT_EQ(FuelChartPalette(TChartGrid::LoadGrid2), (std::pair{QColor(255, 0, 255), QColor(128, 0, 0)}));
    EXPECT_FALSE(FuelChartPalette(TChartGrid::Other));

    struct Case
    {
        TChartGrid grid;
        bool ms;
        int32_t units, units2;
        uint8_t scale;
        std::optional<std::pair<double, double>> axis;
    };
    const Case cases[] = {
        {TChartGrid::LoadGrid, true, 1, 0, 100, std::pair{0.0, 40.0}},
        {TChartGrid::LoadGrid, true, 1, 0, 0, std::pair{0.0, 10.0}},
        {TChartGrid::LoadGrid, true, 2, 0, 100, std::pair{0.0, 150.0}},
        {TChartGrid::LoadGrid, false, 1, 0, 100, std::pair{0.0, 255.0}},
        {TChartGrid::LoadGrid2, true, 0, 1, 125, std::pair{0.0, 50.0}},
        {TChartGrid::LoadGrid2, true, 0, 1, 0, std::pair{0.0, 10.0}}, // min + 10 at m = min too
        {TChartGrid::LoadGrid2, false, 0, 1, 125, std::pair{0.0, 255.0}},
        {TChartGrid::ThrottleGrid, false, 0, 0, 0, std::pair{-100.0, 150.0}},
        {TChartGrid::ActualGrid, true, 0, 0, 0, std::pair{-25.0, -8.0}},
        {TChartGrid::MainETC, false, 0, 0, 0, std::nullopt},
    };
    for (const Case &k : cases) {
        TFuelChartAxisInput in;
        in.Grid = k.grid;
        in.Milliseconds = k.ms;
        in.MAPUnits = k.units;
        in.MAPUnits2 = k.units2;
        in.InjectorScale1 = k.scale;
        EXPECT_EQ(FuelChartValueAxis(in), k.axis) << int(k.grid) << " " << int(k.scale);
    }
    // In lambda the air/fuel surfaces still span the rich and lean codes.
    TFuelChartAxisInput lambda;
    lambda.Grid = TChartGrid::AutoTuneGrid;
    lambda.RichRatio = 1.7;
    lambda.LeanRatio = 0.54;
    EXPECT_EQ(FuelChartValueAxis(lambda), (std::pair{-1.7, -0.54}));
    EXPECT_EQ(FuelChartSign(TChartGrid::ActualGrid), -1);
    EXPECT_EQ(FuelChartSign(TChartGrid::LoadGrid), 1);
    EXPECT_EQ(FuelChartLoadFormat(2), "0.0000");
    EXPECT_EQ(FuelChartLoadFormat(0), "##0.00");
    EXPECT_EQ(CamReadOut(7.26), "007.3");
    EXPECT_EQ(LoadPointText("12.5"), "LOAD POINT: 12.5");
    EXPECT_EQ(TargetAfrText("14.7"), "TRGT AFR: 14.7");
}
