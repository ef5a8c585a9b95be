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
#include "MapScreensOnSimulator.h"
#include "MapSimSeed.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"
#include "VykGrid.h"

namespace unsent_work_sim_test_cases {

using namespace fueltest;
using quillon::bound::TGridRect;

namespace {

class UnsentWorkOnSimulator : public mapsim::MapScreensOnSimulator, public ::testing::WithParamInterface<mapsim::MapGrid>
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        OpenGridOf(GetParam());
        // The map the tuner goes on with: map 1 of the screen, or map 2 when the command
        // was made on map 1.
        const bool fuelScreen = GetParam().Screen == mapsim::On::Fuel;
        const char *next = fuelScreen ? (Named("LoadGrid") ? "LoadGrid2" : "LoadGrid")
                                      : (Named("IgnitionGrid") ? "IgnitionGrid2" : "IgnitionGrid");
        other = Grid(screen, next);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(port.UnsentBytes(), 0u);
    }
    // What the tuner sees as not in the ECU: a map cell marked, or a change of rows and
    // columns still pending; and what the link itself keeps.
    bool ShownPending() const
    {
        for (const TVykGrid *g : screen->findChildren<const TVykGrid *>())
            if (g->UnsentCells() > 0 || g->ChangePending()) return true;
        return port.UnsentBytes() > 0;
    }
    void SelectCell(int ACol, int ARow)
    {
        grid->SetCol(ACol);
        grid->SetRow(ARow);
        grid->SetSelection({ACol, ARow, ACol, ARow});
    }
    using MapScreensOnSimulator::MenuItem;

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
             return s.Right - s.Left >= 2;
         }},
        {"interpolate by column", [&] {
             const TGridRect s = SelectBlock(g);
             g->ExtrapRows();
             return s.Bottom - s.Top >= 2;
         }},
        {"trim", [&] {
             g->TrimGrid(0.97);
             return true;
         }},
        {"insert column", [&] {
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
             const double col = (g->ColHeadingValue(1) + g->ColHeadingValue(3)) / 2;
             const double row = (g->RowHeadingValue(1) + g->RowHeadingValue(3)) / 2;
             return g->SetHeadings(col, row);
         }},
        {"Copy to Map", [&] {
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
        if (!ShownPending()) {
            const std::vector<std::string> wrong = Mismatches();
            EXPECT_TRUE(wrong.empty()) << "nothing shows as unsent, yet the ECU differs from the image at "
                                       << ::testing::PrintToString(wrong);
        }
    }
    EXPECT_GE(applied, 8);
}

INSTANTIATE_TEST_SUITE_P(EveryMapGrid, UnsentWorkOnSimulator, ::testing::ValuesIn(mapsim::kMapGrids), mapsim::CaseName);

} // namespace unsent_work_sim_test_cases
