// Every map command against every map that shares an axis with the map it acts on,
// on the fuel and ignition screens over the ECU simulator: the maps a command does not
// name change by the shift of the shared axis and by nothing else, both as the screen
// shows them and as the ECU holds them; the ECU meets a changed axis only after every
// map that uses it; and keys pressed while a write runs are counted or held.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "MapScreensOnSimulator.h"
#include "MapSimSeed.h"
#include "SweepWalks.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "platform/LinkWaits.h"

namespace grid_chain_sim_test_cases {

using namespace fueltest;
using quillon::bound::TGridRect;
using quillon::ecusim::Space;

namespace {

constexpr uint8_t kWriteOff8 = 6, kWriteOff16 = 8, kBlockWriteOff = 22;

// What a grid shows and what the ECU holds under it: counts, breakpoints, the raw
// cells (row by row from grid row 1) and each cell as the ECU's memory image holds it.
struct GridState
{
    int Cols = 0, Rows = 0;
    std::vector<int> ColBp, RowBp;
    std::vector<std::vector<int>> Cells, Ecu;
    bool operator==(const GridState &) const = default;
};

GridState StateOf(TVykGrid *G)
{
    GridState s;
    s.Cols = G->ColCount() - 1;
    s.Rows = G->RowCount() - 1;
    for (int c = 1; c <= s.Cols; ++c) s.ColBp.push_back(G->GetColumnRange(c));
    for (int r = 1; r <= s.Rows; ++r) s.RowBp.push_back(G->GetRowRange(r));
    const bool bound = G->ECU_ComPort() && G->OnReadFromECU;
    for (int r = 1; r <= s.Rows; ++r) {
        std::vector<int> cells, ecu;
        for (int c = 1; c <= s.Cols; ++c) {
            cells.push_back(G->GetBaseValue(c, r));
            if (bound) ecu.push_back(G->ReadECUValue(c, r));
        }
        s.Cells.push_back(cells);
        if (bound) s.Ecu.push_back(ecu);
    }
    return s;
}

std::string Describe(const GridState &S)
{
    // Each number appended on its own: GCC 12 at -O3 warns (a false overlap) about
    // prepending a literal to a temporary string.
    const auto numbers = [](std::string &Out, const std::vector<int> &Values) {
        for (int v : Values) {
            Out += ' ';
            Out += std::to_string(v);
        }
    };
    std::string out = std::to_string(S.Rows) + " rows x " + std::to_string(S.Cols) + " columns; rows:";
    numbers(out, S.RowBp);
    out += "; cells of the last row:";
    if (!S.Cells.empty()) numbers(out, S.Cells.back());
    if (!S.Ecu.empty()) {
        out += "; ECU's last row:";
        numbers(out, S.Ecu.back());
    }
    return out;
}

// The new value between two neighbours: half-way, rounded toward the one after it.
int Between(int Before, int After) { return After + (Before - After) / 2; }

enum class Axis { Columns, Rows };
enum class Change { None, Insert, Delete };

// A list of values with one inserted at Index (1-based: between Index - 1 and the old
// Index) or the one at Index - 1 removed.
// Inserted at 1, the new value lies between Top (the axis end) and the first.
template <typename T>
void ShiftList(std::vector<T> &List, Change Kind, int Index, const std::function<T(const T &, const T &)> &Mid,
               const T &Top = T())
{
    const auto at = List.begin() + (Index - 1);
    if (Kind == Change::Insert) List.insert(at, Mid(Index > 1 ? List[size_t(Index - 2)] : Top, List[size_t(Index - 1)]));
    else List.erase(at - 1);
}

// A grid's axis end above row 1: a new first row lies between it and row 1 (the upper
// limit for cells and the axis maximum and more for breakpoints on a descending axis).
struct RowTop
{
    int Cell = 0, Breakpoint = 0;
};

GridState Shifted(GridState S, Axis A, Change Kind, int Index, RowTop Top = {})
{
    const std::function<int(const int &, const int &)> mid = [](const int &B, const int &F) { return Between(B, F); };
    if (A == Axis::Rows) {
        const std::function<std::vector<int>(const std::vector<int> &, const std::vector<int> &)> rowMid =
            [](const std::vector<int> &B, const std::vector<int> &F) {
                std::vector<int> r;
                for (size_t i = 0; i < F.size(); ++i) r.push_back(Between(i < B.size() ? B[i] : B.front(), F[i]));
                return r;
            };
        const std::vector<int> top{Top.Cell};
        ShiftList(S.RowBp, Kind, Index, mid, Top.Breakpoint);
        ShiftList(S.Cells, Kind, Index, rowMid, top);
        if (!S.Ecu.empty()) ShiftList(S.Ecu, Kind, Index, rowMid, top);
        S.Rows += Kind == Change::Insert ? 1 : -1;
    } else {
        ShiftList(S.ColBp, Kind, Index, mid);
        for (auto &row : S.Cells) ShiftList(row, Kind, Index, mid);
        for (auto &row : S.Ecu) ShiftList(row, Kind, Index, mid);
        S.Cols += Kind == Change::Insert ? 1 : -1;
    }
    return S;
}

// Where At lies on a rising axis: the point below it, the point above it and the
// share of the way between them; the end point beyond either end.
std::tuple<size_t, size_t, double> OnOldAxis(const std::vector<int> &Axis, int At)
{
    if (At <= Axis.front()) return {0, 0, 0.0};
    if (At >= Axis.back()) return {Axis.size() - 1, Axis.size() - 1, 0.0};
    size_t k = 0;
    while (Axis[k + 1] <= At) ++k;
    return {k, k + 1, double(At - Axis[k]) / double(Axis[k + 1] - Axis[k])};
}

// A new map's grids: the axes of the grid owning them (columns of their own kept).
// A map the program writes holds at each new breakpoint what it held there before
// (between the old breakpoints, the old edge beyond them), in the ECU too; one it does
// not write (the measured map, the analyser's marks) keeps each cell the old and new
// axes both have at its ECU place.
void ExpectNewAxes(TVykGrid *G, const GridState &Before, TVykGrid *Owner, const std::string &Name)
{
    const GridState now = StateOf(G), owner = StateOf(Owner);
    EXPECT_EQ(now.RowBp, owner.RowBp) << Name;
    EXPECT_EQ(now.ColBp, G->FixedColumns() ? Before.ColBp : owner.ColBp) << Name;
    const auto ecuCol = [G](int Cols, int C) { return G->ECU_DescendingCols() ? Cols - C : C - 1; };
    const auto ecuRow = [G](int Rows, int R) { return G->ECU_DescendingRows() ? Rows - R : R - 1; };
    if (G->OnWritetoECU && !G->ReadOnly()) {
        // The old map and its axes by the ECU's indexes.
        std::vector<int> speeds(size_t(Before.Cols)), loads(size_t(Before.Rows));
        std::vector<std::vector<int>> old(size_t(Before.Rows), std::vector<int>(size_t(Before.Cols)));
        for (int r = 1; r <= Before.Rows; ++r)
            for (int c = 1; c <= Before.Cols; ++c) {
                const auto ec = size_t(ecuCol(Before.Cols, c)), er = size_t(ecuRow(Before.Rows, r));
                speeds[ec] = Before.ColBp[size_t(c - 1)];
                loads[er] = Before.RowBp[size_t(r - 1)];
                old[er][ec] = Before.Cells[size_t(r - 1)][size_t(c - 1)];
            }
        int wrong = 0;
        for (int r = 1; r <= now.Rows; ++r)
            for (int c = 1; c <= now.Cols; ++c) {
                const auto [c0, c1, x] = OnOldAxis(speeds, now.ColBp[size_t(c - 1)]);
                const auto [r0, r1, y] = OnOldAxis(loads, now.RowBp[size_t(r - 1)]);
                const double low = old[r0][c0] + x * (old[r0][c1] - old[r0][c0]);
                const double high = old[r1][c0] + x * (old[r1][c1] - old[r1][c0]);
                const int expected = int(std::lround(low + y * (high - low)));
                const int shown = now.Cells[size_t(r - 1)][size_t(c - 1)];
                if (shown != expected && wrong++ < 3) ADD_FAILURE() << Name << " cell " << c << ", " << r << ": " << shown << ", not " << expected;
                if (!now.Ecu.empty() && now.Ecu[size_t(r - 1)][size_t(c - 1)] != shown && wrong++ < 3)
                    ADD_FAILURE() << Name << " ECU cell " << c << ", " << r << " differs from the screen";
            }
        EXPECT_EQ(wrong, 0) << Name;
        return;
    }
    int kept = 0;
    for (int r = 1; r <= now.Rows; ++r)
        for (int c = 1; c <= now.Cols; ++c)
            for (int br = 1; br <= Before.Rows; ++br)
                for (int bc = 1; bc <= Before.Cols; ++bc) {
                    if (ecuCol(now.Cols, c) != ecuCol(Before.Cols, bc) || ecuRow(now.Rows, r) != ecuRow(Before.Rows, br))
                        continue;
                    ++kept;
                    EXPECT_EQ(now.Cells[size_t(r - 1)][size_t(c - 1)], Before.Cells[size_t(br - 1)][size_t(bc - 1)])
                        << Name << " cell " << c << ", " << r;
                    if (!now.Ecu.empty()) {
                        EXPECT_EQ(now.Ecu[size_t(r - 1)][size_t(c - 1)], now.Cells[size_t(r - 1)][size_t(c - 1)])
                            << Name << " ECU cell " << c << ", " << r;
                    }
                }
    EXPECT_GT(kept, 0) << Name;
}

// What a command does to the maps sharing an axis with the one it acts on.
struct Effect
{
    Axis On = Axis::Rows;
    Change Kind = Change::None;
    int Index = 0;          // 0 or below: counted from the end (0 is one past the last)
    bool Headings = false;  // the breakpoints at the acting grid's current cell
    bool NewAxes = false;   // new axes of the owner's; every map read at its new breakpoints
    bool Refused = false;   // nothing changes, nothing is sent, and a message says why
};

struct Command
{
    const char *Name;
    QWidget *Screen;
    const char *Acts;    // the grid the command acts on
    const char *Names;   // a second grid the command names (a copy's target), or none
    std::function<void(TVykGrid *)> Run;
    Effect Does;
};

class GridChainOnSimulator : public mapsim::MapScreensOnSimulator
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        OpenScreens();
    }
    using MapScreensOnSimulator::MenuItem;

    // A map menu command, acting on the screen's current grid; on another grid the
    // call that command makes. A column or row below 1 counts from the end (-1: the
    // last).
    std::function<void(TVykGrid *)> Menu(QWidget *Screen, const char *Item, int AtCol, int AtRow)
    {
        return [this, Screen, Item, AtCol, AtRow](TVykGrid *G) {
            const int Col = AtCol < 1 ? G->ColCount() + AtCol : AtCol;
            const int Row = AtRow < 1 ? G->RowCount() + AtRow : AtRow;
            G->SetCol(Col);
            G->SetRow(Row);
            if (static_cast<quillon::screens::TMapScreenFrame *>(Screen)->CurrentGrid() != G) {
                const std::string item = Item;
                if (item == "Insert Row") G->insertrowDown(Row);
                else if (item == "Delete Row") G->DeleteRowUp(Row + 1);
                else if (item == "Insert Column") G->insertColright(Col);
                else if (item == "Delete Column") G->DeleteColleft(Col + 1);
                else FAIL() << Item << " acts on the current grid only";
                return;
            }
            QAction *a = MenuItem(Screen, Item);
            ASSERT_NE(a, nullptr) << Item;
            a->trigger();
        };
    }

    // Runs each command and checks every grid of its screen, as the screen shows it and
    // as the ECU holds it, and what reached the ECU. No command ends with nothing done
    // and nothing said: a refused one shows a message and changes and sends nothing,
    // any other changes what it names and shows no message but its question.
    void RunAndCheck(const std::vector<Command> &Commands)
    {
        for (const Command &c : Commands) {
            SCOPED_TRACE(std::string(c.Name) + " on " + c.Acts);
            TVykGrid *acting = Grid(c.Screen, c.Acts);
            ASSERT_NE(acting, nullptr);
            // The maps sharing the acting grid's axis: the chain from the map owning it
            // (a column change passes grids of fixed columns by).
            std::vector<TVykGrid *> sharing;
            for (quillon::bound::TVykGridLogic *g = acting->AxisOwner(); g; g = g->LinkGrid()) {
                auto *w = static_cast<TVykGrid *>(g);
                if (!(c.Does.On == Axis::Columns && g->FixedColumns())) sharing.push_back(w);
            }
            const int count = c.Does.On == Axis::Columns ? acting->ColCount() - 1 : acting->RowCount() - 1;
            const int index = c.Does.Index < 1 ? count + 1 + c.Does.Index : c.Does.Index;
            std::map<TVykGrid *, GridState> before;
            for (TVykGrid *g : GridsOf(c.Screen)) before[g] = StateOf(g);
            sim.ClearLog();
            dialogs.Messages.clear();
            const int resetsBefore = sim.ResetCount();
            c.Run(acting);
            EXPECT_TRUE(Mismatches().empty()) << "the ECU differs from the image at "
                                              << ::testing::PrintToString(Mismatches());
            QStringList told;
            for (const auto &m : dialogs.Messages)
                if (m.Buttons == quillon::TMsgButtons::Ok) told << m.Text;
            if (c.Does.Refused) {
                EXPECT_FALSE(told.isEmpty()) << "a refusal says why";
                EXPECT_EQ(told.size(), int(dialogs.Messages.size())) << "refused before the user is asked";
                for (TVykGrid *g : GridsOf(c.Screen))
                    EXPECT_TRUE(StateOf(g) == before[g]) << g->objectName().toStdString() << " unchanged";
                int writes = 0;
                for (const quillon::ecusim::LogEntry &e : sim.RequestLog())
                    if (e.Req.Command == kBlockWriteOff || e.Req.Command == kWriteOff8 || e.Req.Command == kWriteOff16)
                        ++writes;
                EXPECT_EQ(writes, 0) << "nothing is sent";
                EXPECT_EQ(sim.ResetCount(), resetsBefore);
                continue;
            }
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
            // The command did what it names (a copy changes its target).
            TVykGrid *named = c.Names ? Grid(c.Screen, c.Names) : acting;
            EXPECT_FALSE(StateOf(named) == before[named]) << "the command changed " << named->objectName().toStdString();
            for (TVykGrid *g : GridsOf(c.Screen)) {
                const std::string name = g->objectName().toStdString();
                if (g == acting || (c.Names && name == c.Names)) continue;
                const bool shares = std::find(sharing.begin(), sharing.end(), g) != sharing.end();
                if (shares && c.Does.NewAxes) {
                    ExpectNewAxes(g, before[g], static_cast<TVykGrid *>(acting->AxisOwner()), name);
                    continue;
                }
                GridState expected = before[g];
                if (shares && c.Does.Kind != Change::None) {
                    const RowTop top{g->ECU_DescendingRows() ? g->ECU_UpperLimit() : 0,
                                     g->ECU_DescendingRows() ? g->ECU_RowMaxValue() + 200 : 0};
                    expected = Shifted(expected, c.Does.On, c.Does.Kind, index, top);
                }
                if (shares && c.Does.Headings) {
                    if (!g->FixedColumns()) expected.ColBp[2] = acting->GetColumnRange(3);
                    expected.RowBp[2] = acting->GetRowRange(3);
                }
                const GridState now = StateOf(g);
                EXPECT_TRUE(now == expected) << name << (shares ? " (shares the axis)" : "") << "\n  is:       "
                                             << Describe(now) << "\n  expected: " << Describe(expected);
            }
            if (c.Does.Kind == Change::None && !c.Does.NewAxes) continue;
            // The write log: every map write first, the axis after the last of them, and
            // one restart after everything; a row or column change sends each block once.
            const uint32_t axisBlock = c.Screen == fuel.get() ? 15360 : 15616;
            int lastMap = -1, firstAxis = -1, lastAxis = -1;
            std::map<uint32_t, int> sent;
            const std::vector<quillon::ecusim::LogEntry> log = sim.RequestLog();
            for (int i = 0; i < int(log.size()); ++i) {
                const quillon::ecusim::Request &r = log[size_t(i)].Req;
                if (r.Command != kBlockWriteOff && r.Command != kWriteOff8 && r.Command != kWriteOff16) continue;
                if (r.Command == kBlockWriteOff) ++sent[r.Address];
                if (r.Address >= axisBlock && r.Address < axisBlock + 256) {
                    if (firstAxis < 0) firstAxis = i;
                    lastAxis = i;
                } else {
                    lastMap = i;
                }
            }
            EXPECT_GE(firstAxis, 0) << "the axis reached the ECU";
            EXPECT_GT(firstAxis, lastMap) << "no map is written after the new axis";
            EXPECT_EQ(sim.ResetCount() - resetsBefore, 1) << "the ECU restarts once";
            ASSERT_FALSE(log.empty());
            EXPECT_GT(int(log.size()) - 1, lastAxis) << "the restart comes after everything is written";
            if (c.Does.NewAxes) continue;
            EXPECT_EQ(lastAxis, firstAxis);
            for (const auto &[at, n] : sent) EXPECT_EQ(n, 1) << "block " << at << " sent " << n << " times";
        }
    }
};

} // namespace

TEST_F(GridChainOnSimulator, EveryMapCommandChangesTheMapsSharingItsAxisByTheShiftAlone)
{
    QWidget *f = fuel.get(), *ign = ignition.get();
    const auto block = [this](TVykGrid *G) { Select(G, {2, 2, 4, 4}); };
    const auto cellEdit = [this](TVykGrid *G) {
        Select(G, {3, 3, 3, 3});
        boundtest::PressKey(G, '1', QStringLiteral("1"));
        auto *editor = G->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        boundtest::PressKey(editor, '2', QStringLiteral("2"));
        boundtest::PressEnter(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto pageUp = [block](TVykGrid *G) {
        block(G);
        boundtest::PressKey(G, Qt::Key_PageUp);
    };
    const auto pageDown = [this](TVykGrid *G) {
        Select(G, {2, 3, 2, 3});
        boundtest::PressKey(G, Qt::Key_PageDown);
    };
    const auto percent = [block](TVykGrid *G) { block(G); G->AdjustGrid(0.05); };
    const auto amount = [block](TVykGrid *G) { block(G); G->AdjustGridbyValue(1); };
    const auto value = [block](TVykGrid *G) { block(G); G->SetGrid(G->CellNumberValue(4, 4)); };
    const auto interpolate = [block](TVykGrid *G) {
        block(G);
        G->ExtrapColumns();
        G->ExtrapRows();
    };
    const auto copyMode = [this](TVykGrid *G) {
        Select(G, {2, 2, 2, 2});
        QTest::keyPress(G, Qt::Key_Alt, Qt::AltModifier);
        Click(G, 5, 4, Qt::AltModifier);
        QTest::keyRelease(G, Qt::Key_Alt, Qt::NoModifier);
    };
    const auto menu = [this](QWidget *Screen, const char *Item, int Col, int Row) { return Menu(Screen, Item, Col, Row); };
    const auto headings = [](TVykGrid *G) {
        G->SetCol(3);
        G->SetRow(3);
        ASSERT_TRUE(G->SetHeadings((G->ColHeadingValue(2) + G->ColHeadingValue(3)) / 2,
                                   (G->RowHeadingValue(2) + G->RowHeadingValue(3)) / 2));
    };
    const Effect none;
    const Effect head{.Headings = true};
    const Effect newAxes{.NewAxes = true};
    // Insert at 5 (fuel: between the 2200 and 2600 rpm columns; rows between 300 and
    // 260 kPa raw); delete at 5 removes the one at 4.
    const Effect insertRow{Axis::Rows, Change::Insert, 5}, deleteRow{Axis::Rows, Change::Delete, 5};
    const Effect insertCol{Axis::Columns, Change::Insert, 5}, deleteCol{Axis::Columns, Change::Delete, 5};
    std::vector<Command> commands;
    // The value commands on a map of each chain; the structure and heading commands on
    // the map owning the axes and on one that takes them from it.
    for (const auto &[screen, acts] : std::initializer_list<std::pair<QWidget *, const char *>>{
             {f, "LoadGrid"}, {f, "LoadGrid2"}, {f, "ThrottleGrid"}, {f, "MainETC"}, {ign, "IgnitionGrid"},
             {ign, "AntiLagGrid"}}) {
        commands.push_back({"a typed cell", screen, acts, nullptr, cellEdit, none});
        commands.push_back({"Page Up on a block", screen, acts, nullptr, pageUp, none});
        commands.push_back({"Page Down on a cell", screen, acts, nullptr, pageDown, none});
        commands.push_back({"% of a block", screen, acts, nullptr, percent, none});
        commands.push_back({"+ an amount", screen, acts, nullptr, amount, none});
        commands.push_back({"interpolate", screen, acts, nullptr, interpolate, none});
        commands.push_back({"= a value", screen, acts, nullptr, value, none});
        commands.push_back({"copy mode", screen, acts, nullptr, copyMode, none});
    }
    for (const auto &[screen, acts] : std::initializer_list<std::pair<QWidget *, const char *>>{
             {f, "LoadGrid"}, {f, "SeqInjGrid"}, {ign, "IgnitionGrid"}, {ign, "IgnitionGrid2"}}) {
        commands.push_back({"Insert Row", screen, acts, nullptr, menu(screen, "Insert Row", 3, 5), insertRow});
        commands.push_back({"Delete Row", screen, acts, nullptr, menu(screen, "Delete Row", 3, 4), deleteRow});
        commands.push_back({"Insert Column", screen, acts, nullptr, menu(screen, "Insert Column", 5, 3), insertCol});
        commands.push_back({"Delete Column", screen, acts, nullptr, menu(screen, "Delete Column", 4, 3), deleteCol});
    }
    // The grid dialog's answer: 13 speeds to 7200, 10 loads to 400.
    const auto newGrid = [](TVykGrid *G) { ASSERT_TRUE(G->CreateMAP(7200, 400, 13, 10, true, true, true)); };
    commands.push_back({"Create New Tuning Grid", f, "LoadGrid", nullptr, newGrid, newAxes});
    commands.push_back({"Create New Tuning Grid", ign, "IgnitionGrid", nullptr, newGrid, newAxes});
    commands.push_back({"headings", f, "LoadGrid", nullptr, headings, head});
    commands.push_back({"headings", ign, "IgnitionGrid", nullptr, headings, head});
    commands.push_back({"Copy to Map 2", f, "LoadGrid", "LoadGrid2", menu(f, "Copy to Map 2", 1, 1), none});
    commands.push_back({"Copy to Map 2", ign, "IgnitionGrid", "IgnitionGrid2", menu(ign, "Copy to Map 2", 1, 1), none});
    commands.push_back({"Copy to Map 1", f, "LoadGrid2", "LoadGrid", [this, percent](TVykGrid *G) {
                            percent(G);  // map 2 differs from map 1 again
                            MenuItem(fuel.get(), "Copy to Map 1")->trigger();
                        }, none});
    commands.push_back({"Re-Adjust MAP (fuel trim)", f, "LoadGrid", nullptr, [this](TVykGrid *) {
                            auto *trim = fuel->Components.As<TVykCombo>(QStringLiteral("FuelTrim"));
                            trim->SetItemIndex(95);
                            boundtest::PressEnter(trim);
                            fuel->Components.As<QToolButton>(QStringLiteral("SpeedButton7"))->click();
                        }, none});
    commands.push_back({"Re-Adjust MAP (ignition trim)", ign, "IgnitionGrid", nullptr, [this](TVykGrid *) {
                            TVykCombo *trim = ignition->IgnTrim;
                            trim->SetItemIndex(trim->ItemIndex() > 3 ? trim->ItemIndex() - 2 : trim->ItemIndex() + 2);
                            ignition->ReadjustMap(1);
                        }, none});

    RunAndCheck(commands);
}

// The structure commands at the maps' edges: the first and last row and column of the
// map owning the axes and of one taking them from it, by the menu and by the keys.
// Each either changes every map of the axis by its shift, as the ECU holds them, or is
// refused with a message before anything changes (the last row and column were asked
// about, and then nothing happened with no word).
TEST_F(GridChainOnSimulator, EveryStructureCommandAtTheMapsEdgesDoesItOrSaysWhy)
{
    QWidget *f = fuel.get(), *ign = ignition.get();
    const auto menu = [this](QWidget *Screen, const char *Item, int Col, int Row) { return Menu(Screen, Item, Col, Row); };
    const auto keys = [](int Key, int Col, int Row) {
        return [Key, Col, Row](TVykGrid *G) {
            G->SetCol(Col < 1 ? G->ColCount() + Col : Col);
            G->SetRow(Row < 1 ? G->RowCount() + Row : Row);
            G->setFocus();
            QTest::keyClick(G, Qt::Key(Key), Qt::ControlModifier);
        };
    };
    const Effect refused{.Refused = true};
    std::vector<Command> commands;
    for (const auto &[screen, acts] : std::initializer_list<std::pair<QWidget *, const char *>>{
             {f, "LoadGrid"}, {f, "SeqInjGrid"}, {ign, "IgnitionGrid"}, {ign, "IgnitionGrid2"}}) {
        // Delete acts on the current row or column: the first, then the last (the one
        // that did nothing), as the map shrinks.
        commands.push_back({"Delete Row (first)", screen, acts, nullptr, menu(screen, "Delete Row", 3, 1),
                            {Axis::Rows, Change::Delete, 2}});
        commands.push_back({"Delete Row (last)", screen, acts, nullptr, menu(screen, "Delete Row", 3, -1),
                            {Axis::Rows, Change::Delete, 0}});
        commands.push_back({"Delete Column (first)", screen, acts, nullptr, menu(screen, "Delete Column", 1, 3),
                            {Axis::Columns, Change::Delete, 2}});
        commands.push_back({"Delete Column (last)", screen, acts, nullptr, menu(screen, "Delete Column", -1, 3),
                            {Axis::Columns, Change::Delete, 0}});
        // Insert comes before the current row or column: after the last but one.
        commands.push_back({"Insert Row (last)", screen, acts, nullptr, menu(screen, "Insert Row", 3, -1),
                            {Axis::Rows, Change::Insert, -1}});
        commands.push_back({"Insert Column (last)", screen, acts, nullptr, menu(screen, "Insert Column", -1, 3),
                            {Axis::Columns, Change::Insert, -1}});
        // Before the first row: the fuel maps take a row from the axis end; the
        // ignition screen refuses, as both do before the first column.
        commands.push_back({"Insert Row (first)", screen, acts, nullptr, menu(screen, "Insert Row", 3, 1),
                            screen == f ? Effect{Axis::Rows, Change::Insert, 1} : refused});
        commands.push_back({"Insert Column (first)", screen, acts, nullptr, menu(screen, "Insert Column", 1, 3), refused});
    }
    // The keys delete toward the row above and the column left: at the first there is none.
    for (const auto &[screen, acts] :
         std::initializer_list<std::pair<QWidget *, const char *>>{{f, "LoadGrid"}, {ign, "IgnitionGrid"}}) {
        commands.push_back({"Ctrl+Up on the first row", screen, acts, nullptr, keys(Qt::Key_Up, 3, 1), refused});
        commands.push_back({"Ctrl+Left on the first column", screen, acts, nullptr, keys(Qt::Key_Left, 1, 3), refused});
        commands.push_back({"Ctrl+Up on the last row", screen, acts, nullptr, keys(Qt::Key_Up, 3, -1),
                            {Axis::Rows, Change::Delete, -1}});
        // A new grid of more columns than the map holds (the dialog offers 96).
        commands.push_back({"Create New Tuning Grid of 60 columns", screen, acts, nullptr,
                            [](TVykGrid *G) { EXPECT_FALSE(G->CreateMAP(7200, 400, 60, 10, true, true, true)); },
                            refused});
    }
    RunAndCheck(commands);
}

// While the maps of a changed axis are written the tuner's input waits as it does in
// every wait for the ECU (the wait cursor and the notice follow once it lasts a
// second): a page key pressed on another map meanwhile is held, and acts once the
// maps are written, on the map as it then is.
TEST_F(GridChainOnSimulator, AStructureWriteHoldsKeysAsEveryWaitDoesAndTakesThemAfterIt)
{
    TVykGrid *map1 = fuel->LoadGrid, *map2 = fuel->LoadGrid2;
    map1->SetCol(3);
    map1->SetRow(5);
    ASSERT_EQ(fuel->CurrentGrid(), map1);
    map2->SetCol(2);
    map2->SetRow(2);
    map2->SetSelection({2, 2, 2, 2});
    const uint16_t map2Cell = map2->GetBaseValue(2, 2);
    bool seen = false, waiting = false;
    int held = 0;
    uint16_t duringWrite = 0;
    // Runs inside the write's first wait for the ECU.
    QTimer::singleShot(0, map2, [&] {
        seen = true;
        waiting = quillon::TLinkWaits::Waiting();
        QTest::keyClick(map2, Qt::Key_PageUp);
        held = quillon::TLinkWaits::HeldEvents();
        duringWrite = map2->GetBaseValue(2, 2);
    });
    QAction *insert = MenuItem(fuel.get(), "Insert Row");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(waiting);
    EXPECT_GE(held, 1) << "the key waits for the write";
    EXPECT_EQ(duringWrite, map2Cell) << "not stepped while the maps are written";
    EXPECT_EQ(map2->RowCount(), 11);
    EXPECT_EQ(map2->GetBaseValue(2, 2), map2Cell) << "a row above the new one, not stepped yet";
    // Then the key acts, on the cell current when it does.
    ASSERT_TRUE(quillon::test::WaitFor([&] { return !quillon::TLinkWaits::Waiting(); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is given back";
    EXPECT_EQ(map2->GetBaseValue(2, 2), map2Cell + 1);
    EXPECT_TRUE(Mismatches().empty());
}

// Page Down pressed five times while the ECU is slow to answer: five steps, each
// reaching the ECU.
TEST_F(GridChainOnSimulator, EveryPageKeyPressedWhileAStepIsWrittenCounts)
{
    TVykGrid *map1 = fuel->LoadGrid;
    map1->SetCol(4);
    map1->SetRow(4);
    map1->SetSelection({4, 4, 4, 4});
    map1->setFocus();
    map1->SetBaseValue(4, 4, 150);
    ASSERT_TRUE(map1->WriteToECU(4, 4, true));
    // The replies come late; the four presses after the first arrive while it waits.
    quillon::ecusim::Faults slow;
    slow.DelayMs = 30;
    sim.SetFaults(slow);
    for (int i = 0; i < 4; ++i) {
        auto *press = new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::postEvent(map1, press);
    }
    boundtest::PressKey(map1, Qt::Key_PageDown);
    ASSERT_EQ(map1->ECU_CellInc(), 1);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return map1->GetBaseValue(4, 4) == 145 && !quillon::TLinkWaits::Waiting(); }))
        << map1->GetBaseValue(4, 4);
    sim.ClearFaults();
    EXPECT_EQ(map1->ReadECUValue(4, 4), map1->GetBaseValue(4, 4));
    EXPECT_TRUE(Mismatches().empty());
}

// A step the ECU is slow to take (over a second): the wait shows the wait cursor and
// says what it waits for; the keys pressed meanwhile (a step, a move right, a step)
// act after it, in the order they were pressed, and nothing is lost.
TEST_F(GridChainOnSimulator, AWaitOverASecondShowsItselfAndTheKeysPressedMeanwhileActInOrder)
{
    TVykGrid *map1 = fuel->LoadGrid;
    map1->SetCol(4);
    map1->SetRow(4);
    map1->SetSelection({4, 4, 4, 4});
    map1->setFocus();
    // However busy the machine, the only wait is the write's own: the ECU's identity,
    // confirmed by the writes before, holds through it, and no stream's silence
    // between the test's steps ends the connection (which a probe would then read).
    quillon::LinkConfig hold = port.LinkConfig();
    hold.SessionConfirmHoldMs = 600000;
    port.SetLinkConfig(hold);
    port.WatchDogTimer()->setInterval(600000);
    map1->SetBaseValue(4, 4, 150);
    ASSERT_TRUE(map1->WriteToECU(4, 4, true));
    map1->SetBaseValue(5, 4, 120);
    ASSERT_TRUE(map1->WriteToECU(5, 4, true));
    // On a busy machine those writes may have waited long enough to show a notice of
    // their own: it is gone before the slow write starts.
    ASSERT_TRUE(quillon::test::WaitFor(
        [] { return !quillon::TLinkWaits::Waiting() && quillon::TLinkWaits::NoticeText().isEmpty(); }));
    // A write waits up to three seconds for its answer, which comes after two: the
    // notice (due after one) has a second to show even on a busy machine.
    SetReceiveTimeout(300);
    quillon::ecusim::Faults slow;
    slow.DelayMs = 2000;
    sim.SetFaults(slow);
    QStringList notices;
    quillon::TLinkWaits::SetOnNotice([&](const QString &Text) { notices << Text; });
    bool pressed = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    QString shown;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pressed || quillon::TLinkWaits::NoticeText().isEmpty()) return;
        pressed = true;
        if (const QCursor *c = QApplication::overrideCursor()) shape = c->shape();
        shown = quillon::TLinkWaits::NoticeText();
        sim.ClearFaults();
        QTest::keyClick(map1, Qt::Key_PageDown);
        QTest::keyClick(map1, Qt::Key_Right);
        QTest::keyClick(map1, Qt::Key_PageDown);
    });
    poll.start();
    QTest::keyClick(map1, Qt::Key_PageDown);
    poll.stop();
    ASSERT_TRUE(pressed) << "the wait never showed itself";
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Waiting for the ECU to answer the write of FuelMap1 [%1, %2]")
                                     .arg(map1->EcuColumn(4))
                                     .arg(map1->EcuRow(4))))
        << shown.toStdString();
    EXPECT_EQ(map1->GetBaseValue(4, 4), 149) << "the first step only, while the wait runs";
    ASSERT_TRUE(quillon::test::WaitFor([&] { return !quillon::TLinkWaits::Waiting() && map1->GetBaseValue(5, 4) == 119; }))
        << map1->GetBaseValue(4, 4) << " " << map1->GetBaseValue(5, 4);
    EXPECT_EQ(map1->GetBaseValue(4, 4), 148);
    EXPECT_EQ(map1->Col(), 5);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is given back";
    EXPECT_TRUE(quillon::TLinkWaits::NoticeText().isEmpty());
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.back().isEmpty()) << "the notice went with the wait";
    quillon::TLinkWaits::SetOnNotice({});
    EXPECT_EQ(map1->ReadECUValue(4, 4), 148);
    EXPECT_EQ(map1->ReadECUValue(5, 4), 119);
    EXPECT_TRUE(Mismatches().empty());
}

// A change of the maps' axes that takes a while (the ECU slow to answer its first
// request): the notice names what the tuner waits for, the whole change, not the one
// request of it that runs; the keys the tuner presses meanwhile wait for all of it.
TEST_F(GridChainOnSimulator, ASlowStructureWriteSaysItWaitsForTheChangedMaps)
{
    TVykGrid *map1 = fuel->LoadGrid;
    map1->SetCol(3);
    map1->SetRow(5);
    map1->setFocus();
    ASSERT_EQ(fuel->CurrentGrid(), map1);
    quillon::LinkConfig hold = port.LinkConfig();
    hold.SessionConfirmHoldMs = 600000;
    port.SetLinkConfig(hold);
    port.WatchDogTimer()->setInterval(600000);
    ASSERT_TRUE(quillon::test::WaitFor(
        [] { return !quillon::TLinkWaits::Waiting() && quillon::TLinkWaits::NoticeText().isEmpty(); }));
    // The first request's answer comes after two seconds (a request waits up to three,
    // asking again meanwhile, and those answers come as late): the notice, due after one,
    // has a second to show even on a busy machine.
    SetReceiveTimeout(300);
    quillon::ecusim::Faults slow;
    slow.DelayMs = 2000;
    slow.ApplyToNext = 8;
    sim.SetFaults(slow);
    const int rows = map1->RowCount();
    QString shown;
    int held = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!shown.isEmpty() || quillon::TLinkWaits::NoticeText().isEmpty()) return;
        shown = quillon::TLinkWaits::NoticeText();
        QTest::keyClick(map1, Qt::Key_PageUp);
        held = quillon::TLinkWaits::HeldEvents();
    });
    poll.start();
    QAction *insert = MenuItem(fuel.get(), "Insert Row");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    poll.stop();
    sim.ClearFaults();
    ASSERT_FALSE(shown.isEmpty()) << "the wait never showed itself";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Waiting for the ECU to take the changed maps ("))) << shown.toStdString();
    EXPECT_GE(held, 1) << "the key waits for the change";
    EXPECT_EQ(map1->RowCount(), rows + 1);
    // The key acts once the change is done, on the cell current then.
    const int col = map1->Col(), row = map1->Row();
    const uint16_t after = map1->GetBaseValue(col, row);
    ASSERT_TRUE(quillon::test::WaitFor([] { return !quillon::TLinkWaits::Waiting(); }));
    EXPECT_TRUE(quillon::TLinkWaits::NoticeText().isEmpty());
    EXPECT_EQ(map1->GetBaseValue(col, row), after + 1);
    EXPECT_TRUE(Mismatches().empty());
}

namespace {

// The maps of a screen sharing the axes of its first map, and a map of them that
// takes them from it.
struct AxisGroup
{
    const char *Name;
    TVykGrid *Owner, *Other;
};

} // namespace

// Each row, column, heading and new-grid command on both map screens, with the ECU
// falling silent after each of the command's requests in turn (the first case before
// any): the ECU answers again, the next commit is a cell of another map of the axis,
// and the ECU then holds every map of the axis as the image does, with nothing left
// pending; until then the maps show the change pending. A row or column change whose
// cell block the ECU loses twice (it is sent once more) sends no axis after it. Between
// the cases the command is undone with the ECU answering.
namespace {

// One command on one screen a case: they spread over the test's processes.
struct CutCase
{
    bool Ignition;
    int Command;  // Insert Row, Delete Row, Insert Column, Delete Column, headings, new grid
};

std::string CutCaseText(const CutCase &C)
{
    static const char *const names[] = {"InsertRow", "DeleteRow", "InsertColumn", "DeleteColumn", "Headings", "NewGrid"};
    return std::string(C.Ignition ? "Ignition" : "Fuel") + names[C.Command];
}

std::string CutCaseName(const ::testing::TestParamInfo<CutCase> &Info) { return CutCaseText(Info.param); }

void PrintTo(const CutCase &C, std::ostream *Out) { *Out << CutCaseText(C); }

class AxisCommandCutOff : public GridChainOnSimulator, public ::testing::WithParamInterface<CutCase>
{
};

} // namespace

TEST_P(AxisCommandCutOff, AfterAnyOfItsWritesTheNextCommitCompletesIt)
{
    struct Command
    {
        const char *Name;
        std::function<void(TVykGrid *, int)> Run;
        std::function<void(TVykGrid *)> Undo;
    };
    const auto headings = [](TVykGrid *G, int Round) {
        G->SetCol(3);
        G->SetRow(3);
        // Half-way between the neighbours, a step apart in turn, so that each round
        // changes both breakpoints.
        ASSERT_TRUE(G->SetHeadings((G->ColHeadingValue(2) + G->ColHeadingValue(4)) / 2 + (Round % 2) * 100,
                                   (G->RowHeadingValue(2) + G->RowHeadingValue(4)) / 2 + (Round % 2) * 5));
    };
    const auto newGrid = [](TVykGrid *G, int Round) {
        ASSERT_TRUE(Round % 2 ? G->CreateMAP(6600, 360, 12, 9, true, true, true)
                              : G->CreateMAP(7200, 400, 13, 10, true, true, true));
    };
    const std::vector<Command> commands = {
        {"Insert Row", [](TVykGrid *G, int) { G->insertrowDown(5); }, [](TVykGrid *G) { G->DeleteRowUp(6); }},
        {"Delete Row", [](TVykGrid *G, int) { G->DeleteRowUp(5); }, [](TVykGrid *G) { G->insertrowDown(4); }},
        {"Insert Column", [](TVykGrid *G, int) { G->insertColright(5); }, [](TVykGrid *G) { G->DeleteColleft(6); }},
        {"Delete Column", [](TVykGrid *G, int) { G->DeleteColleft(5); }, [](TVykGrid *G) { G->insertColright(4); }},
        {"headings", headings, nullptr},
        {"Create New Tuning Grid", newGrid, nullptr},
    };
    // Both screens' axis blocks.
    const auto axisWrite = [](const quillon::ecusim::Request &R) {
        return (R.Command == kBlockWriteOff || R.Command == kWriteOff16) && R.Address >= 15360 && R.Address < 15872;
    };
    const AxisGroup group = GetParam().Ignition ? AxisGroup{"ignition", ignition->IgnitionGrid, ignition->IgnitionGrid2}
                                               : AxisGroup{"fuel", fuel->LoadGrid, fuel->LoadGrid2};
    const Command &c = commands[size_t(GetParam().Command)];
    // The ECU here loses requests but never answers late (an answered request is served
    // before a receive gives up), so a short horizon costs nothing: the writes sent again
    // within it are still read back, and a read whose every form was asked waits less.
    SetReplyHorizon(150);
    int round = 0;
    // Runs the command with the given requests lost, then the next commit.
    const auto cutOff = [&](const std::vector<int> &Lost, const std::string &Case) {
        std::vector<quillon::ecusim::LogEntry> log;
        SCOPED_TRACE(std::string(group.Name) + " " + c.Name + ", " + Case);
        sim.ClearLog();
        // Each lost request costs ten receives; an answered one is served before a
        // receive gives up (the fixture settles the simulator), however short.
        SetReceiveTimeout(1);
        quillon::ecusim::Faults faults;
        faults.LoseRequests = Lost;
        sim.SetFaults(faults);
        c.Run(group.Owner, round++);
        sim.ClearFaults();
        SetReceiveTimeout(40);
        log = sim.RequestLog();
        const auto lostCells = std::find_if(log.begin(), log.end(), [&](const quillon::ecusim::LogEntry &E) {
            return !E.Replied && E.Req.Command == kBlockWriteOff && !axisWrite(E.Req);
        });
        EXPECT_TRUE(std::none_of(lostCells, log.end(), [&](const quillon::ecusim::LogEntry &E) {
            return E.Replied && axisWrite(E.Req);
        })) << "an axis reached the ECU after a lost cell block";
        // A breakpoint (or an axis block) the ECU did not take is the last of the axes
        // sent: one after it could set a point beyond the one it missed. (A heading
        // change sets one point of each axis, neither beyond the other.)
        const auto lostAxis = c.Undo || GetParam().Command == 5
                                  ? std::find_if(log.begin(), log.end(),
                                                 [&](const quillon::ecusim::LogEntry &E) {
                                                     return !E.Replied && axisWrite(E.Req);
                                                 })
                                  : log.end();
        const uint32_t missed = lostAxis == log.end() ? 0 : lostAxis->Req.Address;
        EXPECT_TRUE(std::none_of(lostAxis, log.end(), [&](const quillon::ecusim::LogEntry &E) {
            return axisWrite(E.Req) && E.Req.Address != missed;
        })) << "the axis went on after the ECU missed its write at " << missed;
        // Until the ECU holds the change, the maps show it pending.
        if (!Mismatches().empty()) {
            EXPECT_TRUE(group.Owner->ChangePending());
            EXPECT_TRUE(group.Other->SaveChanges());
        }
        // The next commit: a cell of the other map, typed and entered.
        group.Other->SetCol(2);
        group.Other->SetRow(2);
        group.Other->SetBaseValue(2, 2, uint16_t(40 + round % 2));
        EXPECT_TRUE(group.Other->WriteToECU(2, 2, true));
        EXPECT_FALSE(group.Owner->ChangePending());
        EXPECT_TRUE(Mismatches().empty()) << "the ECU differs from the image at " << ::testing::PrintToString(Mismatches());
        if (c.Undo) {
            c.Undo(group.Owner);
            EXPECT_TRUE(Mismatches().empty());
        }
        return log;
    };
    // The whole command, to learn its requests.
    const std::vector<quillon::ecusim::LogEntry> whole = cutOff({}, "the ECU answering");
    ASSERT_FALSE(whole.empty()) << group.Name << " " << c.Name;
    for (int k = 0; k < int(whole.size()); ++k) {
        // Under the sanitizers a sample of the places (the first and last few and every
        // n-th between): the build without them cuts after every request.
        if (!quillon::test::SweepWalks(k, int(whole.size()))) continue;
        std::vector<int> silent;
        for (int n = k + 1; n <= k + 1000; ++n) silent.push_back(n);
        cutOff(silent, "silent after request " + std::to_string(k));
        // A cell block lost twice (its first send and the one more).
        const quillon::ecusim::Request &r = whole[size_t(k)].Req;
        if (c.Undo && r.Command == kBlockWriteOff && !axisWrite(r))
            cutOff({k + 1, k + 2}, "cell block " + std::to_string(r.Address) + " lost twice");
        if (HasFatalFailure()) return;
    }
}

// In an order that pairs each long case with a short one eight places on, where the
// executable runs in eight processes (every eighth case in one): the fuel map's rows
// and columns, then the new grids, are the long ones.
INSTANTIATE_TEST_SUITE_P(EveryAxisCommand, AxisCommandCutOff,
                         ::testing::ValuesIn(std::vector<CutCase>{{false, 5}, {true, 5}, {true, 0}, {true, 1},
                                                                  {false, 0}, {false, 1}, {false, 2}, {false, 3},
                                                                  {true, 2}, {true, 3}, {false, 4}, {true, 4}}),
                         CutCaseName);

// Insert Row and then Delete Row (and the same with columns) at one place: the row
// (column) the deletion frees beyond the axis end holds again what it held before the
// insertion brought it into use, in every map of the axis, in the image and the ECU.
// A deletion alone frees the last row (column) in use: it holds what an unused place of
// a fresh map holds (0, kept inside the map's record), also after a whole write.
TEST_F(GridChainOnSimulator, WhatADeletionFreesHoldsWhatItHeldBeforeOrWhatAFreshMapHolds)
{
    const AxisGroup groups[] = {{"fuel", fuel->LoadGrid, fuel->LoadGrid2},
                                {"ignition", ignition->IgnitionGrid, ignition->IgnitionGrid2}};
    for (const AxisGroup &group : groups)
        for (const bool columns : {false, true}) {
            SCOPED_TRACE(std::string(group.Name) + (columns ? " columns" : " rows"));
            TVykGrid *owner = group.Owner;
            // Each map's cells at the ECU row (column) Place, across the used columns (rows).
            const auto at = [&](int Place) {
                std::map<quillon::bound::TVykGridLogic *, std::vector<uint16_t>> out;
                for (quillon::bound::TVykGridLogic *m = owner; m; m = m->LinkGrid()) {
                    if (!m->ECU_ComPort() || !m->OnReadFromECU || (columns && m->FixedColumns())) continue;
                    const int across = columns ? m->RowCount() - 1 : m->ColCount() - 1;
                    for (int i = 0; i < across; ++i) {
                        uint16_t v = 0xBEEF;
                        m->OnReadFromECU(uint8_t(columns ? Place : i), uint8_t(columns ? i : Place), v);
                        out[m].push_back(v);
                    }
                }
                return out;
            };
            const int unused = columns ? owner->ColCount() - 1 : owner->RowCount() - 1;
            const auto before = at(unused);
            if (columns) {
                owner->insertColright(5);
                owner->DeleteColleft(6);
            } else {
                owner->insertrowDown(5);
                owner->DeleteRowUp(6);
            }
            ASSERT_EQ(columns ? owner->ColCount() - 1 : owner->RowCount() - 1, unused);
            EXPECT_EQ(at(unused), before);
            EXPECT_GT(before.size(), 0u);
            EXPECT_TRUE(Mismatches().empty()) << ::testing::PrintToString(Mismatches());

            // A deletion alone.
            if (columns) owner->DeleteColleft(6);
            else owner->DeleteRowUp(6);
            for (const auto &[m, values] : at(unused - 1)) {
                // 0, or the lowest value of a record that does not take it (anti-lag
                // cells: 2 to 190), since no write leaves a blank the ECU did not hold.
                const QString name = static_cast<TVykGrid *>(m)->objectName();
                const uint16_t fresh = name == QLatin1String("AntiLagGrid") ? 2 : 0;
                for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], fresh) << name.toStdString() << " at " << i;
            }
            EXPECT_TRUE(Mismatches().empty()) << ::testing::PrintToString(Mismatches());
            owner->WriteGridtoECU();
            EXPECT_TRUE(Mismatches().empty()) << ::testing::PrintToString(Mismatches());
        }
}

// The tune analyser's hidden grid of tuned cells takes map 1's axes: it shifts with a
// row or column change and takes new breakpoints as every map of the axis does.
TEST_F(GridChainOnSimulator, TheAnalysersTunedCellGridFollowsMapOnesAxes)
{
    TVykGrid *map1 = fuel->LoadGrid, *tuned = fuel->tunedcells;
    const auto same = [&](const char *After) {
        SCOPED_TRACE(After);
        EXPECT_EQ(tuned->RowCount(), map1->RowCount());
        EXPECT_EQ(tuned->ColCount(), map1->ColCount());
        for (int c = 1; c < map1->ColCount(); ++c) EXPECT_EQ(tuned->GetColumnRange(c), map1->GetColumnRange(c)) << c;
        for (int r = 1; r < map1->RowCount(); ++r) EXPECT_EQ(tuned->GetRowRange(r), map1->GetRowRange(r)) << r;
    };
    same("the read");
    map1->DeleteRowUp(5);
    same("Delete Row");
    map1->insertColright(5);
    same("Insert Column");
    map1->SetCol(3);
    map1->SetRow(3);
    ASSERT_TRUE(map1->SetHeadings((map1->ColHeadingValue(2) + map1->ColHeadingValue(4)) / 2,
                                  (map1->RowHeadingValue(2) + map1->RowHeadingValue(4)) / 2));
    same("Change Headings");
}

// Map 1 of the fuel screen at the grid's storage, 48 speeds and 32 loads: Insert Row
// and Insert Column are refused, and no map of the axis changes, on the screen or in
// the ECU.
TEST_F(GridChainOnSimulator, NoRowOrColumnIsInsertedPastTheGridsStorage)
{
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, uint16_t(500 + 150 * c));
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, uint16_t(20 + 30 * r));
    ASSERT_TRUE(port.GetECUMem(false));
    fuel->ReadECUBuffer();
    TVykGrid *map1 = fuel->LoadGrid;
    ASSERT_EQ(map1->RowCount(), 33);
    ASSERT_EQ(map1->ColCount(), 49);
    std::map<TVykGrid *, GridState> before;
    for (TVykGrid *g : GridsOf(fuel.get())) before[g] = StateOf(g);
    map1->insertrowDown(5);
    map1->insertColright(5);
    fuel->LoadGrid2->insertrowDown(5);
    for (TVykGrid *g : GridsOf(fuel.get()))
        EXPECT_TRUE(StateOf(g) == before[g]) << g->objectName().toStdString() << ": " << Describe(StateOf(g));
    EXPECT_TRUE(Mismatches().empty()) << ::testing::PrintToString(Mismatches());
}

} // namespace grid_chain_sim_test_cases
