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

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "MapSimSeed.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"
#include "VykGrid.h"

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
    std::string out = std::to_string(S.Rows) + " rows x " + std::to_string(S.Cols) + " columns; rows:";
    for (int v : S.RowBp) out += " " + std::to_string(v);
    out += "; cells of the last row:";
    if (!S.Cells.empty())
        for (int v : S.Cells.back()) out += " " + std::to_string(v);
    if (!S.Ecu.empty()) {
        out += "; ECU's last row:";
        for (int v : S.Ecu.back()) out += " " + std::to_string(v);
    }
    return out;
}

// The new value between two neighbours: half-way, rounded toward the one after it.
int Between(int Before, int After) { return After + (Before - After) / 2; }

enum class Axis { Columns, Rows };
enum class Change { None, Insert, Delete };

// A list of values with one inserted at Index (1-based: between Index - 1 and the old
// Index) or the one at Index - 1 removed.
template <typename T>
void ShiftList(std::vector<T> &List, Change Kind, int Index, const std::function<T(const T &, const T &)> &Mid)
{
    const auto at = List.begin() + (Index - 1);
    if (Kind == Change::Insert) List.insert(at, Mid(List[size_t(Index - 2)], List[size_t(Index - 1)]));
    else List.erase(at - 1);
}

GridState Shifted(GridState S, Axis A, Change Kind, int Index)
{
    const std::function<int(const int &, const int &)> mid = [](const int &B, const int &F) { return Between(B, F); };
    if (A == Axis::Rows) {
        const std::function<std::vector<int>(const std::vector<int> &, const std::vector<int> &)> rowMid =
            [](const std::vector<int> &B, const std::vector<int> &F) {
                std::vector<int> r;
                for (size_t i = 0; i < B.size(); ++i) r.push_back(Between(B[i], F[i]));
                return r;
            };
        ShiftList(S.RowBp, Kind, Index, mid);
        ShiftList(S.Cells, Kind, Index, rowMid);
        if (!S.Ecu.empty()) ShiftList(S.Ecu, Kind, Index, rowMid);
        S.Rows += Kind == Change::Insert ? 1 : -1;
    } else {
        ShiftList(S.ColBp, Kind, Index, mid);
        for (auto &row : S.Cells) ShiftList(row, Kind, Index, mid);
        for (auto &row : S.Ecu) ShiftList(row, Kind, Index, mid);
        S.Cols += Kind == Change::Insert ? 1 : -1;
    }
    return S;
}

class GridChainOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        SeedTwelveByNineMaps(sim);
        KeepEcuToRecords(); // the commands move cells and points: each must stay inside its record
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
        ignition = std::make_unique<TfrmIgnitionTune>(&port);
        ASSERT_TRUE(port.GetECUMem(false));
        fuel->ReadECUBuffer();
        ignition->ReadECUBuffer();
        for (QWidget *s : {static_cast<QWidget *>(fuel.get()), static_cast<QWidget *>(ignition.get())}) {
            s->resize(1280, 800);
            s->show();
        }
        sim.ClearLog();
    }

    TVykGrid *Grid(QWidget *Screen, const char *Name) { return Screen->findChild<TVykGrid *>(QLatin1String(Name)); }
    std::vector<TVykGrid *> GridsOf(QWidget *Screen)
    {
        const QList<TVykGrid *> all = Screen->findChildren<TVykGrid *>();
        return {all.begin(), all.end()};
    }

    // Where the ECU's memory and the image differ (maps and axes, the parameter block,
    // on-chip block 3); the first few are named.
    std::vector<std::string> Mismatches()
    {
        std::vector<std::string> out;
        const auto note = [&](const char *Area, size_t At) {
            if (out.size() < 6) out.push_back(std::string(Area) + " " + std::to_string(At));
            else out.back() = "and more";
        };
        const std::vector<uint8_t> map = MapPC();
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i] != port.MapImage[i]) note("map memory", i);
        const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
        for (size_t i = 0; i < 960; ++i) {
            if (i + 3072 >= 3499 && i + 3072 <= 3503) continue;  // derived by the cylinder set-up
            if (param[i] != port.ParameterImage[i]) note("parameter location", 3072 + i);
        }
        const std::vector<uint8_t> block3 = OnChipPC(3, 0x13F400, 1024);
        for (size_t i = 0; i < block3.size(); ++i)
            if (block3[i] != port.OnChipBlock3Image[i]) note("block 3 byte", i);
        return out;
    }

    void Select(TVykGrid *G, const TGridRect &S)
    {
        G->SetCol(S.Left);
        G->SetRow(S.Top);
        G->SetSelection(S);
    }
    void Click(TVykGrid *G, int ACol, int ARow, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        const QPoint at = G->CellRect(ACol, ARow).center();
        QWidget *v = G->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Mods);
        QApplication::sendEvent(v, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Mods);
        QApplication::sendEvent(v, &release);
    }
    QAction *MenuItem(QWidget *Screen, const char *Text)
    {
        for (QMenu *m : Screen->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;
};

// What a command does to the maps sharing an axis with the one it acts on.
struct Effect
{
    Axis On = Axis::Rows;
    Change Kind = Change::None;
    int Index = 0;
    bool Headings = false;  // the breakpoints at the acting grid's current cell
    bool NewAxes = false;   // new axes of the owner's; every cell keeps its ECU place
};

// A new map's grids: the axes of the grid owning them (columns of their own kept),
// and every cell the old and new axes both have at its ECU place as before.
void ExpectNewAxes(TVykGrid *G, const GridState &Before, TVykGrid *Owner, const std::string &Name)
{
    const GridState now = StateOf(G), owner = StateOf(Owner);
    EXPECT_EQ(now.RowBp, owner.RowBp) << Name;
    EXPECT_EQ(now.ColBp, G->FixedColumns() ? Before.ColBp : owner.ColBp) << Name;
    const auto ecuCol = [G](int Cols, int C) { return G->ECU_DescendingCols() ? Cols - C : C - 1; };
    const auto ecuRow = [G](int Rows, int R) { return G->ECU_DescendingRows() ? Rows - R : R - 1; };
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

} // namespace

TEST_F(GridChainOnSimulator, EveryMapCommandChangesTheMapsSharingItsAxisByTheShiftAlone)
{
    struct Command
    {
        const char *Name;
        QWidget *Screen;
        const char *Acts;    // the grid the command acts on
        const char *Names;   // a second grid the command names (a copy's target), or none
        std::function<void(TVykGrid *)> Run;
        Effect Does;
    };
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
    // A map menu command, acting on the screen's current grid; on another grid the
    // call that command makes.
    const auto menu = [this](QWidget *Screen, const char *Item, int Col, int Row) {
        return [this, Screen, Item, Col, Row](TVykGrid *G) {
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
    };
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

    for (const Command &c : commands) {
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
        std::map<TVykGrid *, GridState> before;
        for (TVykGrid *g : GridsOf(c.Screen)) before[g] = StateOf(g);
        sim.ClearLog();
        const int resetsBefore = sim.ResetCount();
        c.Run(acting);
        EXPECT_TRUE(Mismatches().empty()) << "the ECU differs from the image at "
                                          << ::testing::PrintToString(Mismatches());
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
            if (shares && c.Does.Kind != Change::None)
                expected = Shifted(expected, c.Does.On, c.Does.Kind, c.Does.Index);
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
        const uint32_t axisBlock = c.Screen == f ? 15360 : 15616;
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

// While the maps of a changed axis are written the screen shows it (the wait
// cursor) and takes no key: a page key pressed on another map then changes nothing.
TEST_F(GridChainOnSimulator, AStructureWriteShowsItselfAndTakesNoKeys)
{
    TVykGrid *map1 = fuel->LoadGrid, *map2 = fuel->LoadGrid2;
    map1->SetCol(3);
    map1->SetRow(5);
    ASSERT_EQ(fuel->CurrentGrid(), map1);
    map2->SetCol(2);
    map2->SetRow(2);
    map2->SetSelection({2, 2, 2, 2});
    const uint16_t map2Cell = map2->GetBaseValue(2, 2);
    bool seen = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Runs inside the write's first wait for the ECU.
    QTimer::singleShot(0, map2, [&] {
        seen = true;
        if (const QCursor *c = QApplication::overrideCursor()) shape = c->shape();
        QTest::keyClick(map2, Qt::Key_PageUp);
    });
    QAction *insert = MenuItem(fuel.get(), "Insert Row");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is given back";
    EXPECT_EQ(map2->RowCount(), 11);
    EXPECT_EQ(map2->GetBaseValue(2, 2), map2Cell) << "a row above the new one, not stepped";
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
    sim.ClearFaults();
    ASSERT_EQ(map1->ECU_CellInc(), 1);
    EXPECT_EQ(map1->GetBaseValue(4, 4), 145);
    EXPECT_EQ(map1->ReadECUValue(4, 4), map1->GetBaseValue(4, 4));
    EXPECT_TRUE(Mismatches().empty());
}

} // namespace grid_chain_sim_test_cases
