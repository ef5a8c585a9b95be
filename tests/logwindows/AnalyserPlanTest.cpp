// The analyser's chart plan without a window: logs by column, bands by channel
// row in the chart's order with their extents, series with their colours, and
// the revisions the chart draws by.
#include <gtest/gtest.h>

#include "AnalyserLogic.h"

#include <QStringList>

#include <set>

namespace analyserplantest {

using namespace quillon::logwindows;

// What a plan holds, written out: each band as "Row:[Log,Log...]" in order.
std::string Describe(const TAnalyserPlan &P)
{
    QStringList bands;
    for (const TPlanBand &b : P.Bands()) {
        QStringList logs;
        for (const TPlanSeries &s : b.Series) logs << QString::number(s.Log);
        bands << QStringLiteral("%1:[%2]").arg(b.Row).arg(logs.join(','));
    }
    return bands.join(' ').toStdString();
}

std::vector<int> Columns(const TAnalyserPlan &P)
{
    std::vector<int> c;
    for (const TPlanLog &l : P.Logs()) c.push_back(l.Column);
    return c;
}

// Three logs at columns 1..3; rows 5 (all three logs), 6 (log 2 only), 7 (logs 1
// and 3), 8 (log 3 only) charted in that order.
TAnalyserPlan ThreeLogs()
{
    TAnalyserPlan p;
    for (int c = 1; c <= 3; ++c) p.AddLog(c, QStringLiteral("log%1").arg(c));
    const std::vector<std::pair<int, std::vector<int>>> charted = {{5, {1, 2, 3}}, {6, {2}}, {7, {1, 3}}, {8, {3}}};
    for (const auto &[row, logs] : charted) {
        EXPECT_TRUE(p.AddBand(row, QStringLiteral("ch%1").arg(row), false, {}));
        for (const int log : logs) EXPECT_TRUE(p.AddSeries(log, row, std::nullopt, false));
    }
    return p;
}

TEST(AnalyserPlan, RemovingALogTakesItsSeriesAndTheBandsOnlyItChartedAndMovesTheLogsRightOfIt)
{
    struct Case
    {
        int Column;
        bool Removed;
        std::vector<int> Columns;
        std::string Bands;
        std::vector<QString> Names;
    };
    const Case cases[] = {
        // The first log: the band of row 5 keeps the others, which move left.
        {1, true, {1, 2}, "5:[1,2] 6:[1] 7:[2] 8:[2]", {"log2", "log3"}},
        // The middle log: its own band (row 6) goes.
        {2, true, {1, 2}, "5:[1,2] 7:[1,2] 8:[2]", {"log1", "log3"}},
        // The last log: row 8 goes, row 7 keeps log 1; nothing moves.
        {3, true, {1, 2}, "5:[1,2] 6:[2] 7:[1]", {"log1", "log2"}},
        // No log there: nothing changes.
        {4, false, {1, 2, 3}, "5:[1,2,3] 6:[2] 7:[1,3] 8:[3]", {"log1", "log2", "log3"}},
        {0, false, {1, 2, 3}, "5:[1,2,3] 6:[2] 7:[1,3] 8:[3]", {"log1", "log2", "log3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Column);
        TAnalyserPlan p = ThreeLogs();
        EXPECT_EQ(p.RemoveLog(c.Column), c.Removed);
        EXPECT_EQ(Columns(p), c.Columns);
        EXPECT_EQ(Describe(p), c.Bands);
        std::vector<QString> names;
        for (const TPlanLog &l : p.Logs()) names.push_back(l.Name);
        EXPECT_EQ(names, c.Names);
    }
}

TEST(AnalyserPlan, ALogIsFoundByItsColumnUntilItGoesAndIdsAreNeverReused)
{
    TAnalyserPlan p;
    const int a = p.AddLog(1, "a"), b = p.AddLog(2, "b");
    EXPECT_NE(a, b);
    EXPECT_EQ(p.LogIdAt(1), a);
    EXPECT_EQ(p.LogIdAt(2), b);
    EXPECT_EQ(p.LogIdAt(3), 0);
    p.RemoveLog(1);
    // b moved to the first column; nothing is at the second any more.
    EXPECT_EQ(p.LogIdAt(1), b);
    EXPECT_EQ(p.LogIdAt(2), 0);
    const int c = p.AddLog(2, "c");
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    p.ClearLogs();
    EXPECT_TRUE(p.Logs().empty());
    EXPECT_EQ(p.LogIdAt(1), 0);
}

TEST(AnalyserPlan, ClearingTheLogsEmptiesTheChartButKeepsItsLooks)
{
    TAnalyserPlan p = ThreeLogs();
    TPlanLook look;
    look.BackColour = Qt::darkBlue;
    p.SetLook(look);
    p.ClearLogs();
    EXPECT_TRUE(p.Bands().empty());
    EXPECT_EQ(p.SeriesCount(), 0);
    EXPECT_EQ(p.Look().BackColour, QColor(Qt::darkBlue));
}

TEST(AnalyserPlan, AChannelIsChartedOncePerLogAndOnlyInItsBand)
{
    TAnalyserPlan p;
    p.AddLog(1, "a");
    // No band for the row yet.
    EXPECT_FALSE(p.AddSeries(1, 5, std::nullopt, false));
    EXPECT_TRUE(p.AddBand(5, "RPM", false, {}));
    EXPECT_FALSE(p.AddBand(5, "RPM", true, {})) << "one band per row";
    EXPECT_FALSE(p.Band(5)->Overlay);
    EXPECT_TRUE(p.AddSeries(1, 5, std::nullopt, true));
    EXPECT_FALSE(p.AddSeries(1, 5, QColor(Qt::red), false)) << "one series per log and row";
    ASSERT_NE(p.Series(1, 5), nullptr);
    EXPECT_TRUE(p.Series(1, 5)->Scatter);
    EXPECT_EQ(p.Series(2, 5), nullptr);
    EXPECT_EQ(p.Series(1, 6), nullptr);
    int row = 0;
    EXPECT_EQ(p.SeriesById(p.Series(1, 5)->Id, &row), p.Series(1, 5));
    EXPECT_EQ(row, 5);
    EXPECT_EQ(p.SeriesById(0), nullptr);
    EXPECT_TRUE(p.RemoveSeries(1, 5));
    EXPECT_FALSE(p.RemoveSeries(1, 5));
    EXPECT_FALSE(p.RemoveSeries(1, 6));
    EXPECT_NE(p.Band(5), nullptr) << "removing a series leaves its band";
}

TEST(AnalyserPlan, ABandIsClearedOnlyWhileItHoldsAtMostOneSeries)
{
    struct Case
    {
        int Series;
        bool Cleared;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(c.Series);
        TAnalyserPlan p;
        p.AddBand(4, "TPS", false, {});
        p.AddBand(5, "RPM", false, {});
        for (int log = 1; log <= c.Series; ++log) p.AddSeries(log, 5, std::nullopt, false);
        EXPECT_EQ(p.ClearBand(5), c.Cleared);
        EXPECT_EQ(p.Band(5) == nullptr, c.Cleared);
        EXPECT_EQ(p.SeriesCount(), c.Cleared ? 0 : c.Series) << "the last series goes with its band";
        EXPECT_NE(p.Band(4), nullptr);
    }
    TAnalyserPlan none;
    EXPECT_FALSE(none.ClearBand(5));
}

TEST(AnalyserPlan, SeriesTakeTheirOwnColourOrTheNextOfTheEightByHowManyAreCharted)
{
    EXPECT_EQ(DefaultSeriesColour(0), QColor(0xFF, 0x40, 0x40));
    EXPECT_EQ(DefaultSeriesColour(1), QColor(0x40, 0xFF, 0x40));
    EXPECT_EQ(DefaultSeriesColour(7), QColor(0xFF, 0xFF, 0xFF));
    // The eight repeat; a nonsense count takes the first.
    EXPECT_EQ(DefaultSeriesColour(8), DefaultSeriesColour(0));
    EXPECT_EQ(DefaultSeriesColour(17), DefaultSeriesColour(1));
    EXPECT_EQ(DefaultSeriesColour(-1), DefaultSeriesColour(0));
    std::set<QRgb> distinct;
    for (int i = 0; i < 8; ++i) distinct.insert(DefaultSeriesColour(i).rgb());
    EXPECT_EQ(distinct.size(), 8u);

    struct Step
    {
        int Log, Row;
        std::optional<QColor> Colour;
        QColor Expected;
    };
    TAnalyserPlan p;
    p.AddBand(5, "RPM", false, {});
    p.AddBand(6, "TPS", false, {});
    const Step steps[] = {
        {1, 5, std::nullopt, DefaultSeriesColour(0)},
        {2, 5, std::nullopt, DefaultSeriesColour(1)},
        // A colour of its own does not hold back the defaults' count.
        {1, 6, QColor(Qt::yellow), QColor(Qt::yellow)},
        {2, 6, std::nullopt, DefaultSeriesColour(3)},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(p.AddSeries(s.Log, s.Row, s.Colour, false));
        EXPECT_EQ(p.Series(s.Log, s.Row)->Colour, s.Expected) << s.Log << "," << s.Row;
    }
    // The count is of the series charted now.
    p.RemoveSeries(2, 6);
    p.RemoveSeries(1, 6);
    p.AddSeries(1, 6, std::nullopt, false);
    EXPECT_EQ(p.Series(1, 6)->Colour, DefaultSeriesColour(2));
    // A colour set later counts as a change of the series' looks.
    const int before = p.Series(1, 5)->Revision;
    p.SetSeriesColour(1, 5, Qt::cyan);
    EXPECT_EQ(p.Series(1, 5)->Colour, QColor(Qt::cyan));
    EXPECT_EQ(p.Series(1, 5)->Revision, before + 1);
    EXPECT_EQ(p.Series(2, 5)->Colour, DefaultSeriesColour(1)) << "the other log's series keeps its colour";
}

TEST(AnalyserPlan, BandsKeepTheOrderTheyWereAddedInAndStackedOnesShareTheHeight)
{
    using Extents = std::vector<std::pair<double, double>>;
    const auto extents = [](const TAnalyserPlan &p) {
        Extents e;
        for (const TPlanBand &b : p.Bands()) e.emplace_back(b.Start, b.End);
        return e;
    };
    const auto rows = [](const TAnalyserPlan &p) {
        std::vector<int> r;
        for (const TPlanBand &b : p.Bands()) r.push_back(b.Row);
        return r;
    };
    TAnalyserPlan p;
    p.AddBand(9, "RPM", false, {});
    EXPECT_EQ(extents(p), (Extents{{0, 100}}));
    p.AddBand(3, "TPS", false, {});
    EXPECT_EQ(rows(p), (std::vector<int>{9, 3})) << "the order added, not the rows' order";
    EXPECT_EQ(extents(p), (Extents{{0, 50}, {52, 100}}));
    // An overlaid band takes the whole height and leaves the others where they are.
    p.AddBand(5, "AFR1", true, {});
    EXPECT_TRUE(p.Band(5)->Overlay);
    EXPECT_EQ(extents(p), (Extents{{0, 50}, {52, 100}, {0, 100}}));
    // A stacked one stacks every band again, the overlaid one too.
    p.AddBand(7, "MAP", false, {});
    EXPECT_EQ(rows(p), (std::vector<int>{9, 3, 5, 7}));
    EXPECT_EQ(extents(p), (Extents{{0, 25}, {27, 50}, {52, 75}, {77, 100}}));
    // Clearing a band keeps the others' order and places until the next restack.
    p.ClearBand(3);
    EXPECT_EQ(rows(p), (std::vector<int>{9, 5, 7}));
    EXPECT_EQ(extents(p), (Extents{{0, 25}, {52, 75}, {77, 100}}));
    p.Restack();
    EXPECT_EQ(extents(p)[0], std::make_pair(0.0, 100.0 / 3));
    EXPECT_EQ(extents(p)[2], std::make_pair(200.0 / 3 + 2, 100.0));
    // A band added again after its row was cleared is last.
    p.AddBand(3, "TPS", false, {});
    EXPECT_EQ(rows(p), (std::vector<int>{9, 5, 7, 3}));
}

TEST(AnalyserPlan, AScaleChangeIsARevisionOfItsBandAlone)
{
    TAnalyserPlan p;
    TPlanScale start;
    start.AxisColour = Qt::green;
    p.AddBand(5, "RPM", false, start);
    p.AddBand(6, "TPS", false, {});
    EXPECT_EQ(p.Band(5)->Scale.AxisColour, QColor(Qt::green));
    EXPECT_FALSE(p.Band(5)->Scale.Fixed);
    TPlanScale fixed;
    fixed.Fixed = true;
    fixed.Min = 0;
    fixed.Max = 8000;
    fixed.Divisions = 5;
    p.SetScale(5, fixed);
    EXPECT_EQ(p.Band(5)->Revision, 1);
    EXPECT_EQ(p.Band(6)->Revision, 0);
    EXPECT_TRUE(p.Band(5)->Scale.Fixed);
    EXPECT_EQ(p.Band(5)->Scale.Max, 8000);
    // No band there: nothing changes.
    p.SetScale(7, fixed);
    p.SetSeriesColour(1, 7, Qt::red);
    EXPECT_EQ(p.Bands().size(), 2u);
    // Every change of the looks is a revision, even to the same values.
    const int look = p.Look().Revision;
    p.SetLook(p.Look());
    p.SetLook(p.Look());
    EXPECT_EQ(p.Look().Revision, look + 2);
}

} // namespace analyserplantest
