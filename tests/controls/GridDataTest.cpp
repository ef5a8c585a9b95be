// The map grid without a widget: counts and whole-grid reads through the accessor
// events, ECU indices, the cell and heading texts, breakpoint writes with the end
// marker, chains, headings and their order, the load translation and the live point.
#include <gtest/gtest.h>

#include "GridTestUtil.h"
#include "ScriptedDialogs.h"
#include "platform/NumberFormat.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace grid_data_test_cases {

using namespace gridtest;

namespace {

class RecordingChart : public TGridChart
{
public:
    int Clears = 0;
    std::vector<std::pair<double, QString>> Points;
    void ClearSeries() override
    {
        ++Clears;
        Points.clear();
    }
    void AddPoint(double Value, const QString &Label) override { Points.emplace_back(Value, Label); }
};

class RecordingProgress : public TGridProgress
{
public:
    int Maximum = -1, Position = -1, Highest = 0;
    void SetMaximum(int v) override { Maximum = v; }
    void SetPosition(int v) override
    {
        Position = v;
        Highest = std::max(Highest, v);
    }
};

} // namespace

// ------------------------------------------------------------------ counts and reads

TEST(GridCounts, CountsFollowTheAxisAndItsEndMarker)
{
    struct Case
    {
        const char *what;
        bool allowInsert;
        int maxColumns;
        int breakpoints;  // before the $FFFF marker
        bool link;
        int expected;
    };
    const Case cases[] = {
        {"variable map, 16 breakpoints then the marker", true, 48, 16, true, 17},
        {"variable map without a marker reads all 48", true, 48, 48, true, 49},
        {"variable map whose first point is the marker", true, 48, 0, true, 2},
        {"fixed map reads its limit whatever the axis holds", false, 18, 5, true, 19},
        {"no link", true, 48, 16, false, 2},
    };
    for (const Case &c : cases) {
        TVykComPort port;
        TestGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        if (!c.link) g.SetECU_ComPort(nullptr);
        g.SetAllowinsert(c.allowInsert);
        g.SetECU_MaxColumns(uint16_t(c.maxColumns));
        g.SetECU_MaxRows(32);
        for (int i = 0; i < c.breakpoints; ++i) acc.rpm[size_t(i)] = uint16_t(500 * (i + 1));
        EXPECT_EQ(g.ReadColumnCount(), c.expected) << c.what;
    }
    // Rows without a read event, and a child grid that takes its parent's counts.
    TVykComPort port;
    TestGrid parent, child;
    parent.SetECU_ComPort(&port);
    EXPECT_EQ(parent.ReadRowCount(), 2);
    parent.SetColCount(9);
    parent.SetRowCount(7);
    child.SetECU_ComPort(&port);
    child.SetParentGrid(&parent);
    EXPECT_EQ(child.ReadColumnCount(), 9);
    EXPECT_EQ(child.ReadRowCount(), 7);
    child.SetFixedColumns(true);
    child.SetColCount(4);
    EXPECT_EQ(child.ReadColumnCount(), 4);
}

TEST(GridRead, WholeGridInEcuOrderWithHeadingsHoldCopyAndProgress)
{
    TVykComPort port;
    TestGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    Shape(g, 1, 1);
    g.SetAllowinsert(true);
    acc.rpm = {1000, 2000, 3000, 4000, 0xFFFF};
    acc.load = {20, 40, 60, 0xFFFF};
    for (int er = 0; er < 3; ++er)
        for (int ec = 0; ec < 4; ++ec) acc.cells[{ec, er}] = uint16_t(10 * er + ec + 1);
    acc.failReads.insert({2, 1});
    RecordingChart chart;
    RecordingProgress progress;
    g.SetDisplayChart(&chart);
    g.SetECU_ProgressBar(&progress);

    EXPECT_FALSE(g.ReadGridFromECU());  // one cell failed
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("3/4"));
    // ECU row 0 first, and its column 0 first.
    ASSERT_EQ(acc.cellReads.size(), 12u);
    EXPECT_EQ(acc.cellReads.front(), std::make_pair(0, 0));
    EXPECT_EQ(acc.cellReads[1], std::make_pair(1, 0));
    EXPECT_EQ(acc.cellReads[4], std::make_pair(0, 1));
    // Descending rows: grid row 1 is the ECU's last row.
    EXPECT_EQ(RowValues(g, 1), (std::vector<int>{21, 22, 23, 24}));
    EXPECT_EQ(RowValues(g, 2), (std::vector<int>{11, 12, 0, 14}));  // the failed read shows 0
    EXPECT_EQ(g.Cells(3, 2), QStringLiteral("0000"));
    EXPECT_EQ(RowValues(g, 3), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g.GetHoldValue(1, 1), 21);
    EXPECT_EQ(g.GetHoldValue(3, 2), 0);
    EXPECT_EQ(ColumnBreakpoints(g), (std::vector<int>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(RowBreakpoints(g), (std::vector<int>{60, 40, 20}));
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("1000"));
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("60"));
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("0021"));
    // The bar runs over every breakpoint and cell and returns to 0; the chart is built
    // once, from row 1.
    EXPECT_EQ(progress.Maximum, 20);
    EXPECT_EQ(progress.Highest, 4 + 3 + 12);
    EXPECT_EQ(progress.Position, 0);
    EXPECT_EQ(chart.Clears, 1);
    ASSERT_EQ(chart.Points.size(), 4u);
    EXPECT_EQ(chart.Points[0], std::make_pair(21.0, QStringLiteral("1000")));
}

// A variable axis that holds more breakpoints than the map's limits (no end marker
// where the map ends) is read only up to the limits: no column or row beyond them is
// shown, read or later written.
TEST(GridRead, WholeGridReadKeepsTheCountsWithinTheMapsLimits)
{
    struct Case
    {
        int maxCols, maxRows;
        int rpmPoints, loadPoints;  // before the end marker (48 / 32: none)
        int cols, rows;             // data columns and rows read
    };
    const Case cases[] = {
        {18, 12, 30, 20, 18, 12},
        {18, 12, 48, 32, 18, 12},
        {18, 12, 10, 5, 10, 5},   // the marker ends the axes first
        {48, 32, 48, 32, 48, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxCols << "x" << c.maxRows << " " << c.rpmPoints << "x" << c.loadPoints);
        TVykComPort port;
        TestGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        Shape(g, 1, 1);
        g.SetAllowinsert(true);
        g.SetECU_MaxColumns(uint16_t(c.maxCols));
        g.SetECU_MaxRows(uint16_t(c.maxRows));
        for (int i = 0; i < c.rpmPoints; ++i) acc.rpm[size_t(i)] = uint16_t(100 * (i + 1));
        for (int i = 0; i < c.loadPoints; ++i) acc.load[size_t(i)] = uint16_t(5 * (i + 1));
        EXPECT_TRUE(g.ReadGridFromECU());
        EXPECT_EQ(g.ColCount(), c.cols + 1);
        EXPECT_EQ(g.RowCount(), c.rows + 1);
        EXPECT_EQ(g.Cells(0, 0), QStringLiteral("%1/%2").arg(c.rows).arg(c.cols));
        EXPECT_EQ(acc.cellReads.size(), size_t(c.cols * c.rows));
        int highestCol = 0;
        for (const auto &[col, row] : acc.cellReads) highestCol = std::max(highestCol, col);
        EXPECT_EQ(highestCol, c.cols - 1);
        EXPECT_EQ(g.GetColumnRange(c.cols), 100 * c.cols);
    }
}

TEST(GridRead, ChildGridTakesItsParentsAxesAndALinkedGridFollows)
{
    TVykComPort port;
    TestGrid parent, child, linked;
    MapAccessor acc(port), childAcc(port), linkedAcc(port);
    acc.Bind(parent);
    childAcc.Bind(child);
    linkedAcc.Bind(linked);
    for (TestGrid *g : {&parent, &child}) Shape(*g, 1, 1);
    Shape(linked, 2, 2);
    parent.SetAllowinsert(true);
    acc.rpm = {800, 1600, 0xFFFF};
    acc.load = {30, 70, 0xFFFF};
    child.SetParentGrid(&parent);
    linked.SetParentGrid(&parent);
    child.SetLinkGrid(&linked);
    parent.ReadGridFromECU();
    child.ReadGridFromECU();
    EXPECT_EQ(child.ColCount(), 3);
    EXPECT_EQ(child.RowCount(), 3);
    EXPECT_EQ(ColumnBreakpoints(child), (std::vector<int>{800, 1600}));
    EXPECT_EQ(RowBreakpoints(child), (std::vector<int>{70, 30}));
    // The linked grid read the same headings along with the child.
    EXPECT_EQ(ColumnBreakpoints(linked), (std::vector<int>{800, 1600}));
    EXPECT_EQ(linked.Cells(2, 0), QStringLiteral("1600"));
    // Fixed columns of a child come from the screen's event.
    TestGrid fixed;
    fixed.SetECU_ComPort(&port);
    Shape(fixed, 3, 2);
    fixed.SetParentGrid(&parent);
    fixed.SetFixedColumns(true);
    fixed.OnGetColumnHeading = [](int ACol, int &v) { v = 100 * ACol; };
    fixed.ReadColumnHeading(2);
    EXPECT_EQ(fixed.GetColumnRange(2), 200);
    // Without a link a child only takes its parent's size.
    TestGrid offline;
    offline.SetParentGrid(&parent);
    offline.ReadGridFromECU();
    EXPECT_EQ(offline.ColCount(), 3);
    EXPECT_EQ(offline.RowCount(), 3);
}

// ------------------------------------------------------------------ writes and indices

TEST(GridWrite, CellsGoToTheirEcuIndicesAndFailuresAreReported)
{
    struct Case
    {
        bool descendingCols, descendingRows;
        int col, row;
        int ecuCol, ecuRow;
    };
    // A 4 x 3 grid.
    const Case cases[] = {
        {false, false, 1, 1, 0, 0},
        {false, true, 1, 1, 0, 2},
        {true, false, 1, 3, 3, 2},
        {true, true, 4, 3, 0, 0},
    };
    for (const Case &c : cases) {
        TVykComPort port;
        TestGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        Shape(g, 4, 3);
        g.SetECU_DescendingCols(c.descendingCols);
        g.SetECU_DescendingRows(c.descendingRows);
        g.SetBaseValue(c.col, c.row, 77);
        EXPECT_TRUE(g.WriteToECU(c.col, c.row, true));
        ASSERT_EQ(acc.cellWrites.size(), 1u);
        EXPECT_EQ(acc.cellWrites[0], (MapAccessor::CellWrite{c.ecuCol, c.ecuRow, 77, true}));
        // A read comes from the same place.
        acc.cells[{c.ecuCol, c.ecuRow}] = 99;
        EXPECT_TRUE(g.ReadFromECU(c.col, c.row));
        EXPECT_EQ(g.GetBaseValue(c.col, c.row), 99);
        EXPECT_EQ(g.ReadECUValue(c.col, c.row), 99);
    }

    TVykComPort port;
    TestGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    Shape(g, 4, 3);
    int errors = 0;
    g.OnWriteError = [&] { ++errors; };
    acc.failWrites = true;
    EXPECT_FALSE(g.WriteToECU(2, 2, true));
    EXPECT_FALSE(g.WriteToECU(0, 2, true));  // a heading cell is no data cell
    EXPECT_EQ(errors, 2);
    acc.failWrites = false;
    g.SetReadOnly(true);
    EXPECT_FALSE(g.WriteToECU(2, 2, true));  // read-only: nothing written, nothing reported
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(acc.cellWrites.size(), 1u);
    // A failed read without storing gives 0.
    acc.failReads.insert({1, 1});
    EXPECT_EQ(g.ReadECUValue(2, 2), 0);
}

TEST(GridWrite, AffectedGridRewritesItsOwnCellFromItsText)
{
    TVykComPort port;
    TestGrid main, affected;
    MapAccessor mainAcc(port), affAcc(port);
    mainAcc.Bind(main);
    affAcc.Bind(affected);
    Shape(main, 3, 3);
    Shape(affected, 3, 3);
    affected.SetECU_UpperLimit(200);
    main.SetAffectedGrid(&affected);
    affected.SetCells(2, 2, QStringLiteral("0250"));  // shown text above its limit
    main.SetBaseValue(2, 2, 12);
    main.WriteToECU(2, 2, false);
    ASSERT_EQ(affAcc.cellWrites.size(), 1u);
    EXPECT_EQ(affAcc.cellWrites[0].Value, 200);  // clamped to its own limit
    EXPECT_FALSE(affAcc.cellWrites[0].Update);    // with the same UpdateECU
    EXPECT_EQ(affected.GetBaseValue(2, 2), 200);
    EXPECT_EQ(affected.Cells(2, 2), QStringLiteral("0200"));
}

TEST(GridWrite, BreakpointWritesEndTheAxisRightAfterItsLastPoint)
{
    struct Case
    {
        const char *what;
        bool columns;
        bool descending;
        int count;      // data columns (rows)
        int max;        // ECU_MaxColumns (ECU_MaxRows)
        int index;      // the heading written
        std::vector<MapAccessor::PointWrite> expected;
    };
    const Case cases[] = {
        {"last column of 16, room for 48", true, false, 16, 48, 16, {{15, 1600, false}, {16, 0xFFFF, false}}},
        {"an inner column", true, false, 16, 48, 5, {{4, 500, false}}},
        {"a full axis has no place for a marker", true, false, 48, 48, 48, {{47, 4800, false}}},
        // Descending: the marker still goes after the last point, never over a neighbour.
        {"descending columns, an inner column", true, true, 16, 48, 5, {{4, 500, false}, {16, 0xFFFF, false}}},
        {"descending columns, one short of full", true, true, 47, 48, 1, {{0, 100, false}, {47, 0xFFFF, false}}},
        {"last row of 10, ascending", false, false, 10, 32, 10, {{9, 1000, false}, {10, 0xFFFF, false}}},
        {"descending rows, row 1 is the ECU's last", false, true, 10, 32, 1, {{9, 100, false}, {10, 0xFFFF, false}}},
        {"descending rows, one short of full", false, true, 31, 32, 4, {{27, 400, false}, {31, 0xFFFF, false}}},
        // 32 rows of 32: ECU row 32 does not exist, so no marker on either axis order.
        {"a full row axis, ascending", false, false, 32, 32, 32, {{31, 3200, false}}},
        {"a full row axis, descending", false, true, 32, 32, 5, {{27, 500, false}}},
        {"rows limited to 12, all used", false, true, 12, 12, 1, {{11, 100, false}}},
    };
    for (const Case &c : cases) {
        TVykComPort port;
        TestGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        Shape(g, c.columns ? c.count : 2, c.columns ? 2 : c.count);
        g.SetECU_DescendingCols(c.columns && c.descending);
        g.SetECU_DescendingRows(!c.columns && c.descending);
        g.SetECU_MaxColumns(uint16_t(c.columns ? c.max : 48));
        g.SetECU_MaxRows(uint16_t(c.columns ? 32 : c.max));
        if (c.columns) {
            g.SetColumnRange(c.index, uint16_t(100 * c.index));
            EXPECT_TRUE(g.WriteColumnHeading(c.index, false)) << c.what;
            EXPECT_EQ(acc.rpmWrites, c.expected) << c.what;
        } else {
            g.SetRowRange(c.index, uint16_t(100 * c.index));
            EXPECT_TRUE(g.WriteRowHeading(c.index, false)) << c.what;
            EXPECT_EQ(acc.loadWrites, c.expected) << c.what;
        }
    }
    // A child grid writes no breakpoints: they belong to its parent.
    TVykComPort port;
    TestGrid parent, child;
    MapAccessor acc(port);
    acc.Bind(child);
    child.SetParentGrid(&parent);
    EXPECT_FALSE(child.WriteColumnHeading(1, true));
    EXPECT_FALSE(child.WriteRowHeading(1, true));
    EXPECT_TRUE(acc.rpmWrites.empty() && acc.loadWrites.empty());
}

TEST(GridWrite, WholeGridWritesAxesThenEveryCellToTheImage)
{
    TVykComPort port;  // no ECU attached: the link's commits change nothing on the wire
    TestGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    Shape(g, 3, 2);
    g.SetVariableHeadings(true);
    for (int c = 1; c <= 3; ++c) g.SetColumnRange(c, uint16_t(1000 * c));
    g.SetRowRange(1, 80);
    g.SetRowRange(2, 40);
    g.SetBaseValue(3, 1, 33);
    g.SetCells(0, 0, QString());
    g.WriteGridtoECU();
    EXPECT_EQ(acc.rpmWrites.size(), 3u + 1u);  // the last column writes the marker
    EXPECT_EQ(acc.loadWrites.size(), 2u + 2u); // a descending row axis marks after each
    ASSERT_EQ(acc.cellWrites.size(), 6u);
    EXPECT_EQ(acc.ImageOnly(), 6);
    // Column by column, rows from 1.
    EXPECT_EQ(acc.cellWrites[4], (MapAccessor::CellWrite{2, 1, 33, false}));
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("2/3"));
}

// ------------------------------------------------------------------ texts

TEST(GridDisplay, CellTextsRawWithLeadingZerosOrConvertedInTheCellFormat)
{
    struct Case
    {
        bool milliseconds;
        uint16_t raw;
        const char *text;
        double shown;
    };
    const Case cases[] = {
        {false, 0, "0000", 0.0},
        {false, 42, "0042", 4.2},
        {false, 12345, "12345", 1234.5},
        {true, 42, "4.20", 4.2},
        {true, 0, "0.00", 0.0},
    };
    for (const Case &c : cases) {
        TestGrid g;
        Shape(g, 2, 2);
        g.SetMilliseconds(c.milliseconds);
        g.SetECU_CellDisplay(QStringLiteral("##0.00"));
        g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 10.0; };
        g.SetBaseValue(2, 1, c.raw);
        EXPECT_EQ(g.Cells(2, 1), QString::fromLatin1(c.text)) << c.raw;
        EXPECT_DOUBLE_EQ(g.GetMilliSecondValue(2, 1), c.shown);
    }
}

TEST(GridDisplay, HeadingTextsThroughTheScreensConversions)
{
    TestGrid g, linked;
    Shape(g, 3, 3);
    Shape(linked, 3, 3);
    g.SetLinkGrid(&linked);
    struct Call
    {
        int acol, arow, colBase, rowBase;
    };
    std::vector<Call> calls;
    g.OnCalcHeadingValue = [&](uint16_t c, uint16_t r, uint16_t cb, uint16_t rb, double &cv, double &rv) {
        calls.push_back({c, r, cb, rb});
        EXPECT_EQ(rv, rb);  // preset to the breakpoint
        (void)cv;
        rv = rb / 2.0;
    };
    g.OnFormatColHeading = [](int, uint16_t, double v, QString &t) { t += QStringLiteral(" rpm"); (void)v; };
    g.SetECU_RowlHeadingDisplay(QStringLiteral("##0.0"));
    g.SetColumnRange(2, 3001);
    // A column heading: ACol with ARow 0, the breakpoint as RowBase, the result from
    // RowValue in "###0".
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].acol, 2);
    EXPECT_EQ(calls[0].arow, 0);
    EXPECT_EQ(calls[0].colBase, 0);
    EXPECT_EQ(calls[0].rowBase, 3001);
    EXPECT_EQ(g.Cells(2, 0), QStringLiteral("1501 rpm"));  // 1500.5 rounds away from zero
    g.SetRowRange(3, 45);
    EXPECT_EQ(calls[1].acol, 0);
    EXPECT_EQ(calls[1].arow, 3);
    EXPECT_EQ(g.Cells(0, 3), QStringLiteral("22.5"));
    // The linked grid re-formats the same heading from its own breakpoint.
    linked.SetColumnRange(2, 700);
    linked.SetCells(2, 0, QString());
    g.SetColHeading(2);
    EXPECT_EQ(linked.Cells(2, 0), QStringLiteral("700"));
    // A missing breakpoint leaves the heading as it was.
    g.SetColumnRange(2, 0xFFFF);
    EXPECT_EQ(g.Cells(2, 0), QStringLiteral("1501 rpm"));
    // Row headings through the load translation.
    g.SetLoadTranslation({0, 100, 200}, {0.0, 50.0, 150.0});
    g.SetUseTransaltionTable(true);
    EXPECT_TRUE(linked.UseTransaltionTable());
    g.SetRowRange(1, 150);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("100"));
    // Both converted values are offered to callers (no reverse conversion needed).
    g.SetUseTransaltionTable(false);
    g.SetColumnRange(1, 4000);
    g.SetCol(1);
    g.SetRow(3);
    EXPECT_DOUBLE_EQ(g.ColHeadingValue(1), 4000.0);  // preset to the breakpoint; the event left it
    g.OnCalcHeadingValue = [](uint16_t, uint16_t, uint16_t cb, uint16_t rb, double &cv, double &rv) {
        cv = cb * 2.0;
        rv = rb * 3.0;
    };
    EXPECT_DOUBLE_EQ(g.ColHeadingValue(1), 8000.0);
    EXPECT_DOUBLE_EQ(g.RowHeadingValue(3), 135.0);
}

TEST(GridDisplay, ElementAccessOutsideTheStorageIsRefused)
{
    TestGrid g;
    Shape(g, 48, 32);
    const std::pair<int, int> outside[] = {{0, 1}, {49, 1}, {1, 0}, {1, 33}, {-1, -1}, {1000, 1000}};
    for (const auto &[c, r] : outside) {
        g.SetBaseValue(c, r, 9);
        g.SetHoldValue(c, r, 9);
        g.SetTraceValue(c, r, 9);
        g.SetCoordValue(c, r, QPoint(9, 9));
        g.SetMilliSecondValue(c, r, 9);
        EXPECT_EQ(g.GetBaseValue(c, r), 0);
        EXPECT_EQ(g.GetHoldValue(c, r), 0);
        EXPECT_EQ(g.GetTraceValue(c, r), 0);
        EXPECT_EQ(g.GetCoordValue(c, r), QPoint());
        EXPECT_EQ(g.GetMilliSecondValue(c, r), 0.0);
    }
    for (int i : {0, 49, -5}) {
        g.SetColumnRange(i, 7);
        EXPECT_EQ(g.GetColumnRange(i), 0);
    }
    for (int i : {0, 33}) {
        g.SetRowRange(i, 7);
        EXPECT_EQ(g.GetRowRange(i), 0);
    }
    // The corners of the storage work.
    g.SetBaseValue(48, 32, 5);
    g.SetColumnRange(48, 6);
    g.SetRowRange(32, 7);
    EXPECT_EQ(g.GetBaseValue(48, 32), 5);
    EXPECT_EQ(g.GetColumnRange(48), 6);
    EXPECT_EQ(g.GetRowRange(32), 7);
    EXPECT_EQ(g.Cells(48, 32), QStringLiteral("0005"));
}

TEST(GridDisplay, LoadTranslationInterpolatesAndHoldsAtBothEnds)
{
    TestGrid g;
    EXPECT_EQ(g.TranslateLoad(500), 500);   // an empty table gives the load itself
    EXPECT_EQ(g.TranslateLoad(4000), 1023); // capped
    g.SetLoadTranslation({100, 200, 400}, {10.0, 30.0, 70.0});
    struct Case
    {
        uint16_t load;
        double value;
    };
    const Case cases[] = {
        {150, 20}, {100, 10}, {300, 50}, {399, 70},  // 30 + Round(39.8)
        {400, 70}, {1000, 70},                        // at and past the last heading
        {50, 10},                                     // below the first
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(g.TranslateLoad(c.load), c.value) << c.load;
}

// ------------------------------------------------------------------ headings

TEST(GridHeadings, SetHeadingsRoundsWritesAndPassesAlongTheChain)
{
    TVykComPort port;
    TestGrid g, linked;
    MapAccessor acc(port);
    acc.Bind(g);
    Shape(g, 4, 4);
    Shape(linked, 4, 4);
    g.SetLinkGrid(&linked);
    for (int c = 1; c <= 4; ++c) g.SetColumnRange(c, uint16_t(1000 * c));
    for (int r = 1; r <= 4; ++r) g.SetRowRange(r, uint16_t(100 - 20 * r));
    g.SetCol(2);
    g.SetRow(3);
    ASSERT_TRUE(g.SetHeadings(2500.5, 42.5));  // halves to even
    EXPECT_EQ(g.GetColumnRange(2), 2500);
    EXPECT_EQ(g.GetRowRange(3), 42);
    // The row heading first, then the column heading, both to the ECU at once.
    ASSERT_GE(acc.loadWrites.size(), 1u);
    EXPECT_EQ(acc.loadWrites[0], (MapAccessor::PointWrite{1, 42, true}));  // descending: ECU row 1
    ASSERT_GE(acc.rpmWrites.size(), 1u);
    EXPECT_EQ(acc.rpmWrites[0], (MapAccessor::PointWrite{1, 2500, true}));
    EXPECT_EQ(linked.GetColumnRange(2), 2500);
    EXPECT_EQ(linked.GetRowRange(3), 42);

    // The screen's conversion replaces the rounding.
    g.OnUnCalcHeadingValue = [](int, int, double cv, double rv, uint16_t &cb, uint16_t &rb) {
        cb = uint16_t(cv / 10);
        rb = uint16_t(rv * 10);
    };
    ASSERT_TRUE(g.SetHeadings(25000, 4.6));
    EXPECT_EQ(g.GetColumnRange(2), 2500);
    EXPECT_EQ(g.GetRowRange(3), 46);
}

TEST(GridHeadings, OutOfSequenceIsFoundAndNeverWritten)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    TestGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    Shape(g, 4, 3);
    g.SetAllowinsert(true);
    for (int c = 1; c <= 4; ++c) g.SetColumnRange(c, uint16_t(1000 * c));
    for (int r = 1; r <= 3; ++r) g.SetRowRange(r, uint16_t(90 - 30 * r));
    EXPECT_EQ(g.CheckGridheadings(), 0);
    // A column breakpoint below its left neighbour is refused before any write.
    g.SetCol(3);
    g.SetRow(2);
    EXPECT_FALSE(g.SetHeadings(1500, 30));
    EXPECT_EQ(g.GetColumnRange(3), 3000);
    EXPECT_TRUE(acc.rpmWrites.empty() && acc.loadWrites.empty());
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("A Row or Column Heading is out of sequence")));
    // On the descending row axis a row above its upper neighbour is out of order.
    EXPECT_FALSE(g.SetHeadings(3000, 70));
    EXPECT_TRUE(acc.loadWrites.empty());
    EXPECT_TRUE(g.SetHeadings(3100, 45));
    EXPECT_EQ(g.GetColumnRange(3), 3100);

    // An axis already out of order (a loaded tune) is reported by the check.
    struct Case
    {
        std::vector<int> cols, rows;
        int result, col, row;
    };
    const Case cases[] = {
        {{1000, 900}, {60, 30}, 1, 2, 1},
        {{1000, 2000, 1500}, {60, 30}, 1, 3, 1},
        {{1000, 2000}, {30, 60}, 2, 1, 2},
        {{1000, 1000}, {60, 60}, 0, 1, 1},  // equal breakpoints are in order
    };
    for (const Case &c : cases) {
        TestGrid h;
        Shape(h, int(c.cols.size()), int(c.rows.size()));
        h.SetAllowinsert(true);
        for (size_t i = 0; i < c.cols.size(); ++i) h.SetColumnRange(int(i + 1), uint16_t(c.cols[i]));
        for (size_t i = 0; i < c.rows.size(); ++i) h.SetRowRange(int(i + 1), uint16_t(c.rows[i]));
        h.SetCol(1);
        h.SetRow(1);
        EXPECT_EQ(h.CheckGridheadings(), c.result);
        EXPECT_EQ(h.Col(), c.col);
        EXPECT_EQ(h.Row(), c.row);
        h.SetAllowinsert(false);  // fixed maps are not checked
        EXPECT_EQ(h.CheckGridheadings(), 0);
    }
}

// A breakpoint equal to its neighbour keeps the axis in order: it is taken and
// written, on ascending and descending axes, at either neighbour.
TEST(GridHeadings, ABreakpointEqualToANeighbourIsInOrder)
{
    quillon::test::ScriptedDialogs dialogs;
    struct Case
    {
        const char *what;
        int col, row;
        double colValue, rowValue;
        bool taken;
    };
    // Columns 1000, 2000, 3000, 4000 ascending; rows 60, 40, 20 descending.
    const Case cases[] = {
        {"column equal to its left neighbour", 3, 2, 2000, 40, true},
        {"column equal to its right neighbour", 3, 2, 4000, 40, true},
        {"row equal to the one above", 2, 2, 2000, 60, true},
        {"row equal to the one below", 2, 2, 2000, 20, true},
        {"the first column equal to the second", 1, 1, 2000, 60, true},
        {"the last row equal to the one above", 4, 3, 4000, 40, true},
        {"one past the right neighbour", 3, 2, 4001, 40, false},
        {"one past the row below", 2, 2, 2000, 19, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Messages.clear();
        TVykComPort port;
        TestGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        Shape(g, 4, 3);
        g.SetAllowinsert(true);
        for (int col = 1; col <= 4; ++col) g.SetColumnRange(col, uint16_t(1000 * col));
        for (int r = 1; r <= 3; ++r) g.SetRowRange(r, uint16_t(80 - 20 * r));
        g.SetCol(c.col);
        g.SetRow(c.row);
        EXPECT_EQ(g.SetHeadings(c.colValue, c.rowValue), c.taken);
        if (c.taken) {
            EXPECT_EQ(g.GetColumnRange(c.col), c.colValue);
            EXPECT_EQ(g.GetRowRange(c.row), c.rowValue);
            ASSERT_FALSE(acc.rpmWrites.empty());
            EXPECT_EQ(acc.rpmWrites[0], (MapAccessor::PointWrite{c.col - 1, uint16_t(c.colValue), true}));
            EXPECT_TRUE(dialogs.Messages.empty());
            EXPECT_EQ(g.CheckGridheadings(), 0);
        } else {
            EXPECT_TRUE(acc.rpmWrites.empty() && acc.loadWrites.empty());
            EXPECT_TRUE(dialogs.Shown(TVykGridLogic::OutOfSequenceText()));
        }
    }
}

// ------------------------------------------------------------------ live point

namespace {

// A fuel map: columns at 500 rpm steps from 500, rows (descending) at 10 kPa steps.
void FuelAxes(TestGrid &g, int Cols, int Rows)
{
    Shape(g, Cols, Rows);
    g.SetECU_ColMaxValue(uint16_t(500 * Cols + 500));
    g.SetECU_RowMaxValue(uint16_t(10 * Rows + 10));
    for (int c = 1; c <= Cols; ++c) g.SetColumnRange(c, uint16_t(500 * c));
    for (int r = 1; r <= Rows; ++r) g.SetRowRange(r, uint16_t(10 * (Rows + 1 - r)));
}

} // namespace

TEST(GridLive, CursorMovesToTheCellOnceThePointPassesHalfWay)
{
    struct Case
    {
        const char *what;
        double rpm, load;
        int col, row;
    };
    // Columns 3 and 4 hold 1000 and 2000 (see below); rows descend 80 .. 10.
    const Case cases[] = {
        {"1400 below half-way stays on 1000", 1400, 80, 3, 1},
        {"1600 past half-way moves to 2000", 1600, 80, 4, 1},
        {"below the first breakpoint", 100, 80, 1, 1},
        {"past the last boundary stays on the last column", 60000, 80, 8, 1},
        {"row: 54 is nearer 50", 1000, 54, 3, 4},
        {"row: 56 is past half-way to 60", 1000, 56, 3, 3},
        {"row below the lowest breakpoint", 1000, 0, 3, 8},
        {"row above the highest", 1000, 500, 3, 1},
    };
    for (const Case &c : cases) {
        TestGrid g;
        FuelAxes(g, 8, 8);
        g.SetColumnRange(3, 1000);
        g.SetColumnRange(4, 2000);
        g.SetColumnRange(1, 100);
        g.SetColumnRange(2, 500);
        g.CellPosition(c.rpm, c.load);
        EXPECT_EQ(g.Col(), c.col) << c.what;
        EXPECT_EQ(g.Row(), c.row) << c.what;
        EXPECT_EQ(g.GetTraceValue(c.col, c.row), 1) << c.what;
    }
    // The linked grid follows; visits count up.
    TestGrid g, linked;
    FuelAxes(g, 8, 8);
    FuelAxes(linked, 8, 8);
    g.SetLinkGrid(&linked);
    g.CellPosition(2000, 40);
    g.CellPosition(2000, 40);
    EXPECT_EQ(linked.Col(), 4);
    EXPECT_EQ(linked.Row(), 5);
    EXPECT_EQ(g.GetTraceValue(4, 5), 2);
    EXPECT_EQ(linked.GetTraceValue(4, 5), 2);
    g.ClearTrace();
    EXPECT_EQ(g.GetTraceValue(4, 5), 0);
}

TEST(GridLive, CrossHairFollowsTheLiveChannelsAndCentreFlags)
{
    TVykComPort port;
    TestGrid g;
    FuelAxes(g, 8, 8);
    g.SetECU_ComPort(&port);
    g.SetDefaultColWidth(40);
    g.SetDefaultRowHeight(20);
    g.SetRpmGaugeIndex(38);
    g.SetLoadGaugeIndex(39);
    g.SetLoadSource(0);
    Param(port, row_LoadSource1) = 3; // load in tenths of the shown value
    const auto live = [&](double rpm, double load) {
        port.FGaugesArray[38] = rpm;
        port.FGaugesArray[39] = load / 10.0;
        return g.UpdateLivePoint();
    };
    EXPECT_FALSE(live(1500, 40));  // no cross-hair flag: nothing is placed
    EXPECT_FALSE(g.LivePoint().Shown);
    g.SetchHorizontal(true);
    g.SetchVertical(true);
    g.SetAutoTuning(true);
    EXPECT_TRUE(live(1500, 40));
    TLivePoint p = g.LivePoint();
    EXPECT_TRUE(p.Shown && p.Framed);
    // On a breakpoint the point sits in the middle of its cell.
    EXPECT_EQ(p.Col, 3);
    EXPECT_EQ(p.Row, 5);
    EXPECT_EQ(p.X, 2 * 40 + 20);
    EXPECT_EQ(p.Y, 4 * 20 + 9);  // rows descend: pixels counted from the bottom
    EXPECT_TRUE(g.ColumnCenter());
    EXPECT_TRUE(g.RowCenter());
    EXPECT_FALSE(live(1500, 40));  // the same point: nothing to repaint
    // 1700 rpm is past the centre half of the 1500 cell (boundary at 1750).
    EXPECT_TRUE(live(1700, 40));
    EXPECT_EQ(g.LivePoint().Col, 3);
    EXPECT_FALSE(g.ColumnCenter());
    EXPECT_TRUE(g.RowCenter());
    // A screen's own column conversion.
    g.OnGetRawColumnValue = [](double v, double &raw) { raw = v * 2; };
    live(1000, 40);
    EXPECT_EQ(g.LivePoint().Col, 4);
    g.OnGetRawColumnValue = nullptr;

    // Absolute placement stays inside the cell of the breakpoint below the point.
    g.SetchAbsolute(true);
    live(1750, 45);
    p = g.LivePoint();
    EXPECT_TRUE(p.Absolute);
    EXPECT_EQ(p.Col, 3);
    EXPECT_EQ(p.X, 2 * 40 + 20);        // half-way to 2000
    EXPECT_EQ(p.Row, 5);                 // 40 is the breakpoint below 45
    EXPECT_EQ(p.Y, 5 * 20 - 1 - 10);     // half-way up the cell toward 50
    // Without a link nothing is placed.
    g.SetECU_ComPort(nullptr);
    EXPECT_TRUE(g.UpdateLivePoint());
    EXPECT_FALSE(g.LivePoint().Shown);
}

} // namespace grid_data_test_cases
