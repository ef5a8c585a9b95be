// Edits made while the ECU does not answer are kept in the link's ledger of unsent
// work, marked on their map, and sent as soon as the ECU answers again: every map
// command on every map grid of the fuel and ignition screens is made with the ECU
// silent, then the ECU answers and another map of the screen is committed, as a tuner
// goes on working. Once nothing shows as unsent, the simulator's memory equals the
// image; and the commit on the other map is what sends it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "AccessorBinding.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "MapSimSeed.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"
#include "VykGrid.h"

namespace unsent_work_sim_test_cases {

using namespace fueltest;
using quillon::bound::TGridRect;

namespace {

// Which screen a grid lives on; it decides which form SetUp builds and which map 1 or map 2 grid
// becomes `other`.
enum class On { Fuel, Ignition };
// One test parameter; Name is matched against the objectName of the screen's children, so a name
// with no such child fails SetUp at its ASSERT_NE.
struct MapGrid
{
    On Screen;
    const char *Name;
};
// Every map grid of both screens (the list of MapCommitSimTest).
const MapGrid kMapGrids[] = {
    {On::Fuel, "LoadGrid"},         {On::Fuel, "LoadGrid2"},         {On::Fuel, "AutoTuneGrid"},
    {On::Fuel, "ActualGrid"},       {On::Fuel, "SeqInjGrid"},        {On::Fuel, "ThrottleGrid"},
    {On::Fuel, "ICamGrid"},         {On::Fuel, "ECamGrid"},          {On::Fuel, "ICam1Grid"},
    {On::Fuel, "ICam2Grid"},        {On::Fuel, "ECam1Grid"},         {On::Fuel, "ECam2Grid"},
    {On::Fuel, "MainETC"},          {On::Fuel, "EthanolETC"},        {On::Fuel, "FuelOveride"},
    {On::Fuel, "EthanolComp"},      {On::Fuel, "FuelAirTempGrid"},   {On::Fuel, "BaroCompGrid"},
    {On::Fuel, "FuelFuelTempGrid"}, {On::Fuel, "BatVoltComp"},       {On::Fuel, "PoststartGrid"},
    {On::Fuel, "EthPostStartGrid"}, {On::Ignition, "IgnitionGrid"},  {On::Ignition, "IgnitionGrid2"},
    {On::Ignition, "AntiLagGrid"},  {On::Ignition, "IgnOveride"},    {On::Ignition, "EthanolComp"},
    {On::Ignition, "IgnWaterTempGrid"}, {On::Ignition, "IgnAirTempGrid"},
};

// gtest prints the parameter with this in failure messages, for example "ignition EthanolComp".
void PrintTo(const MapGrid &Grid, std::ostream *Out)
{
    *Out << (Grid.Screen == On::Fuel ? "fuel " : "ignition ") << Grid.Name;
}

// Prefixing the screen keeps instance names unique where both screens have a grid of the same
// name: EthanolComp gives FuelEthanolComp and IgnitionEthanolComp.
std::string CaseName(const ::testing::TestParamInfo<MapGrid> &Info)
{
    return std::string(Info.param.Screen == On::Fuel ? "Fuel" : "Ignition") + Info.param.Name;
}

class UnsentWorkOnSimulator : public FilledEcu, public ::testing::WithParamInterface<MapGrid>
{
protected:
    // The order matters: the simulator is seeded before the port reads the ECU memory, and that
    // read must succeed before the form copies the buffer into its grids. Only then is the grid
    // looked up.
    void SetUp() override
    {
        FilledEcu::SetUp();
        SetReplyHorizon();
        SeedTwelveByNineMaps(sim);
        KeepEcuToRecords();
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        // The fuel form also takes the host state; the ignition form is built on the port alone.
        if (GetParam().Screen == On::Fuel) {
            fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
            screen = fuel.get();
        } else {
            ignition = std::make_unique<TfrmIgnitionTune>(&port);
            screen = ignition.get();
        }
        ASSERT_TRUE(port.GetECUMem(false));
        if (fuel) fuel->ReadECUBuffer();
        else ignition->ReadECUBuffer();
        grid = screen->findChild<TVykGrid *>(QLatin1String(GetParam().Name));
        ASSERT_NE(grid, nullptr);
        // The map the tuner goes on with: map 1 of the screen, or map 2 when the command
        // was made on map 1.
        const bool fuelScreen = GetParam().Screen == On::Fuel;
        // Any fuel grid other than LoadGrid continues on LoadGrid, and LoadGrid continues on
        // LoadGrid2. For example, AutoTuneGrid leads to LoadGrid. Ignition grids follow the same
        // pattern with IgnitionGrid and IgnitionGrid2.
        const char *next = fuelScreen ? (Named("LoadGrid") ? "LoadGrid2" : "LoadGrid")
                                      : (Named("IgnitionGrid") ? "IgnitionGrid2" : "IgnitionGrid");
        other = screen->findChild<TVykGrid *>(QLatin1String(next));
        ASSERT_NE(other, nullptr);
        // The baseline holds no unsent bytes, so anything unsent later comes from the commands.
        ASSERT_EQ(port.UnsentBytes(), 0u);
    }

    // Collects where the simulator differs from the port's images, across three areas.
    std::vector<std::string> Mismatches()
    {
        std::vector<std::string> out;
        // The list stays at six entries. From the seventh mismatch on, the sixth entry becomes
        // "and more", so ten mismatches give five locations followed by "and more".
        const auto note = [&](const char *Area, size_t At) {
            if (out.size() < 6) out.push_back(std::string(Area) + " " + std::to_string(At));
            else out.back() = "and more";
        };
        const std::vector<uint8_t> map = MapPC();
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i] != port.MapImage[i]) note("map memory", i);
        // Only the first 960 of the 1024 bytes read are compared. Each difference is reported at
        // 3072 + i, so i = 0 shows as 3072.
        const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
        for (size_t i = 0; i < 960; ++i) {
            if (param[i] != port.ParameterImage[i]) note("parameter location", 3072 + i);
        }
        const std::vector<uint8_t> block3 = OnChipPC(3, 0x13F400, 1024);
        for (size_t i = 0; i < block3.size(); ++i)
            if (block3[i] != port.OnChipBlock3Image[i]) note("block 3 byte", i);
        return out;
    }
    // What the tuner sees as not in the ECU: a map cell marked, or a change of rows and
    // columns still pending; and what the link itself keeps.
    bool ShownPending() const
    {
        // Every grid of the screen is checked, not only the one the command ran on.
        for (const TVykGrid *g : screen->findChildren<const TVykGrid *>())
            if (g->UnsentCells() > 0 || g->ChangePending()) return true;
        return port.UnsentBytes() > 0;
    }
    // Picks a block of up to 3 by 3 cells, not counting the heading column and row. With 12
    // columns, left is 2 and right is 4. With 2 columns, left is 1 and right is 2, only two wide.
    // The current cell is set first so that it is the block's corner.
    TGridRect SelectBlock(TVykGrid *On)
    {
        const int cols = On->ColCount() - 1, rows = On->RowCount() - 1;
        const int left = cols >= 4 ? 2 : 1, top = rows >= 4 ? 2 : 1;
        const TGridRect s{left, top, std::min(left + 2, cols), std::min(top + 2, rows)};
        On->SetCol(s.Left);
        On->SetRow(s.Top);
        On->SetSelection(s);
        return s;
    }
    // Acts on the grid under test only, not on `other`.
    void SelectCell(int ACol, int ARow)
    {
        grid->SetCol(ACol);
        grid->SetRow(ARow);
        grid->SetSelection({ACol, ARow, ACol, ARow});
    }
    // Returns the first action with exactly this text in any menu of the screen, or nullptr when
    // none has it.
    QAction *MenuItem(const char *Text)
    {
        for (QMenu *m : screen->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    // Headings are only edited on a grid that has no parent grid, no fixed headings, and a handler
    // for writing the RPM heading.
    bool OwnAxes() const { return !grid->ParentGrid() && !grid->FixedHeadings() && grid->OnWriteRPMHeading; }
    bool Named(const char *Name) const { return grid->objectName() == QLatin1String(Name); }

    HostState host;
    // DefaultAnswer is Yes, so every question a command asks is answered Yes.
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;
    // Points at whichever form the parameter built; the unique_ptr above owns it.
    QWidget *screen = nullptr;
    TVykGrid *grid = nullptr;
    TVykGrid *other = nullptr;
};

} // namespace

TEST_P(UnsentWorkOnSimulator, WhatTheSilentEcuMissedReachesItWithTheNextCommit)
{
    struct Command
    {
        const char *Name;
        std::function<bool()> Run; // false where the command does not apply to the grid
    };
    // The lambdas capture by reference, so they act on this grid pointer.
    TVykGrid *g = grid;
    const std::vector<Command> commands = {
        {"Page Up on a selection", [&] {
             SelectBlock(g);
             boundtest::PressKey(g, Qt::Key_PageUp);
             return true;
         }},
        {"Page Down on one cell", [&] {
             SelectCell(1, 1);
             boundtest::PressKey(g, Qt::Key_PageDown);
             return true;
         }},
        {"a value typed into a cell", [&] {
             // The last cell first takes the value of the cell one row up. When there is only one
             // row (r is 1), it takes its own value. Then 'R' is pressed on it.
             SelectCell(g->ColCount() - 1, g->RowCount() - 1);
             const int c = g->ColCount() - 1, r = g->RowCount() - 1;
             g->SetCells(c, r, g->Cells(c, r == 1 ? r : r - 1));
             g->SGKeyPress(QLatin1Char('R'));
             return true;
         }},
        {"+ an amount", [&] {
             SelectBlock(g);
             g->AdjustGridbyValue(1);
             return true;
         }},
        {"% of the selection", [&] {
             SelectBlock(g);
             g->AdjustGrid(0.1);
             return true;
         }},
        {"= a value", [&] {
             const TGridRect s = SelectBlock(g);
             g->SetGrid(g->CellNumberValue(s.Left, s.Top));
             return true;
         }},
        {"interpolate by row", [&] {
             const TGridRect s = SelectBlock(g);
             g->ExtrapColumns();
             // This counts as applying only when the block spans at least three columns. A
             // two-wide block leaves nothing between its ends.
             return s.Right - s.Left >= 2;
         }},
        {"interpolate by column", [&] {
             const TGridRect s = SelectBlock(g);
             g->ExtrapRows();
             return s.Bottom - s.Top >= 2;
         }},
        {"trim", [&] {
             // Trim needs no selection; it runs on the grid as it is.
             g->TrimGrid(0.97);
             return true;
         }},
        {"insert column", [&] {
             // Grids that refuse inserts skip both the insert and delete commands.
             if (!g->Allowinsert()) return false;
             g->insertColright(3);
             return true;
         }},
        {"delete row", [&] {
             if (!g->Allowinsert()) return false;
             g->DeleteRowUp(4);
             return true;
         }},
        {"headings", [&] {
             if (!OwnAxes()) return false;
             g->SetCol(2);
             g->SetRow(2);
             // The new headings are the midpoints of headings 1 and 3. For example, 1000 and 2000
             // give 1500. Whether the command applies is left to SetHeadings' result.
             const double col = (g->ColHeadingValue(1) + g->ColHeadingValue(3)) / 2;
             const double row = (g->RowHeadingValue(1) + g->RowHeadingValue(3)) / 2;
             return g->SetHeadings(col, row);
         }},
        {"Copy to Map", [&] {
             // Map 1 grids copy to map 2, and map 2 grids and AntiLagGrid copy to map 1. Every
             // other grid has no item here and skips.
             const char *item = Named("LoadGrid") || Named("IgnitionGrid") ? "Copy to Map 2"
                                : Named("LoadGrid2") || Named("IgnitionGrid2") || Named("AntiLagGrid")
                                    ? "Copy to Map 1"
                                    : nullptr;
             QAction *copy = item ? MenuItem(item) : nullptr;
             if (!copy) return false;
             copy->trigger();
             return true;
         }},
        {"fold the trim", [&] {
             if (fuel && (Named("LoadGrid") || Named("LoadGrid2"))) {
                 auto *trim = fuel->Components.As<TVykCombo>(Named("LoadGrid") ? "FuelTrim" : "fueltrim2");
                 trim->SetItemIndex(95);
                 boundtest::PressEnter(trim);
                 fuel->Components.As<QToolButton>(Named("LoadGrid") ? "SpeedButton7" : "SpeedButton11")->click();
                 return true;
             }
             if (ignition && (Named("IgnitionGrid") || Named("IgnitionGrid2"))) {
                 TVykCombo *trim = Named("IgnitionGrid") ? ignition->IgnTrim : ignition->igntrim2;
                 // The index moves by two, away from the low end: 5 becomes 3, and 2 becomes 4.
                 // The map number is then passed to ReadjustMap.
                 trim->SetItemIndex(trim->ItemIndex() > 3 ? trim->ItemIndex() - 2 : trim->ItemIndex() + 2);
                 ignition->ReadjustMap(Named("IgnitionGrid") ? 1 : 2);
                 return true;
             }
             return false;
         }},
    };
    int applied = 0;
    for (const Command &c : commands) {
        SCOPED_TRACE(c.Name);
        // The ECU falls silent for the command, and answers again after it.
        SetReceiveTimeout(5);
        sim.SetFaults({.Silent = true});
        const bool applies = c.Run();
        sim.ClearFaults();
        SetReceiveTimeout(40);
        if (!applies) continue;
        ++applied;
        // The tuner goes on with another map: its commit is the ECU's first answer.
        SelectBlock(other);
        other->AdjustGrid(0.02);
        EXPECT_FALSE(ShownPending()) << "the ECU answered: nothing is left unsent";
        // The memory is compared only once nothing is pending, since pending bytes may still
        // differ from the image.
        if (!ShownPending()) {
            const std::vector<std::string> wrong = Mismatches();
            EXPECT_TRUE(wrong.empty()) << "nothing shows as unsent, yet the ECU differs from the image at "
                                       << ::testing::PrintToString(wrong);
        }
    }
    // Of the 14 commands, seven always return true, so each grid needs at least one more to apply,
    // besides those seven.
    EXPECT_GE(applied, 8);
}

// One instance per entry of kMapGrids, named by CaseName.
INSTANTIATE_TEST_SUITE_P(EveryMapGrid, UnsentWorkOnSimulator, ::testing::ValuesIn(kMapGrids), CaseName);

} // namespace unsent_work_sim_test_cases
