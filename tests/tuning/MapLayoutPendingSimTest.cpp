// Rows and columns of the maps over the ECU simulator, where the ECU does not take or
// does not hold a change: what a deletion frees goes back to what the insertion
// before it used; a change the ECU refused is kept, not sent, to be sent once mended
// or dropped back to the ECU's layout; a whole read ends it; and the cells entered
// while one waits say they did not reach the ECU.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "AccessorBinding.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "MapScreensOnSimulator.h"
#include "MapSimSeed.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"

namespace map_layout_pending_sim_test {

using namespace fueltest;
using quillon::ecusim::Space;
namespace qa = quillon::accessors;

namespace {

// The maps' cells in the ECU's map memory (one byte each, 48 to an ECU row).
constexpr uint32_t kFuelMap1 = 0, kFuelMap2 = 1536, kIgnMap1 = 12288, kIgnMap2 = 13824, kAntiLag = 36352;

class MapLayoutOnSimulator : public mapsim::MapScreensOnSimulator
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        OpenScreens();
    }
    // A map menu item on the current grid with cell (Col, Row) current.
    void Menu(QWidget *Screen, TVykGrid *G, const char *Text, int Col, int Row)
    {
        G->SetCol(Col);
        G->SetRow(Row);
        QAction *a = fueltest::ScreenMenuItem(Screen, Text);
        ASSERT_NE(a, nullptr) << Text;
        a->trigger();
    }
    // The ECU's map memory and the image agree (the maps and their axes).
    void ExpectEcuHoldsTheImage()
    {
        const std::vector<uint8_t> map = MapPC();
        int differ = 0;
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i] != port.MapImage[i] && ++differ <= 3) ADD_FAILURE() << "map memory " << i;
        EXPECT_EQ(differ, 0);
    }
    std::vector<uint8_t> EcuRow(uint32_t Map, int Row) { return sim.ReadBytes(Space::OffChip, Map + 48 * uint32_t(Row), 48); }
    std::vector<uint8_t> EcuColumn(uint32_t Map, int Column, int Rows)
    {
        std::vector<uint8_t> v;
        for (int r = 0; r < Rows; ++r) v.push_back(sim.ReadByte(Space::OffChip, Map + 48 * uint32_t(r) + uint32_t(Column)));
        return v;
    }
};

} // namespace

// Insert Row then Delete Row (and Insert Column then Delete Column) at one place on
// map 1 of each screen: the ECU row (column) the insertion brought into use and the
// deletion freed again holds what it held before, in every map of the axis (anti-lag:
// 2 to 190, its unused places too), in the ECU and the image. Before, the freed row
// held 0, or 2 in the anti-lag map.
TEST_F(MapLayoutOnSimulator, InsertThenDeleteLeavesTheUnusedPlaceAsItWas)
{
    struct Case
    {
        const char *Name;
        QWidget *Screen;
        TVykGrid *Map;
        std::vector<uint32_t> Maps;
    };
    const Case cases[] = {{"fuel", fuel.get(), fuel->LoadGrid, {kFuelMap1, kFuelMap2}},
                          {"ignition", ignition.get(), ignition->IgnitionGrid, {kIgnMap1, kIgnMap2, kAntiLag}}};
    for (const Case &k : cases)
        for (const bool columns : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (columns ? " columns" : " rows"));
            // The 12 x 9 maps: ECU row 9 (column 12) is the first unused one.
            std::vector<std::vector<uint8_t>> before;
            for (const uint32_t m : k.Maps) before.push_back(columns ? EcuColumn(m, 12, 9) : EcuRow(m, 9));
            if (columns) {
                Menu(k.Screen, k.Map, "Insert Column", 5, 3);
                ASSERT_EQ(k.Map->ColCount(), 14);
                Menu(k.Screen, k.Map, "Delete Column", 5, 3);
                ASSERT_EQ(k.Map->ColCount(), 13);
            } else {
                Menu(k.Screen, k.Map, "Insert Row", 3, 5);
                ASSERT_EQ(k.Map->RowCount(), 11);
                Menu(k.Screen, k.Map, "Delete Row", 3, 5);
                ASSERT_EQ(k.Map->RowCount(), 10);
            }
            for (size_t i = 0; i < k.Maps.size(); ++i)
                EXPECT_EQ(columns ? EcuColumn(k.Maps[i], 12, 9) : EcuRow(k.Maps[i], 9), before[i]) << "map at " << k.Maps[i];
            EXPECT_FALSE(k.Map->ChangePending());
            ExpectEcuHoldsTheImage();
        }
}

// One blank 0 in the anti-lag map, which the ECU holds (a cell in use): Ctrl+Right on ignition map 1 would move it where the ECU does not hold it, and
// the write rule refuses the whole change, naming it. Each way on from there ends with
// the screens showing what the ECU holds or the ECU holding what they show:
//  - drop (No to keeping it): every map of the axis shows the ECU's 12 columns again,
//    nothing is pending, and a copy to map 2 then reaches the ECU;
//  - keep it, then Read From ECU: the ECU's 12 columns, nothing pending;
//  - keep it, then mend the blank (a value typed into it): the change goes with it,
//    and the ECU holds the 13 columns.
// Before, the grids kept 13 columns, the change stayed pending through the read, and
// every later change of those maps was refused again.
class RefusedLayout : public MapLayoutOnSimulator
{
protected:
    void SetUp() override
    {
        MapLayoutOnSimulator::SetUp();
        map1 = ignition->IgnitionGrid;
        antiLag = ignition->AntiLagGrid;
        ASSERT_EQ(map1->ColCount(), 13);
        // A cell the insertion at column 3 moves to another ECU column.
        const int c = antiLag->ECU_DescendingCols() ? 2 : 5, r = 3;
        sim.WriteByte(Space::OffChip, kAntiLag + 48 * uint32_t(antiLag->EcuRow(r)) + uint32_t(antiLag->EcuColumn(c)), 0);
        ReadBoth();
        ASSERT_EQ(antiLag->GetBaseValue(c, r), 0);
        sim.ClearLog();
        dialogs.Messages.clear();
    }
    // Ctrl+Right at column 3: Yes to the insertion, then Keep to keeping it.
    void InsertRefused(bool Keep)
    {
        dialogs.Answers = {quillon::TMsgResult::Yes, Keep ? quillon::TMsgResult::Yes : quillon::TMsgResult::No};
        map1->setFocus();
        map1->SetCol(3);
        map1->SetRow(3);
        QTest::keyClick(map1, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(Writes(), 0) << "refused: nothing sent";
        const QString told = dialogs.Texts().join('|');
        EXPECT_TRUE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
        EXPECT_TRUE(told.contains("AntiLagMap")) << told.toStdString();
        EXPECT_TRUE(dialogs.Answers.empty()) << "the keep-or-drop question was asked";
    }
    void ExpectEcuLayout(const char *After)
    {
        SCOPED_TRACE(After);
        for (TVykGrid *g : {map1, ignition->IgnitionGrid2, antiLag}) {
            EXPECT_EQ(g->ColCount(), 13) << g->objectName().toStdString();
            EXPECT_FALSE(g->ChangePending()) << g->objectName().toStdString();
            EXPECT_FALSE(g->ChangeRefused()) << g->objectName().toStdString();
        }
        for (int c = 1; c < map1->ColCount(); ++c) EXPECT_EQ(map1->GetColumnRange(c), 600 + 400 * (c - 1)) << c;
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15680 + 2 * 12), 0xFFFF) << "the ECU's axis: 12 speeds";
        EXPECT_TRUE(quillon::bound::TVykGridLogic::PendingChanges().empty());
        // Read back, none of it is shown as not in the ECU.
        EXPECT_EQ(port.UnsentBytes(), 0u);
        for (TVykGrid *g : {map1, ignition->IgnitionGrid2, antiLag})
            EXPECT_EQ(g->UnsentCells() + g->UnsentBreakpoints(), 0) << g->objectName().toStdString();
        ExpectEcuHoldsTheImage();
    }
    // The kept change dropped where the maps' blocks cannot be put back: it stays on the
    // screen, pending and refused, and the tuner is told the ECU did not answer.
    void ExpectDropRefusedForWantOfAnAnswer()
    {
        dialogs.Messages.clear();
        EXPECT_FALSE(antiLag->DropPendingChange());
        const QString told = dialogs.Texts().join('|');
        EXPECT_TRUE(told.contains("The ECU did not answer")) << told.toStdString();
        EXPECT_FALSE(told.contains("Another ECU")) << told.toStdString();
        for (TVykGrid *g : {map1, ignition->IgnitionGrid2, antiLag}) {
            EXPECT_EQ(g->ColCount(), 14) << g->objectName().toStdString();
            EXPECT_TRUE(g->ChangePending());
            EXPECT_TRUE(g->ChangeRefused());
        }
    }
    TVykGrid *map1 = nullptr;
    TVykGrid *antiLag = nullptr;
};

TEST_F(RefusedLayout, DroppedTheMapsShowTheEcusLayout)
{
    InsertRefused(false);
    ExpectEcuLayout("dropped");
    EXPECT_EQ(antiLag->GetBaseValue(antiLag->ECU_DescendingCols() ? 2 : 5, 3), 0) << "where the ECU holds it";
    // Nothing waits: a copy of map 1 to map 2 reaches the ECU.
    dialogs.Answers = {quillon::TMsgResult::Yes};
    dialogs.Messages.clear();
    fueltest::ScreenMenuItem(ignition.get(), "Copy to Map 2")->trigger();
    EXPECT_FALSE(dialogs.Texts().join('|').contains("Nothing was sent")) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kIgnMap2 + 48 * 3 + 5), sim.ReadByte(Space::OffChip, kIgnMap1 + 48 * 3 + 5));
    EXPECT_FALSE(ignition->IgnitionGrid2->ChangePending());
    ExpectEcuHoldsTheImage();
}

TEST_F(RefusedLayout, KeptItIsPendingAndRefusedUntilReadFromEcuReplacesIt)
{
    InsertRefused(true);
    for (TVykGrid *g : {map1, ignition->IgnitionGrid2, antiLag}) {
        EXPECT_EQ(g->ColCount(), 14) << g->objectName().toStdString();
        EXPECT_TRUE(g->ChangePending()) << "not shown as the ECU's";
        EXPECT_TRUE(g->ChangeRefused());
        EXPECT_TRUE(g->SaveChanges());
    }
    ASSERT_EQ(quillon::bound::TVykGridLogic::PendingChanges().size(), 1u);
    EXPECT_EQ(quillon::bound::TVykGridLogic::PendingChanges().front(), map1);
    ReadBoth();
    ExpectEcuLayout("Read From ECU");
    // The next commit sends nothing of the change the read replaced.
    sim.ClearLog();
    antiLag->SetCol(2);
    antiLag->SetRow(2);
    antiLag->SetBaseValue(2, 2, uint16_t(antiLag->GetBaseValue(2, 2) == 100 ? 101 : 100));
    EXPECT_TRUE(antiLag->WriteToECU(2, 2, true));
    EXPECT_EQ(sim.CountRequests(22), 0) << "no block of the replaced change";
    ExpectEcuHoldsTheImage();
}

// Kept, then dropped with the rest of what the ECU does not hold (Drop Changes): the
// maps show the ECU's layout again, and nothing stays pending or marked.
TEST_F(RefusedLayout, KeptThenDroppedWithTheOtherUnsentWork)
{
    InsertRefused(true);
    ASSERT_NE(port.UnsentBytes(), 0u);
    sim.ClearLog();
    EXPECT_TRUE(quillon::bound::DropUnsentWork(port));
    EXPECT_EQ(Writes(), 0);
    ExpectEcuLayout("dropped with the unsent work");
}

TEST_F(RefusedLayout, KeptItGoesOnceTheBlankIsMended)
{
    InsertRefused(true);
    // The blank, moved one ECU column with the insertion.
    int c = 0, r = 0;
    for (int col = 1; col < antiLag->ColCount(); ++col)
        for (int row = 1; row < antiLag->RowCount(); ++row)
            if (antiLag->GetBaseValue(col, row) == 0) c = col, r = row;
    ASSERT_GT(c, 0);
    const uint32_t at = kAntiLag + 48 * uint32_t(antiLag->EcuRow(r)) + uint32_t(antiLag->EcuColumn(c));
    int errors = 0;
    antiLag->OnWriteError = [&errors] { ++errors; };
    antiLag->SetBaseValue(c, r, 127);
    dialogs.Messages.clear();
    EXPECT_TRUE(antiLag->WriteToECU(c, r, true)) << "the mend sends the change with it";
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    for (TVykGrid *g : {map1, ignition->IgnitionGrid2, antiLag}) EXPECT_FALSE(g->ChangePending());
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15680 + 2 * 13), 0xFFFF) << "the ECU's axis: 13 speeds";
    EXPECT_NE(sim.ReadWordBE(Space::OffChip, 15680 + 2 * 12), 0xFFFF);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, at), 127);
    ExpectEcuHoldsTheImage();
}

// The ECU silent through Insert Row on ignition map 1: the change is kept pending,
// not refused (no keep-or-drop question: nothing was refused); a cell typed into
// map 2 and a "+" over a block of the anti-lag map meanwhile each join it and say
// they did not reach the ECU (the write-error event, a false result); the ECU back,
// the next commit sends all of it, and the ECU holds the image.
TEST_F(MapLayoutOnSimulator, EditsWhileALostChangeWaitsSayTheyWereNotSent)
{
    TVykGrid *map1 = ignition->IgnitionGrid, *map2 = ignition->IgnitionGrid2, *antiLag = ignition->AntiLagGrid;
    int errors2 = 0, errorsAntiLag = 0;
    map2->OnWriteError = [&errors2] { ++errors2; };
    antiLag->OnWriteError = [&errorsAntiLag] { ++errorsAntiLag; };
    SetReceiveTimeout(1);
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    dialogs.Messages.clear();
    Menu(ignition.get(), map1, "Insert Row", 3, 5);
    ASSERT_EQ(map1->RowCount(), 11);
    EXPECT_TRUE(map1->ChangePending());
    EXPECT_FALSE(map1->ChangeRefused()) << "lost, not refused";
    for (const auto &m : dialogs.Messages)
        EXPECT_FALSE(m.Text.contains("Keep them on the screen")) << m.Text.toStdString();
    EXPECT_EQ(errors2, 1) << "each map of the change hears it was not sent";
    errors2 = errorsAntiLag = 0;

    // A typed cell of map 2: joins the change, not written.
    map2->SetBaseValue(4, 4, uint16_t(map2->GetBaseValue(4, 4) == 90 ? 91 : 90));
    EXPECT_FALSE(map2->WriteToECU(4, 4, true));
    EXPECT_EQ(errors2, 1);
    // "= 10" over three by three cells of the anti-lag map: held back with the change.
    antiLag->SetCol(2);
    antiLag->SetRow(2);
    antiLag->SetSelection({2, 2, 4, 4});
    antiLag->SetGrid(10);
    EXPECT_GE(errorsAntiLag, 1) << "the multi-cell commit held back says so";
    EXPECT_TRUE(map1->ChangePending());

    // The ECU answers again: the next commit (a cell of map 1) sends the whole change.
    sim.ClearFaults();
    SetReceiveTimeout(40);
    map1->SetBaseValue(2, 2, uint16_t(map1->GetBaseValue(2, 2) == 70 ? 71 : 70));
    EXPECT_TRUE(map1->WriteToECU(2, 2, true));
    EXPECT_FALSE(map1->ChangePending());
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15616 + 2 * 10), 0xFFFF) << "the ECU's axis: 10 loads";
    EXPECT_NE(sim.ReadWordBE(Space::OffChip, 15616 + 2 * 9), 0xFFFF);
    ExpectEcuHoldsTheImage();
}

// "Copy to Map 1" on the ignition screen writes map 1 whole: its cell blocks, then
// its breakpoints. The first cell block lost twice ends the commit there: no block
// after it is sent (the ECU is most likely gone, and each would wait as long), map 1
// says it was not written, and the next commit of the map sends all of it.
TEST_F(MapLayoutOnSimulator, NoBlockGoesAfterALostCellBlockOfAWholeMapWrite)
{
    TVykGrid *map1 = ignition->IgnitionGrid;
    int errors = 0;
    map1->OnWriteError = [&errors] { ++errors; };
    Menu(ignition.get(), ignition->IgnitionGrid2, "Copy to Map 1", 2, 2);
    ASSERT_GT(sim.CountRequests(22), 2) << "the copy writes several blocks";
    // Again, its first block lost twice.
    sim.ClearLog();
    SetReceiveTimeout(1);
    quillon::ecusim::Faults lose;
    lose.OnlyCommand = 22;
    lose.LoseRequests = {1, 2};
    sim.SetFaults(lose);
    for (int c = 1; c < map1->ColCount(); ++c) map1->SetBaseValue(c, 2, uint16_t(80 + c));
    map1->WriteGridtoECU();
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_EQ(sim.CountRequests(22), 2) << "nothing after the lost block";
    EXPECT_GE(errors, 1);
    // The ECU answers: the next commit of map 1 sends what it missed.
    EXPECT_TRUE(map1->SetECUBlock());
    ExpectEcuHoldsTheImage();
}

// The ECU silent when the tuner drops a kept refused change: nothing of the change was
// sent, and the blocks it writes were read for its judgement, so the link knows what
// the ECU holds there and the maps show the ECU's layout again at once, nothing asked
// of the silent ECU.
TEST_F(RefusedLayout, DroppedWhileTheEcuIsSilentTheMapsShowTheLayoutItHolds)
{
    InsertRefused(true);
    SetReceiveTimeout(1);
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    sim.ClearLog();
    dialogs.Messages.clear();
    EXPECT_TRUE(antiLag->DropPendingChange()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(sim.RequestLog().size(), 0u) << "nothing read back";
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_FALSE(dialogs.Texts().join('|').contains("did not answer")) << dialogs.Texts().join('|').toStdString();
    ExpectEcuLayout("dropped while the ECU is silent");
}

// The ECU lost (the link no longer knows what it holds) when the tuner drops a kept
// refused change: the maps cannot be read back, so the change stays on the screen,
// pending and refused, and the tuner is told the ECU did not answer; the ECU back,
// dropping it shows the ECU's layout.
TEST_F(RefusedLayout, DroppedWhileTheEcuIsLostItStaysUntilTheEcuAnswers)
{
    InsertRefused(true);
    port.ResetConnection();
    port.ReconnectTimer()->stop();
    ExpectDropRefusedForWantOfAnAnswer();
    port.Attach(true);
    EXPECT_TRUE(antiLag->DropPendingChange()) << dialogs.Texts().join('|').toStdString();
    ExpectEcuLayout("dropped once the ECU answers");
}

// The ECU silent when the tuner drops a kept refused change, and one block of the
// anti-lag map not known (a write to it went unanswered): that block cannot be read
// back, so the change stays on the screen, pending and refused, and the tuner is told
// the ECU did not answer; once it answers, dropping it shows the ECU's layout.
TEST_F(RefusedLayout, DroppedWithTheEcuSilentWhereABlockIsNotKnownItStays)
{
    InsertRefused(true);
    SetReceiveTimeout(1);
    quillon::ecusim::Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    uint32_t v = sim.ReadByte(Space::OffChip, kAntiLag + 1) == 100 ? 101 : 100;
    EXPECT_FALSE(port.WriteMem(kAntiLag + 1, 1, QStringLiteral("OFF8"), v));
    ASSERT_FALSE(port.EcuHeldByte(false, kAntiLag + 1).has_value());
    ExpectDropRefusedForWantOfAnAnswer();
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_TRUE(antiLag->DropPendingChange()) << dialogs.Texts().join('|').toStdString();
    ExpectEcuLayout("dropped once the ECU answers");
}

} // namespace map_layout_pending_sim_test
