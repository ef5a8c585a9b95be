// The map grid's editing without a widget: steps and typed values, small and large
// selections, the value operations, linear fills, inserting and deleting rows and
// columns, creating a map, the key handlers, copy mode and the space bar.
#include <gtest/gtest.h>

#include <stdexcept>

#include "GridTestUtil.h"
#include "ScriptedDialogs.h"
#include "platform/NumberFormat.h"

using namespace gridtest;

namespace {

// A grid with a recording accessor and Cols x Rows cells.
struct Fixture
{
    UnopenedPort port;
    TestGrid g;
    MapAccessor acc{port};
    Fixture(int Cols, int Rows)
    {
        acc.Bind(g);
        Shape(g, Cols, Rows);
    }
    void Row(int ARow, std::vector<int> Values)
    {
        for (size_t i = 0; i < Values.size(); ++i) g.SetBaseValue(int(i + 1), ARow, uint16_t(Values[i]));
    }
};

} // namespace

// ------------------------------------------------------------------ steps

TEST(GridSteps, StepsAndTypedValuesStayWithinTheLimits)
{
    struct Case
    {
        const char *what;
        double inc;
        bool loop;
        int lower, upper;
        int raw;
        QString text;  // the cell's text before the step (empty: the raw value's)
        QChar key;
        int expected;
    };
    const Case cases[] = {
        {"a step of 2.5 rounds to 2", 2.5, false, 0, 255, 100, {}, u'+', 102},
        {"and down", 2.5, false, 0, 255, 100, {}, u'-', 98},
        {"a step of 3.5 rounds to 4", 3.5, false, 0, 255, 100, {}, u'+', 104},
        {"at the upper limit it stays", 1, false, 0, 200, 200, {}, u'+', 200},
        {"or wraps to the lower one", 1, true, 10, 200, 200, {}, u'+', 10},
        {"below the lower limit it stays", 5, false, 0, 255, 3, {}, u'-', 3},
        {"or wraps to the upper one", 5, true, 0, 250, 3, {}, u'-', 250},
        {"an empty cell counts as 0", 1, false, 0, 255, 0, QStringLiteral(""), u'+', 1},
        // The emptied text shows 0 first; the step itself starts from the raw value.
        {"an emptied cell steps from its raw value", 1, false, 0, 255, 50, QStringLiteral(""), u'+', 51},
        {"and down", 1, false, 0, 255, 50, QStringLiteral(""), u'-', 49},
        {"Enter takes the typed text", 1, false, 0, 255, 7, QStringLiteral("123"), u'R', 123},
        // A step that lands exactly on a limit is taken (typed values outside the
        // limits are refused: RangeRuleTest).
        {"a step landing on the upper limit", 5, false, 0, 200, 195, {}, u'+', 200},
        {"a step landing on the lower limit", 5, false, 10, 200, 15, {}, u'-', 10},
        {"a step landing on 0", 5, false, 0, 200, 5, {}, u'-', 0},
        {"a step passing the upper limit by one", 5, false, 0, 200, 196, {}, u'+', 196},
    };
    for (const Case &c : cases) {
        Fixture f(3, 3);
        f.g.SetECU_CellInc(c.inc);
        f.g.SetLoopIncrement(c.loop);
        f.g.SetECU_LowerLimit(uint16_t(c.lower));
        f.g.SetECU_UpperLimit(uint16_t(c.upper));
        f.g.SetBaseValue(2, 2, uint16_t(c.raw));
        if (!c.text.isNull()) f.g.SetCells(2, 2, c.text);
        f.g.SetCol(2);
        f.g.SetRow(2);
        std::vector<std::tuple<QChar, int, int, int, int>> pressed;
        f.g.OnSGkeyPressed = [&](QChar k, int col, int row, int o, int n) { pressed.emplace_back(k, col, row, o, n); };
        f.g.SGKeyPress(c.key);
        EXPECT_EQ(f.g.GetBaseValue(2, 2), c.expected) << c.what;
        ASSERT_EQ(f.acc.cellWrites.size(), 1u) << c.what;
        EXPECT_EQ(f.acc.cellWrites[0].Value, c.expected) << c.what;
        EXPECT_TRUE(f.acc.cellWrites[0].Update) << c.what;  // one cell goes to the ECU at once
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_EQ(pressed[0], std::make_tuple(c.key, 2, 2, c.raw, c.expected)) << c.what;
    }
}

TEST(GridSteps, TextThatIsNoNumberKeepsTheValue)
{
    quillon::test::ScriptedDialogs dialogs;
    Fixture f(3, 3);
    f.g.SetBaseValue(2, 2, 50);
    f.g.SetCells(2, 2, QStringLiteral("5x"));
    f.g.SetCol(2);
    f.g.SetRow(2);
    f.g.SGKeyPress(u'R');
    EXPECT_EQ(f.g.GetBaseValue(2, 2), 50);
    EXPECT_EQ(f.g.Cells(2, 2), QStringLiteral("0050"));  // shows its value again
    EXPECT_TRUE(f.acc.cellWrites.empty());
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST(GridSteps, SmallSelectionsGoToTheEcuCellByCellLargeOnesAsBlocks)
{
    struct Case
    {
        TGridRect selection;
        bool small;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, true},
        {{1, 1, 20, 1}, true},   // 1 x 20: (20 - 1) x 0
        {{1, 1, 1, 20}, true},
        {{1, 1, 2, 2}, true},    // 1 x 1
        {{1, 1, 2, 3}, false},   // 1 x 2
        {{1, 1, 3, 3}, false},
    };
    for (const Case &c : cases) {
        Fixture f(24, 24);
        f.g.SetECU_CellInc(1);
        f.g.SetSelection(c.selection);
        const int cells = (c.selection.Right - c.selection.Left + 1) * (c.selection.Bottom - c.selection.Top + 1);
        f.g.SGKeyPress(u'+');
        EXPECT_EQ(f.acc.Immediate(), c.small ? cells : 0);
        EXPECT_EQ(f.acc.ImageOnly(), c.small ? 0 : cells);
        EXPECT_EQ(f.g.GetBaseValue(c.selection.Right, c.selection.Bottom), 1);
        EXPECT_EQ(f.g.GetBaseValue(c.selection.Right + 1, c.selection.Bottom), 0);
    }
}

// ------------------------------------------------------------------ value operations

TEST(GridValueOps, PercentAmountAndValueKeepCellsWithinAByte)
{
    Fixture f(4, 1);
    f.Row(1, {200, 250, 0, 20});
    f.g.SetSelection({1, 1, 4, 1});
    int refreshes = 0;
    f.g.OnRefreshevent = [&] { ++refreshes; };
    EXPECT_EQ(f.g.AdjustGrid(0.1), 0);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{220, 255, 0, 22}));
    f.g.AdjustGrid(-2);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{0, 0, 0, 0}));
    f.Row(1, {250, 100, 5, 0});
    f.g.AdjustGridbyValue(10);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{255, 110, 15, 10}));  // 260 is held to the limit
    f.g.AdjustGridbyValue(-12);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{243, 98, 3, 0}));     // and -2 to 0
    f.g.SetGrid(300);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{255, 255, 255, 255}));
    f.g.SetGrid(12.9);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{12, 12, 12, 12}));
    f.g.SetGrid(-5);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(refreshes, 7);
    // Every change goes to the image only, to be committed by blocks.
    EXPECT_EQ(f.acc.Immediate(), 0);
    EXPECT_EQ(f.acc.ImageOnly(), 7 * 4);
}

TEST(GridValueOps, AnAmountInShownUnitsChangesEachCellAsShown)
{
    // Milliseconds: raw / 40 ms. Each cell changes by 0.5 ms as shown, held to the
    // range as shown (0 to 6.375 ms), and goes back to raw.
    Fixture f(3, 1);
    f.g.SetMilliseconds(true);
    f.g.SetECU_CellDisplay(QStringLiteral("##0.00"));
    f.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 40.0; };
    std::vector<QString> asked;
    f.g.OnUnCalcCellValue = [&](int, int, const QString &text, int &raw) {
        asked.push_back(text);
        raw = int(quillon::StrToFloat(text).value_or(0) * 40);
    };
    f.Row(1, {240, 230, 10});
    f.g.SetSelection({1, 1, 3, 1});
    asked.clear(); // showing a cell reads its text back too
    f.g.AdjustGridbyValue(0.5);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{255, 250, 30}));  // 6.5 ms is held to 6.375
    EXPECT_EQ(asked.front(), QStringLiteral("6.375"));
    f.g.SetGrid(2.0);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{80, 80, 80}));
    EXPECT_EQ(f.g.Cells(1, 1), QStringLiteral("2.00"));
}

TEST(GridValueOps, PercentChangesRoundHalfToEvenAndTheAmountReachesBothEnds)
{
    struct Case { std::vector<int> cells; double pct; double amount; std::vector<int> byPct, byAmount; };
    const Case cases[] = {
        // 0.5, 1.5, 2.5 and 3.5 of a change: half to even, never truncated or raised.
        {{5, 15, 25, 35}, 0.1, 0, {5, 17, 27, 39}, {5, 15, 25, 35}},
        {{5, 15, 25, 35}, -0.1, 0, {5, 13, 23, 31}, {5, 15, 25, 35}},
        // An amount landing exactly on 255 or on 0 is taken as it is.
        {{250, 5}, 0, 5, {250, 5}, {255, 10}},
        {{250, 5}, 0, -5, {250, 5}, {245, 0}},
    };
    for (const Case &c : cases) {
        Fixture f(int(c.cells.size()), 1);
        f.Row(1, c.cells);
        f.g.SetSelection({1, 1, int(c.cells.size()), 1});
        f.g.AdjustGrid(c.pct);
        EXPECT_EQ(RowValues(f.g, 1), c.byPct) << c.pct;
        f.Row(1, c.cells);
        f.g.AdjustGridbyValue(c.amount);
        EXPECT_EQ(RowValues(f.g, 1), c.byAmount) << c.amount;
    }
}

TEST(GridValueOps, TheSaturationTestCountsAtItsThresholds)
{
    struct Case { int cell; double factor; int counted; };
    const Case cases[] = {
        {254, 1.0, 0},   // stays below the top
        {254, 1.004, 1}, // 255.02 rounds to the top: saturates
        {253, 1.004, 0}, // 254.01: still below
        {255, 1.5, 0},   // already at the top
        {1, 0.4, 1},     // rounds to 0
        {1, 0.6, 0},     // rounds to 1
        {0, 0.4, 0},     // already 0
    };
    for (const Case &c : cases) {
        Fixture f(1, 1);
        f.Row(1, {c.cell});
        EXPECT_EQ(f.g.TestPercentChange(c.factor), c.counted) << c.cell << " x " << c.factor;
    }
}

TEST(GridValueOps, TrimScalesTheWholeMapAndTheTestCountsSaturation)
{
    Fixture f(5, 2);
    f.Row(1, {240, 0, 255, 100, 1});
    f.Row(2, {10, 20, 30, 40, 50});
    f.g.SetSelection({1, 1, 1, 1});  // trimming ignores the selection
    EXPECT_EQ(f.g.TestPercentChange(1.1), 1);  // 240 but not 255
    EXPECT_EQ(f.g.TestPercentChange(0.4), 1);  // 1 would become 0
    EXPECT_EQ(f.g.TrimGrid(1.1), 0);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{255, 0, 255, 110, 1}));
    EXPECT_EQ(RowValues(f.g, 2), (std::vector<int>{11, 22, 33, 44, 55}));
    f.g.TrimGrid(-1);
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{1, 0, 1, 1, 1}));  // negative results become 1
    EXPECT_EQ(f.acc.Immediate(), 0);
}

TEST(GridValueOps, LinearFillsBetweenTheSelectionsEnds)
{
    Fixture f(5, 3);
    f.Row(1, {10, 0, 0, 0, 20});
    f.Row(2, {20, 7, 7, 7, 10});
    f.Row(3, {1, 2, 3, 4, 5});
    f.g.SetSelection({1, 1, 5, 2});
    f.g.ExtrapColumns();
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{10, 12, 14, 16, 20}));
    EXPECT_EQ(RowValues(f.g, 2), (std::vector<int>{20, 18, 16, 14, 10}));  // the step -2.5 goes toward zero
    EXPECT_EQ(RowValues(f.g, 3), (std::vector<int>{1, 2, 3, 4, 5}));       // outside the selection
    EXPECT_EQ(f.acc.ImageOnly(), 6);
    // The step divides by the selection's width less one: 100 over four steps is 25
    // (over five it would be 20), so the divisor shows.
    f.Row(3, {0, 9, 9, 9, 100});
    f.g.SetSelection({1, 3, 5, 3});
    f.g.ExtrapColumns();
    EXPECT_EQ(RowValues(f.g, 3), (std::vector<int>{0, 25, 50, 75, 100}));
    f.Row(3, {1, 2, 3, 4, 5});
    // Down a column.
    f.g.SetSelection({1, 1, 1, 3});
    f.g.ExtrapRows();
    EXPECT_EQ(f.g.GetBaseValue(1, 2), 6);  // 10 + (1 - 10) div 2
    // Two columns have nothing between them.
    f.g.SetSelection({2, 1, 3, 1});
    f.g.ExtrapColumns();
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{10, 12, 14, 16, 20}));
    // Breakpoints, without a write.
    for (int c = 1; c <= 5; ++c) f.g.SetColumnRange(c, 0);
    f.g.SetColumnRange(1, 1000);
    f.g.SetColumnRange(5, 3000);
    f.g.SetSelection({1, 1, 5, 1});
    const size_t before = f.acc.rpmWrites.size();
    f.g.ExtrapColumnHeadings();
    EXPECT_EQ(ColumnBreakpoints(f.g), (std::vector<int>{1000, 1500, 2000, 2500, 3000}));
    EXPECT_EQ(f.g.Cells(3, 0), QStringLiteral("2000"));
    f.g.SetRowRange(1, 90);
    f.g.SetRowRange(3, 30);
    f.g.SetSelection({1, 1, 1, 3});
    f.g.ExtrapRowHeadings();
    EXPECT_EQ(f.g.GetRowRange(2), 60);
    EXPECT_EQ(f.acc.rpmWrites.size(), before);
}

// ------------------------------------------------------------------ structure

TEST(GridStructure, InsertingAColumnHalvesBetweenItsNeighbours)
{
    Fixture f(4, 2);
    TestGrid linked;
    Shape(linked, 4, 2);
    f.g.SetLinkGrid(&linked);
    f.g.SetAllowinsert(true);
    const std::vector<int> bps{500, 1000, 2000, 3000};
    for (int c = 1; c <= 4; ++c) {
        f.g.SetColumnRange(c, uint16_t(bps[size_t(c - 1)]));
        linked.SetColumnRange(c, uint16_t(bps[size_t(c - 1)]));
    }
    f.Row(1, {10, 20, 41, 50});
    f.g.SetHoldValue(3, 1, 41);
    f.g.SetRow(1);
    std::vector<std::pair<int, int>> after;
    f.g.OnAfterInsert = [&](int c, int r) { after.emplace_back(c, r); };
    f.g.insertColright(3);
    EXPECT_EQ(f.g.ColCount(), 6);
    EXPECT_EQ(ColumnBreakpoints(f.g), (std::vector<int>{500, 1000, 1500, 2000, 3000}));
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{10, 20, 31, 41, 50}));  // 30.5 toward the right
    EXPECT_EQ(f.g.GetHoldValue(4, 1), 41);  // hold copies move with their cells
    EXPECT_EQ(f.g.Cells(3, 0), QStringLiteral("1500"));
    EXPECT_EQ(f.g.Cells(4, 1), QStringLiteral("0041"));
    EXPECT_EQ(f.g.Cells(0, 0), QStringLiteral("2/5"));
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(f.acc.ImageOnly(), 10);  // the whole map was written
    EXPECT_EQ(ColumnBreakpoints(linked), (std::vector<int>{500, 1000, 1500, 2000, 3000}));
    // Deleting toward the left removes the column before it.
    f.g.DeleteColleft(3);
    EXPECT_EQ(ColumnBreakpoints(f.g), (std::vector<int>{500, 1500, 2000, 3000}));
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{10, 31, 41, 50}));
    EXPECT_EQ(ColumnBreakpoints(linked), (std::vector<int>{500, 1500, 2000, 3000}));
    // Column 1 has nothing to its left.
    f.g.DeleteColleft(1);
    EXPECT_EQ(f.g.ColCount(), 5);
}

TEST(GridStructure, RefusalsLimitsAndFixedColumns)
{
    struct Case
    {
        const char *what;
        int cols;
        bool fixed;
        bool refuse;
        int expectedCols;
        bool written;
    };
    const Case cases[] = {
        {"room for one more", 4, false, false, 6, true},
        {"a full map is refused before it is asked: no column, nothing written", 48, false, false, 49, false},
        {"the screen refuses", 4, false, true, 5, false},
        {"fixed columns", 4, true, false, 5, false},
    };
    for (const Case &c : cases) {
        Fixture f(c.cols, 1);
        f.g.SetFixedColumns(c.fixed);
        f.g.OnBeforeInsertCol = [&](int, bool &accept) { accept = !c.refuse; };
        f.g.insertColright(2);
        EXPECT_EQ(f.g.ColCount(), c.expectedCols) << c.what;
        EXPECT_EQ(!f.acc.cellWrites.empty(), c.written) << c.what;
    }
    Fixture f(3, 3);
    bool asked = false;
    f.g.OnBeforeRemove = [&](int, int, bool &accept) {
        asked = true;
        accept = false;
    };
    f.g.DeleteColleft(2);
    f.g.DeleteRowUp(2);
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.g.ColCount(), 4);
    EXPECT_EQ(f.g.RowCount(), 4);
}

TEST(GridStructure, InsertingARowAboveTheFirstUsesTheAxisEnd)
{
    struct Case
    {
        bool descending;
        int cell, breakpoint;
    };
    // Row 1 holds cell 100 and breakpoint 80; upper limit 255, row maximum 100.
    const Case cases[] = {
        {true, 177, 190},  // 100 + (255 - 100) div 2, 80 + (300 - 80) div 2
        {false, 50, 40},   // half of the row after it
    };
    for (const Case &c : cases) {
        Fixture f(2, 2);
        f.g.SetECU_DescendingRows(c.descending);
        f.g.SetECU_RowMaxValue(100);
        f.g.SetRowRange(1, 80);
        f.g.SetRowRange(2, 40);
        f.g.SetBaseValue(1, 1, 100);
        f.g.SetBaseValue(1, 2, 60);
        f.g.insertrowDown(1);
        EXPECT_EQ(f.g.RowCount(), 4);
        EXPECT_EQ(f.g.GetBaseValue(1, 1), c.cell);
        EXPECT_EQ(f.g.GetRowRange(1), c.breakpoint);
        EXPECT_EQ(f.g.GetBaseValue(1, 2), 100);
        EXPECT_EQ(RowBreakpoints(f.g), (std::vector<int>{c.breakpoint, 80, 40}));
        f.g.DeleteRowUp(2);  // removes row 1 again
        EXPECT_EQ(RowBreakpoints(f.g), (std::vector<int>{80, 40}));
        EXPECT_EQ(f.g.GetBaseValue(1, 2), 60);
    }
}

TEST(GridStructure, CreateMapSpacesTheAxesEvenly)
{
    Fixture f(2, 2);
    f.g.SetBaseValue(1, 1, 42);
    ASSERT_TRUE(f.g.CreateMAP(7000, 100, 16, 8, true, true, false));
    EXPECT_EQ(f.g.ColCount(), 17);
    EXPECT_EQ(f.g.RowCount(), 9);
    const std::vector<int> cols = ColumnBreakpoints(f.g);
    EXPECT_EQ(cols[1], 466);
    EXPECT_EQ(cols.back(), 6990);
    EXPECT_EQ(cols.front(), 0);
    // Rows descend: row 1 holds the highest, 7 x 14.
    EXPECT_EQ(RowBreakpoints(f.g), (std::vector<int>{98, 84, 70, 56, 42, 28, 14, 0}));
    EXPECT_EQ(f.g.Cells(0, 0), QStringLiteral("8/16"));
    EXPECT_TRUE(f.acc.cellWrites.empty());
    // Written: every cell of the new layout once, then the breakpoints and the end
    // marker, each at once.
    f.g.CreateMAP(7000, 100, 16, 8, true, false, true);
    EXPECT_EQ(f.acc.cellWrites.size(), 16u * 8u);
    EXPECT_EQ(f.acc.Immediate(), 16 * 8);
    EXPECT_EQ(f.acc.rpmWrites.size(), 17u);
    for (const auto &w : f.acc.rpmWrites) EXPECT_TRUE(w.Update);
    EXPECT_TRUE(f.acc.loadWrites.empty()) << "the rows were not asked for";
    EXPECT_EQ(f.acc.rpm[0], 0);
    EXPECT_EQ(f.acc.rpm[15], 6990);
    EXPECT_EQ(f.acc.rpm[16], 0xFFFF) << "the end marker follows the last breakpoint";

    // Counts that cannot make an axis are refused and change nothing.
    struct Case
    {
        int cols, rows;
        bool createCols, createRows;
        bool accepted;
    };
    const Case cases[] = {
        {1, 8, true, true, false}, {49, 8, true, true, false}, {16, 1, true, true, false},
        {16, 33, true, true, false}, {1, 33, false, false, true}, {48, 32, true, true, true},
        {2, 2, true, true, true},
    };
    for (const Case &c : cases) {
        Fixture h(3, 3);
        EXPECT_EQ(h.g.CreateMAP(7000, 100, c.cols, c.rows, c.createCols, c.createRows, false), c.accepted)
            << c.cols << "x" << c.rows;
        if (!c.accepted) {
            EXPECT_EQ(h.g.ColCount(), 4);
        }
    }
}

// A 3 x 2 map (rows descending): speeds 1000, 2000, 3000 and loads 100, 200 at the
// ECU's columns and rows 0 to 2 and 0 to 1, its ECU cell (column c, row r) holding
// 10 x c + 100 x r + 10. Its breakpoints and cells as the ECU holds them, read.
void ThreeByTwoMap(Fixture &F, MapAccessor &Acc)
{
    for (int c = 1; c <= 3; ++c) F.g.SetColumnRange(c, uint16_t(1000 * c));
    F.g.SetRowRange(1, 200);
    F.g.SetRowRange(2, 100);
    for (int ec = 0; ec < 3; ++ec)
        for (int er = 0; er < 2; ++er) Acc.cells[{ec, er}] = uint16_t(10 * ec + 100 * er + 10);
    for (int gc = 1; gc <= 3; ++gc)
        for (int gr = 1; gr <= 2; ++gr) F.g.ReadFromECU(gc, gr);
    Acc.cellWrites.clear();
}

// The grid's cells by the ECU's rows (row 0 first), each left to right.
std::vector<std::vector<int>> CellsByEcuRow(const TVykGridLogic &G)
{
    std::vector<std::vector<int>> rows;
    for (int r = G.RowCount() - 1; r >= 1; --r) rows.push_back(RowValues(G, r));
    return rows;
}

TEST(GridStructure, ANewGridHoldsTheOldMapAtItsNewBreakpoints)
{
    // New speeds from 0 to 4000 and loads from 0 to 300: 4 columns at 0, 1333, 2666 and
    // 3999; 3 rows at 0, 150 and 300. A speed of 1333 lies a third of the way from 1000
    // to 2000 (cell 13.3, rounded to 13); below 1000 and above 3000 the edge columns
    // hold on.
    struct Case
    {
        const char *what;
        int cols, rows;
        bool createCols, createRows;
        int upper;
        std::vector<std::vector<int>> byEcuRow;
    };
    const Case cases[] = {
        {"columns between the old breakpoints and beyond their ends", 4, 2, true, false, 255,
         {{10, 13, 27, 30}, {110, 113, 127, 130}}},
        {"rows between the old breakpoints and beyond their ends", 3, 3, false, true, 255,
         {{10, 20, 30}, {60, 70, 80}, {110, 120, 130}}},
        {"both axes: bilinear", 4, 3, true, true, 255, {{10, 13, 27, 30}, {60, 63, 77, 80}, {110, 113, 127, 130}}},
        {"breakpoints on the old ones give the old cells", 5, 2, true, false, 255,
         {{10, 10, 20, 30, 30}, {110, 110, 120, 130, 130}}},
        {"a shorter axis reads the old map at its ends", 2, 2, true, false, 255, {{10, 30}, {110, 130}}},
        {"held to the cells' range", 4, 2, true, false, 120, {{10, 13, 27, 30}, {110, 113, 120, 120}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(3, 2);
        f.g.SetECU_UpperLimit(uint16_t(c.upper));
        ThreeByTwoMap(f, f.acc);
        ASSERT_TRUE(f.g.CreateMAP(4000, 300, c.cols, c.rows, c.createCols, c.createRows, true));
        EXPECT_EQ(CellsByEcuRow(f.g), c.byEcuRow);
        // The ECU holds what the grid shows at every place, each cell written once; the
        // analyser's base values moved with the cells.
        EXPECT_EQ(f.acc.cellWrites.size(), size_t(c.cols * c.rows));
        for (int r = 1; r < f.g.RowCount(); ++r)
            for (int col = 1; col < f.g.ColCount(); ++col) {
                EXPECT_EQ(f.acc.cells[std::pair(f.g.EcuColumn(col), f.g.EcuRow(r))], f.g.GetBaseValue(col, r))
                    << col << "," << r;
                EXPECT_EQ(f.g.GetHoldValue(col, r), f.g.GetBaseValue(col, r)) << col << "," << r;
            }
    }
}

TEST(GridStructure, ANewGridReachesTheLinkedGridsAtTheirNewBreakpoints)
{
    // Map 1 owns the axes; map 2 and a target map take them from it; a temperature map
    // keeps its fixed columns (its rows are map 1's); a grid of its own axes further on
    // is created alike. Each holds its own values over the same 3 x 2 breakpoints.
    Fixture map1(3, 2);
    UnopenedPort port2;
    TestGrid map2, target, temps, own;
    MapAccessor acc2(port2), accTarget(port2), accTemps(port2), accOwn(port2);
    acc2.Bind(map2);
    accTarget.Bind(target);
    accTemps.Bind(temps);
    accOwn.Bind(own);
    for (TestGrid *g : {&map2, &target, &temps}) {
        Shape(*g, 3, 2);
        g->SetParentGrid(&map1.g);
    }
    Shape(own, 3, 2);
    temps.SetFixedColumns(true);
    map1.g.SetLinkGrid(&map2);
    map2.SetLinkGrid(&target);
    target.SetLinkGrid(&temps);
    temps.SetLinkGrid(&own);
    ThreeByTwoMap(map1, map1.acc);
    for (TestGrid *g : {&map2, &target, &temps, &own}) {
        for (int c = 1; c <= 3; ++c) g->SetColumnRange(c, uint16_t(1000 * c));
        g->SetRowRange(1, 200);
        g->SetRowRange(2, 100);
    }
    for (int c = 1; c <= 3; ++c) temps.SetColumnRange(c, uint16_t(10 * c));
    for (int ec = 0; ec < 3; ++ec)
        for (int er = 0; er < 2; ++er) {
            acc2.cells[{ec, er}] = uint16_t(20 * ec + 100 * er + 20);
            accTarget.cells[{ec, er}] = 147;
            accTemps.cells[{ec, er}] = uint16_t(100 + 10 * er + ec);
            accOwn.cells[{ec, er}] = uint16_t(5 + ec);
        }
    for (TestGrid *g : {&map2, &target, &temps, &own})
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 2; ++r) g->ReadFromECU(c, r);
    for (MapAccessor *a : {&acc2, &accTarget, &accTemps, &accOwn}) a->cellWrites.clear();

    // Speeds 0, 2000, 4000, 6000; loads 0, 150, 300.
    ASSERT_TRUE(map1.g.CreateMAP(6000, 300, 4, 3, true, true, true));

    struct Expect
    {
        const char *what;
        TestGrid *g;
        MapAccessor *acc;
        int cols, rows;
        std::vector<std::vector<int>> byEcuRow;
        int firstBreakpoint, lastBreakpoint;
    };
    const Expect expects[] = {
        {"map 2 follows, read at the new breakpoints", &map2, &acc2, 5, 4,
         {{20, 40, 60, 60}, {70, 90, 110, 110}, {120, 140, 160, 160}}, 0, 6000},
        {"the target follows", &target, &accTarget, 5, 4, {{147, 147, 147, 147}, {147, 147, 147, 147}, {147, 147, 147, 147}},
         0, 6000},
        {"the temperature map keeps its columns and takes the new rows", &temps, &accTemps, 4, 4,
         {{100, 101, 102}, {105, 106, 107}, {110, 111, 112}}, 10, 30},
        {"a grid of its own axes is created alike", &own, &accOwn, 5, 4, {{5, 6, 7, 7}, {5, 6, 7, 7}, {5, 6, 7, 7}}, 0,
         6000},
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.g->ColCount(), e.cols);
        EXPECT_EQ(e.g->RowCount(), e.rows);
        EXPECT_EQ(CellsByEcuRow(*e.g), e.byEcuRow);
        EXPECT_EQ(e.acc->cellWrites.size(), size_t((e.cols - 1) * (e.rows - 1))) << "every cell of the new layout";
        EXPECT_EQ(ColumnBreakpoints(*e.g).front(), e.firstBreakpoint);
        EXPECT_EQ(ColumnBreakpoints(*e.g).back(), e.lastBreakpoint);
        EXPECT_EQ(RowBreakpoints(*e.g), (std::vector<int>{300, 150, 0}));
    }
    EXPECT_TRUE(acc2.rpmWrites.empty()) << "the axes are map 1's to write";
}

// ------------------------------------------------------------------ keys

TEST(GridKeys, EnterAndThePageKeysStepTheSelection)
{
    struct Case
    {
        int key;
        bool reverse;
        int expected;
    };
    const Case cases[] = {
        {kKeyPageUp, false, 101}, {kKeyPageDown, false, 99}, {kKeyPageUp, true, 99},
        {kKeyPageDown, true, 101}, {13, false, 55},  // Enter takes the cell's text
    };
    for (const Case &c : cases) {
        Fixture f(2, 2);
        f.g.SetECU_CellInc(1);
        f.g.SetKeyReverse(c.reverse);
        f.g.SetBaseValue(1, 1, 100);
        f.g.SetCells(1, 1, QStringLiteral("55"));
        if (c.key != 13) f.g.SetCells(1, 1, QStringLiteral("0100"));
        f.g.SetCol(1);
        f.g.SetRow(1);
        EXPECT_TRUE(f.g.KeyDown(c.key, 0)) << c.key;
        EXPECT_EQ(f.g.GetBaseValue(1, 1), c.expected) << c.key;
        EXPECT_FALSE(f.g.Busy());
    }
    // With Ctrl or Alt held the page keys do not step.
    Fixture f(2, 2);
    f.g.SetECU_CellInc(1);
    f.g.SetBaseValue(1, 1, 100);
    EXPECT_FALSE(f.g.KeyDown(kKeyPageUp, ssCtrl));  // left to the widget
    EXPECT_EQ(f.g.GetBaseValue(1, 1), 100);
}

TEST(GridKeys, PageKeysArrivingDuringAWriteCountOthersAreSwallowedAndTheFlagAlwaysClears)
{
    Fixture f(2, 2);
    f.g.SetECU_CellInc(1);
    f.g.SetBaseValue(1, 1, 10);
    f.g.SetCol(1);
    f.g.SetRow(1);
    // Keys that reach the grid while its step waits for the ECU: the page keys are
    // done after it, in order; a value entry is not opened.
    bool nestedTaken = false;
    TCharResult nestedChar = TCharResult::Pass;
    int nested = 0;
    f.g.OnSGkeyPressed = [&](QChar, int, int, int, int) {
        if (nested++ > 0) return;
        nestedTaken = f.g.KeyDown(kKeyPageUp, 0);
        f.g.KeyDown(kKeyPageDown, 0);
        f.g.KeyDown(kKeyPageUp, 0);
        nestedChar = f.g.KeyPress(u'%');
    };
    f.g.KeyDown(kKeyPageUp, 0);
    EXPECT_TRUE(nestedTaken);
    EXPECT_EQ(nestedChar, TCharResult::Drop);
    EXPECT_EQ(nested, 4);
    EXPECT_EQ(f.g.GetBaseValue(1, 1), 12);  // up, then up, down, up
    EXPECT_TRUE(f.g.Asked.empty());
    // An error raised inside a key's work leaves the grid taking keys, and no step
    // queued before it runs later.
    f.g.OnSGkeyPressed = [&](QChar, int, int, int, int) {
        f.g.KeyDown(kKeyPageUp, 0);
        throw std::runtime_error("conversion failed");
    };
    EXPECT_THROW(f.g.KeyDown(kKeyPageUp, 0), std::runtime_error);
    EXPECT_FALSE(f.g.Busy());
    f.g.OnSGkeyPressed = nullptr;
    EXPECT_TRUE(f.g.KeyDown(kKeyPageUp, 0));
    EXPECT_EQ(f.g.GetBaseValue(1, 1), 14);
}

TEST(GridKeys, CharactersOpenTheValueEntryOrGoIntoTheCell)
{
    struct Case
    {
        QChar key;
        std::optional<double> entry;
        TCharResult result;
        std::vector<int> row;  // cells after the key (were 100, 200)
    };
    const Case cases[] = {
        {u'%', 0.1, TCharResult::Consumed, {110, 220}},
        {u'$', -0.1, TCharResult::Consumed, {90, 180}},
        {u'+', 5.0, TCharResult::Consumed, {105, 205}},
        {u'=', 7.0, TCharResult::Consumed, {7, 7}},
        {u'%', std::nullopt, TCharResult::Consumed, {100, 200}},  // cancelled: nothing changes
        {u'5', std::nullopt, TCharResult::Pass, {100, 200}},
        {u'-', std::nullopt, TCharResult::Pass, {100, 200}},
        {u'.', std::nullopt, TCharResult::Pass, {100, 200}},
        {u'a', std::nullopt, TCharResult::DropAndClose, {100, 200}},
        {QChar(8), std::nullopt, TCharResult::Drop, {100, 200}},
        {u' ', std::nullopt, TCharResult::DropAndClose, {100, 200}},  // no link: space is just a character
    };
    for (const Case &c : cases) {
        TestGrid g;
        Shape(g, 2, 1);
        g.SetBaseValue(1, 1, 100);
        g.SetBaseValue(2, 1, 200);
        g.SetSelection({1, 1, 2, 1});
        g.Entries.push_back(c.entry);
        EXPECT_EQ(g.KeyPress(c.key), c.result) << QString(c.key).toStdString();
        EXPECT_EQ(RowValues(g, 1), c.row) << QString(c.key).toStdString();
    }
}

TEST(GridKeys, CopyModeHoldsTheCellAndTheUsersNextSelectionReceivesIt)
{
    Fixture f(4, 4);
    f.g.SetBaseValue(1, 1, 120);
    f.g.SetCol(1);
    f.g.SetRow(1);
    EXPECT_TRUE(f.g.KeyDown(kKeyAlt, ssAlt));
    EXPECT_TRUE(f.g.CopyCell());
    EXPECT_EQ(f.g.HoldValue(), 120);
    EXPECT_TRUE(f.g.KeyDown(kKeyPageUp, ssAlt));  // keys are swallowed in copy mode
    // A cursor move by the program (the live cursor) pastes nothing.
    f.g.CellPosition(0, 0);
    EXPECT_TRUE(f.acc.cellWrites.empty());
    UserSelects(f.g, 3, 2);
    EXPECT_EQ(f.g.GetBaseValue(3, 2), 120);
    ASSERT_EQ(f.acc.cellWrites.size(), 1u);
    EXPECT_TRUE(f.acc.cellWrites[0].Update);
    EXPECT_FALSE(f.g.CopyCell());
    UserSelects(f.g, 4, 4);  // copy mode is over
    EXPECT_EQ(f.g.GetBaseValue(4, 4), 0);
    // Alt going up ends it without a paste.
    f.g.KeyDown(kKeyAlt, ssAlt);
    f.g.KeyUp(kKeyAlt, 0);
    UserSelects(f.g, 2, 2);
    EXPECT_EQ(f.g.GetBaseValue(2, 2), 0);

    // The keyboard form: Ctrl+C, then an arrow key or a click pastes; Escape cancels.
    f.g.SetBaseValue(2, 2, 77);
    EXPECT_TRUE(f.g.KeyDown('C', ssCtrl));
    EXPECT_TRUE(f.g.CopyCell());
    f.g.KeyUp(kKeyAlt, 0);  // no Alt involved: still copying
    EXPECT_FALSE(f.g.KeyDown(kKeyRight, 0));  // the widget moves the cursor
    EXPECT_TRUE(f.g.KeyDown(kKeyPageUp, 0));   // other keys are swallowed
    UserSelects(f.g, 3, 2);
    EXPECT_EQ(f.g.GetBaseValue(3, 2), 77);
    f.g.KeyDown('C', ssCtrl);
    EXPECT_TRUE(f.g.KeyDown(kKeyEscape, 0));
    EXPECT_FALSE(f.g.CopyCell());
    UserSelects(f.g, 4, 3);
    EXPECT_EQ(f.g.GetBaseValue(4, 3), 0);
}

TEST(GridKeys, CtrlArrowsChangeTheStructureOfVariableMapsOnly)
{
    struct Case
    {
        int key;
        bool allowInsert;
        int col, row;          // current cell before
        int cols, rows;        // data cells after
        int newCol, newRow;    // current cell after
    };
    // A 4 x 4 map.
    const Case cases[] = {
        {kKeyRight, true, 2, 2, 5, 4, 2, 2},
        {kKeyLeft, true, 3, 2, 3, 4, 2, 2},   // the cursor follows its cell
        {kKeyLeft, true, 4, 2, 3, 4, 3, 2},   // the last column
        {kKeyLeft, true, 1, 2, 4, 4, 1, 2},   // nothing left of column 1
        {kKeyDown, true, 2, 3, 4, 5, 2, 3},
        {kKeyUp, true, 2, 3, 4, 3, 2, 2},
        {kKeyRight, false, 2, 2, 4, 4, 2, 2},
        {kKeyUp, false, 2, 3, 4, 4, 2, 3},    // rows are as fixed as columns
    };
    for (const Case &c : cases) {
        Fixture f(4, 4);
        f.g.SetAllowinsert(c.allowInsert);
        f.g.SetCol(c.col);
        f.g.SetRow(c.row);
        EXPECT_TRUE(f.g.KeyDown(c.key, ssCtrl));
        EXPECT_EQ(f.g.ColCount() - 1, c.cols) << c.key << " " << c.col;
        EXPECT_EQ(f.g.RowCount() - 1, c.rows) << c.key << " " << c.row;
        EXPECT_EQ(f.g.Col(), c.newCol) << c.key << " " << c.col;
        EXPECT_EQ(f.g.Row(), c.newRow) << c.key << " " << c.row;
    }
}

TEST(GridKeys, SpaceMovesToTheLiveOperatingPoint)
{
    struct Case
    {
        const char *what;
        int version;
        int loadSource;
        int loadByte;       // parameter 3507 (3508 for load source 1)
        int ecuLoadSource;  // versions 14 and below
        int col, row;
        int presses;        // OnSpaceBarPressed
    };
    // Live values: raw speed 1500, fuel load 40, internal load 60, raw input 70,
    // channel 38 shows 2000 rpm.
    const Case cases[] = {
        {"fuel load", 16, 0, 1, 0, 3, 5, 1},
        {"fuel-map load from an input", 16, 0, 3, 0, 3, 2, 1},
        {"ignition load", 16, 1, 2, 0, 3, 3, 1},
        {"a raw input and the live speed", 16, 64, 0, 0, 4, 2, 1},
        {"an unknown load source stays", 16, 7, 0, 0, 1, 1, 0},
        {"older ECU, internal load", 14, 0, 0, 5, 3, 3, 1},
        {"older ECU, raw input", 14, 0, 0, 10, 3, 2, 1},
        {"older ECU, other source", 14, 0, 0, 3, 1, 1, 1},
    };
    for (const Case &c : cases) {
        UnopenedPort port;
        TestGrid g;
        Shape(g, 8, 8);
        for (int col = 1; col <= 8; ++col) g.SetColumnRange(col, uint16_t(500 * col));
        for (int r = 1; r <= 8; ++r) g.SetRowRange(r, uint16_t(10 * (9 - r)));
        g.SetECU_ColMaxValue(4500);
        g.SetECU_RowMaxValue(90);
        g.SetECU_ComPort(&port);
        g.SetLoadSource(c.loadSource);
        g.SetLoadGaugeIndex(51);
        g.SetRpmGaugeIndex(38);
        port.SetECUVersion(uint16_t(c.version));
        port.SetECULoadSource(c.ecuLoadSource);
        Param(port, row_LoadSource1) = uint8_t(c.loadByte);
        Param(port, row_LoadSource2) = uint8_t(c.loadByte);
        port.RawRPMValue = 1500;
        port.FuelLoad = 40;
        port.IntLoad = 60;
        port.RawAtoD[51] = 70;
        port.FGaugesArray[38] = 2000.7;
        int presses = 0;
        g.OnSpaceBarPressed = [&] { ++presses; };
        g.SetCol(1);
        g.SetRow(1);
        EXPECT_EQ(g.KeyPress(u' '), TCharResult::Consumed) << c.what;
        EXPECT_EQ(g.Col(), c.col) << c.what;
        EXPECT_EQ(g.Row(), c.row) << c.what;
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}

// ------------------------------------------------------------------ faults worth a case

// Ctrl steps every cell of the current row, Alt every cell of the current column, by
// one raw unit (not the grid's increment) within the limits, each written at once.
TEST(GridSteps, CtrlAndAltStepTheCurrentRowOrColumnByOneRawUnit)
{
    struct Case
    {
        const char *what;
        bool row;  // Ctrl (the row) or Alt (the column)
        QChar key;
        std::vector<int> expected;  // the stepped line, cells 1 to 4
        bool written;
    };
    // The line holds 10 (the lower limit), 50, 200 (the upper limit) and an emptied
    // cell whose raw value 0 lies below the limits.
    const Case cases[] = {
        {"Ctrl +", true, u'+', {11, 51, 200, 10}, true},
        {"Ctrl -", true, u'-', {10, 49, 199, 10}, true},
        {"Ctrl R rewrites the values held to the limits", true, u'R', {10, 50, 200, 10}, true},
        {"Alt +", false, u'+', {11, 51, 200, 10}, true},
        {"Alt -", false, u'-', {10, 49, 199, 10}, true},
        {"another key writes nothing", true, u'x', {10, 50, 200, 0}, false},
        {"nor with Alt", false, u'x', {10, 50, 200, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(4, 4);
        f.g.SetECU_CellInc(5);
        f.g.SetECU_LowerLimit(10);
        f.g.SetECU_UpperLimit(200);
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 4; ++col) f.g.SetBaseValue(col, r, 77);
        const std::vector<int> line{10, 50, 200, 0};
        for (int k = 1; k <= 4; ++k) {
            const int col = c.row ? k : 2, r = c.row ? 2 : k;
            f.g.SetBaseValue(col, r, uint16_t(line[size_t(k - 1)]));
        }
        const int emptyCol = c.row ? 4 : 2, emptyRow = c.row ? 2 : 4;
        f.g.SetCells(emptyCol, emptyRow, QString());
        f.g.SetCol(2);
        f.g.SetRow(2);
        if (c.row) f.g.SGCtrlPress(c.key);
        else f.g.SGAltPress(c.key);
        std::vector<int> got;
        for (int k = 1; k <= 4; ++k) got.push_back(f.g.GetBaseValue(c.row ? k : 2, c.row ? 2 : k));
        EXPECT_EQ(got, c.expected);
        // The empty cell shows 0 before anything else; a written one shows its value.
        EXPECT_EQ(f.g.Cells(emptyCol, emptyRow), c.written ? QStringLiteral("0010") : QStringLiteral("0000"));
        EXPECT_EQ(f.acc.Immediate(), c.written ? 4 : 0);
        EXPECT_EQ(f.acc.ImageOnly(), 0);
        // The rest of the map is untouched.
        EXPECT_EQ(f.g.GetBaseValue(c.row ? 2 : 3, c.row ? 3 : 2), 77);
        EXPECT_EQ(f.g.GetBaseValue(c.row ? 2 : 1, c.row ? 1 : 2), 77);
    }
}

// Room for exactly one more column (row): it is inserted, and the cells and
// breakpoint at the far end of the storage move with it.
TEST(GridStructure, TheLastFreeColumnAndRowCanBeInserted)
{
    Fixture f(47, 31);
    f.g.SetAllowinsert(true);
    f.g.SetECU_DescendingRows(false);
    for (int c = 1; c <= 47; ++c) f.g.SetColumnRange(c, uint16_t(100 * c));
    for (int r = 1; r <= 31; ++r) f.g.SetRowRange(r, uint16_t(10 * r));
    f.g.SetBaseValue(47, 31, 99);
    f.g.SetBaseValue(46, 30, 40);
    f.g.SetBaseValue(47, 30, 60);
    int inserted = 0;
    f.g.OnAfterInsert = [&](int, int) { ++inserted; };

    f.g.insertColright(47);
    EXPECT_EQ(f.g.ColCount(), 49);
    EXPECT_EQ(f.g.GetColumnRange(48), 4700);
    EXPECT_EQ(f.g.GetColumnRange(47), 4650);
    EXPECT_EQ(f.g.GetBaseValue(48, 31), 99);
    EXPECT_EQ(f.g.GetBaseValue(47, 30), 50);  // half-way between 40 and 60
    EXPECT_EQ(f.g.Cells(0, 0), QStringLiteral("31/48"));

    f.g.insertrowDown(31);
    EXPECT_EQ(f.g.RowCount(), 33);
    EXPECT_EQ(f.g.GetRowRange(32), 310);
    EXPECT_EQ(f.g.GetRowRange(31), 305);
    EXPECT_EQ(f.g.GetBaseValue(48, 32), 99);
    EXPECT_EQ(f.g.Cells(0, 0), QStringLiteral("32/48"));
    EXPECT_EQ(inserted, 2);

    // Now full: no more columns or rows, the storage's last cell intact; each refusal
    // says so.
    quillon::test::ScriptedDialogs dialogs;
    f.g.insertColright(10);
    f.g.insertrowDown(10);
    EXPECT_EQ(f.g.ColCount(), 49);
    EXPECT_EQ(f.g.RowCount(), 33);
    EXPECT_EQ(f.g.GetBaseValue(48, 32), 99);
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("The map holds no more than 48 columns: no column was inserted"),
                                            QStringLiteral("The map holds no more than 32 rows: no row was inserted")}));
    EXPECT_EQ(inserted, 2);
}

// The maps of an axis line up only while they shift together: where the grid owning
// the axis has no room for another row or column, no map sharing it takes one, even
// one with room of its own, whichever of them the command was asked of.
TEST(GridStructure, NoMapSharingTheAxisShiftsWhereItsOwnerHasNoRoom)
{
    for (const bool askLinked : {false, true}) {
        SCOPED_TRACE(askLinked ? "asked of the linked map" : "asked of the owner");
        Fixture owner(3, 3), linked(3, 3);
        owner.g.SetAllowinsert(true);
        owner.g.SetECU_MaxColumns(3);
        owner.g.SetECU_MaxRows(3);
        linked.g.SetParentGrid(&owner.g);
        owner.g.SetLinkGrid(&linked.g);
        for (Fixture *f : {&owner, &linked}) {
            for (int c = 1; c <= 3; ++c) f->g.SetColumnRange(c, uint16_t(1000 * c));
            for (int r = 1; r <= 3; ++r) {
                f->g.SetRowRange(r, uint16_t(100 - 20 * r));
                f->Row(r, {10 * r + 1, 10 * r + 2, 10 * r + 3});
            }
        }
        TestGrid &asked = askLinked ? linked.g : owner.g;
        asked.insertrowDown(2);
        asked.insertColright(2);
        for (Fixture *f : {&owner, &linked}) {
            EXPECT_EQ(f->g.RowCount(), 4);
            EXPECT_EQ(f->g.ColCount(), 4);
            EXPECT_EQ(RowValues(f->g, 2), (std::vector<int>{21, 22, 23}));
            EXPECT_EQ(RowBreakpoints(f->g), (std::vector<int>{80, 60, 40}));
            EXPECT_EQ(ColumnBreakpoints(f->g), (std::vector<int>{1000, 2000, 3000}));
        }
    }
}

// Deleting removes the column (row) before the one given: at the first one, or
// outside the map, there is none and nothing changes, and a message says why, before
// any guard is asked. (Row 0 does not exist: without the guard the shift would write
// before the start of the storage.)
TEST(GridStructure, NothingIsDeletedTowardTheFirstRowOrOutsideTheMap)
{
    for (const int target : {1, 0, -1, 5}) {
        SCOPED_TRACE(target);
        quillon::test::ScriptedDialogs dialogs;
        Fixture f(3, 3);
        int asked = 0;
        f.g.OnBeforeRemoveRow = [&](int, bool &) { ++asked; };
        f.g.OnBeforeRemoveCol = [&](int, bool &) { ++asked; };
        f.g.SetAllowinsert(true);
        for (int r = 1; r <= 3; ++r) {
            f.g.SetRowRange(r, uint16_t(90 - 20 * r));
            for (int c = 1; c <= 3; ++c) f.g.SetBaseValue(c, r, uint16_t(10 * r + c));
        }
        int removed = 0;
        f.g.OnAfterRemove = [&](int, int) { ++removed; };
        f.g.DeleteRowUp(target);
        f.g.DeleteColleft(target);
        EXPECT_EQ(f.g.RowCount(), 4);
        EXPECT_EQ(f.g.ColCount(), 4);
        EXPECT_EQ(RowBreakpoints(f.g), (std::vector<int>{70, 50, 30}));
        EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{11, 12, 13}));
        EXPECT_EQ(RowValues(f.g, 3), (std::vector<int>{31, 32, 33}));
        EXPECT_EQ(removed, 0);
        EXPECT_TRUE(f.acc.cellWrites.empty());
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(dialogs.Messages.size(), 2u) << "each refusal says why";
    }
    // Ctrl+Up on row 1 asks for the same deletion.
    quillon::test::ScriptedDialogs dialogs;
    Fixture f(3, 3);
    f.g.SetAllowinsert(true);
    f.g.SetCol(1);
    f.g.SetRow(1);
    EXPECT_TRUE(f.g.KeyDown(kKeyUp, ssCtrl));
    EXPECT_EQ(f.g.RowCount(), 4);
    EXPECT_EQ(f.g.Row(), 1);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("There is no row above this one to remove")});
}

// The row (column) after the last one names the last for removal, as the menu's
// Delete Row does on the last row: it goes (it was asked about and then kept). The
// map's only row is refused, and says so.
TEST(GridStructure, TheLastRowAndColumnAreDeletedTheOnlyOneIsNot)
{
    quillon::test::ScriptedDialogs dialogs;
    Fixture f(3, 3);
    f.g.SetAllowinsert(true);
    for (int r = 1; r <= 3; ++r) {
        f.g.SetRowRange(r, uint16_t(90 - 20 * r));
        f.g.SetColumnRange(r, uint16_t(300 - 100 * r));
        for (int c = 1; c <= 3; ++c) f.g.SetBaseValue(c, r, uint16_t(10 * r + c));
    }
    f.g.DeleteRowUp(4);
    EXPECT_EQ(f.g.RowCount(), 3);
    EXPECT_EQ(RowBreakpoints(f.g), (std::vector<int>{70, 50}));
    EXPECT_EQ(RowValues(f.g, 2), (std::vector<int>{21, 22, 23}));
    f.g.DeleteColleft(4);
    EXPECT_EQ(f.g.ColCount(), 3);
    EXPECT_EQ(ColumnBreakpoints(f.g), (std::vector<int>{200, 100}));
    EXPECT_EQ(RowValues(f.g, 1), (std::vector<int>{11, 12}));
    EXPECT_TRUE(dialogs.Messages.empty());
    f.g.DeleteRowUp(3);
    f.g.DeleteColleft(3);
    EXPECT_EQ(f.g.RowCount(), 2);
    EXPECT_EQ(f.g.ColCount(), 2);
    f.g.DeleteRowUp(2);
    f.g.DeleteColleft(2);
    EXPECT_EQ(f.g.RowCount(), 2);
    EXPECT_EQ(f.g.ColCount(), 2);
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("The map's only row can not be removed"),
                                            QStringLiteral("The map's only column can not be removed")}));
}
