// The analyser's rules without a window: smoothing, stacked bands, the grid
// increment, column colours, trimming, the row nearest the cursor, the channel
// visibility row and the chart settings file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AnalyserLogic.h"
#include "ChartSettings.h"
#include "LogTables.h"
#include "LogTestUtil.h"

using namespace quillon::logwindows;

TEST(AnalyserLogic, SmoothingBlendsEachPointWithTheOneBeforeAndKeepsTheLast)
{
    // Level 1 of the menu is filter level 3 (k = 0.3), level 3 is filter level 1.
    for (const int level : {3, 2, 1}) {
        const double k = level / 10.0;
        std::vector<double> y = {10, 20, 40, 80};
        SmoothenValues(y, level);
        const double y0 = k * 10 + (1 - k) * 20; // point 0 with point 1
        const double y1 = k * 20 + (1 - k) * y0;
        const double y2 = k * 40 + (1 - k) * y1;
        EXPECT_DOUBLE_EQ(y[0], y0) << level;
        EXPECT_DOUBLE_EQ(y[1], y1) << level;
        EXPECT_DOUBLE_EQ(y[2], y2) << level;
        EXPECT_DOUBLE_EQ(y[3], 80) << level;
    }
    // Fewer than two points: nothing to blend with.
    std::vector<double> one = {5};
    SmoothenValues(one, 3);
    EXPECT_EQ(one, std::vector<double>{5});
    std::vector<double> none;
    SmoothenValues(none, 3);
    EXPECT_TRUE(none.empty());
}

TEST(AnalyserLogic, StackedAxesShareTheHeightInEqualBandsWithGaps)
{
    const auto bands = StackBands(3);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_DOUBLE_EQ(bands[0].Start, 0);
    EXPECT_DOUBLE_EQ(bands[0].End, 100.0 / 3);
    EXPECT_DOUBLE_EQ(bands[1].Start, 100.0 / 3 + 2);
    EXPECT_DOUBLE_EQ(bands[1].End, 200.0 / 3);
    EXPECT_DOUBLE_EQ(bands[2].Start, 200.0 / 3 + 2);
    EXPECT_DOUBLE_EQ(bands[2].End, 100);
    // One axis (or none) fills the chart.
    for (const int n : {0, 1}) {
        const auto one = StackBands(n);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_DOUBLE_EQ(one[0].Start, 0);
        EXPECT_DOUBLE_EQ(one[0].End, 100);
    }
}

TEST(AnalyserLogic, GridIncrementIsTheSpanOverTheDivisions)
{
    EXPECT_DOUBLE_EQ(AxisIncrement(0, 8000, 5), 1600);
    EXPECT_DOUBLE_EQ(AxisIncrement(0, 8000, 0), 0);  // automatic
    EXPECT_DOUBLE_EQ(AxisIncrement(0, 8000, -2), 0); // automatic
    EXPECT_DOUBLE_EQ(GridDivisions(0, 8000, 1600), 5);
    EXPECT_DOUBLE_EQ(GridDivisions(0, 8000, 0), 0);
}

TEST(AnalyserLogic, LogColumnColoursRepeatAfterTheEighth)
{
    using namespace quillon;
    EXPECT_EQ(LogColumnColour(1), clBlue);
    EXPECT_EQ(LogColumnColour(7), clMaroon);
    EXPECT_EQ(LogColumnColour(8), clGreen);
    EXPECT_EQ(LogColumnColour(9), clBlue);
    EXPECT_EQ(LogColumnColour(17), clBlue);
}

namespace {

// A log's working table as the analyser holds it: sample rows ReadingID 1..n
// ordered by ReadingID, only sample rows visible.
void MakeWorkingTable(TkbmMemTable &t, int n)
{
    logtest::AddPreamble(t.FieldDefs());
    t.FieldDefs().Add("RPM", ftFloat);
    t.CreateTable();
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.Post();
    for (int i = 1; i <= n; ++i) {
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(1);
        t.FieldByName("ReadingID")->SetAsInteger(i);
        t.FieldByName("RPM")->SetAsFloat(1000 + i);
        t.Post();
    }
    t.SetFilter("RecordType = 1");
    t.SetFiltered(true);
    t.SortOn("ReadingID");
}

std::vector<int> Column(TkbmMemTable &t, const char *name)
{
    std::vector<int> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(int(t.FieldByName(name)->AsFloat()));
    return out;
}

} // namespace

TEST(AnalyserLogic, TrimDeletesFromTheFirstRowAndRenumbersFromZero)
{
    TkbmMemTable t;
    MakeWorkingTable(t, 12);
    int steps = 0;
    // Points 5 and 9: five rows go from the start of the log.
    EXPECT_EQ(TrimLogStart(t, 5, 9, [&] { ++steps; }), 5);
    EXPECT_EQ(Column(t, "RPM"), (std::vector<int>{1006, 1007, 1008, 1009, 1010, 1011, 1012}));
    EXPECT_EQ(Column(t, "ReadingID"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(steps, 5 + 7);
    // The session header row is not a sample and stays.
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 8);
    t.SetFiltered(true);

    // A second point not beyond the first changes nothing.
    for (const auto &[from, to] : {std::pair{5, 5}, std::pair{6, 2}}) {
        EXPECT_EQ(TrimLogStart(t, from, to), 0);
        EXPECT_EQ(t.RecordCount(), 7);
    }
    // More rows than the log has: the log empties, nothing breaks.
    EXPECT_EQ(TrimLogStart(t, 1, 40), 7);
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(AnalyserLogic, TheNearestRowToTheCursor)
{
    TkbmMemTable t;
    MakeWorkingTable(t, 10);
    const struct
    {
        double Key;
        int Row;
    } cases[] = {{-5, 0}, {1, 0}, {1.4, 0}, {1.6, 1}, {5, 4}, {5.5, 4}, {9.9, 9}, {400, 9}};
    for (const auto &c : cases) EXPECT_EQ(NearestRow(t, "ReadingID", c.Key), c.Row) << c.Key;
    EXPECT_EQ(NearestRow(t, "NoSuchField", 3), -1);
    TkbmMemTable empty;
    MakeWorkingTable(empty, 0);
    EXPECT_EQ(NearestRow(empty, "ReadingID", 3), -1);
}

TEST(AnalyserLogic, TheVisibilityRowIsAddedWithEveryFlagSetAndKeepsWhatIsWritten)
{
    TkbmMemTable t;
    MakeWorkingTable(t, 3);
    QByteArray flags = ReadOrAddVisibility(t);
    ASSERT_EQ(flags.size(), VisibilityFlags);
    EXPECT_EQ(flags.count('\1'), VisibilityFlags);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), quillon::logger::ChannelVisibilityRow);

    flags[13] = 0;
    flags[200] = 0;
    WriteVisibility(t, flags);
    // Read again: the same row, the flags as written; no second row.
    t.SetFilter("RecordType = 1");
    const QByteArray again = ReadOrAddVisibility(t);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(again, flags);
    EXPECT_EQ(again[13], 0);
    EXPECT_EQ(again[12], 1);
}

TEST(ChartSettings, StoredRowsAreKeyedByChannelAndLogColumnAndSurviveTheFile)
{
    QTemporaryDir dir;
    TChartSettings s;
    EXPECT_TRUE(s.Load(dir.path()).isEmpty()); // no file: empty settings
    EXPECT_FALSE(s.Global());
    EXPECT_FALSE(s.Channel("RPM", 1));

    const TChartGlobal g{false, quillon::clNavy, quillon::clYellow, quillon::clRed};
    const TChartChannel rpm{0, 8000, quillon::clLime, 5, true};
    s.Store(g, "RPM", 1, rpm);
    ASSERT_TRUE(QFile::exists(QDir(dir.path()).filePath("DefaultAxis.axt")));

    TChartSettings read;
    EXPECT_TRUE(read.Load(dir.path()).isEmpty());
    EXPECT_EQ(read.AxisTemplate.RecordCount(), 2);
    const auto global = read.Global();
    ASSERT_TRUE(global);
    EXPECT_FALSE(global->BottomGrid);
    EXPECT_EQ(global->BackColour, quillon::clNavy);
    EXPECT_EQ(global->GridColour, quillon::clYellow);
    EXPECT_EQ(global->AxisColour, quillon::clRed);
    const auto channel = read.Channel("RPM", 1);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->Maximum, 8000);
    EXPECT_EQ(channel->Increment, 5);
    EXPECT_EQ(channel->Colour, quillon::clLime);
    EXPECT_TRUE(channel->LeftGrid);
    // The same channel of the second log column has its own row (none yet).
    EXPECT_FALSE(read.Channel("RPM", 2));

    // Storing again edits the rows rather than adding; a system colour survives.
    TChartGlobal g2 = g;
    g2.BackColour = quillon::clBtnFace;
    read.Store(g2, "RPM", 1, rpm);
    EXPECT_EQ(read.AxisTemplate.RecordCount(), 2);
    TChartSettings third;
    third.Load(dir.path());
    EXPECT_EQ(third.Global()->BackColour, quillon::clBtnFace);
}

TEST(ChartSettings, AFileThatCannotBeReadOrWrittenIsReported)
{
    QTemporaryDir dir;
    QFile bad(QDir(dir.path()).filePath("DefaultAxis.axt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a dataset");
    bad.close();
    TChartSettings s;
    EXPECT_FALSE(s.Load(dir.path()).isEmpty());
    EXPECT_FALSE(s.Global());

    // A folder that is not there cannot take the file: the rows stay in memory.
    TChartSettings lost;
    lost.Load(QDir(dir.path()).filePath("missing/deeper"));
    EXPECT_THROW(lost.Store({}, "RPM", 1, {0, 10, quillon::clRed, 0, false}), EDatabaseError);
    EXPECT_TRUE(lost.Channel("RPM", 1));
}
