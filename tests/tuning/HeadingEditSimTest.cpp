// Change Headings on both map screens over the ECU simulator: the heading form's OK
// writes only what the tuner changed. Left as the form showed it, in any column and
// row of any grid the command reaches, nothing is written (no request, no byte of the
// ECU's memory); a changed load sends that breakpoint alone, never the speed the form
// could not show.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "EcuImagesFixture.h"
#include "FrmHeadings.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "MapScreenFrame.h"
#include "MapScreensOnSimulator.h"
#include "MapSimSeed.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"

namespace heading_edit_sim_test {

using namespace fueltest;
using quillon::ecusim::Space;

namespace {

class HeadingEditOnSimulator : public mapsim::MapScreensOnSimulator
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        OpenScreens();
    }
};

} // namespace

// Every cell of every grid of both map screens made current in turn (by a click),
// then "Change Headings" and the form's OK clicked with nothing changed: the ECU gets
// no request and its memory no changed byte, and no grid's breakpoints move. On fuel
// map 1 column 1 the form offered 0 as the speed (600 in the ECU), which OK wrote.
TEST_F(HeadingEditOnSimulator, OkWithoutAChangeWritesNothingInAnyColumnOfAnyGrid)
{
    int forms = 0;
    const quillon::bound::TScopedModalRunner runner([&forms](QDialog &D) {
        auto *form = qobject_cast<TfrmHeadings *>(&D);
        ASSERT_NE(form, nullptr) << "only the heading form opens";
        ++forms;
        form->BitBtn1->click();
    });
    const auto onBefore = sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const auto offBefore = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    int reached = 0;
    for (quillon::screens::TMapScreenFrame *screen :
         {static_cast<quillon::screens::TMapScreenFrame *>(fuel.get()),
          static_cast<quillon::screens::TMapScreenFrame *>(ignition.get())}) {
        QAction *change = fueltest::ScreenMenuItem(screen, "Change Headings");
        ASSERT_NE(change, nullptr);
        // Every grid a page makes current, each once.
        std::vector<TVykGrid *> seen;
        for (QTabWidget *pages : screen->findChildren<QTabWidget *>())
            for (int p = 0; p < pages->count(); ++p) {
                pages->setCurrentIndex(p);
                TVykGrid *g = screen->CurrentGrid();
                if (!g || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
                seen.push_back(g);
                std::vector<int> cols, rows;
                for (int c = 1; c < g->ColCount(); ++c) cols.push_back(int(g->GetColumnRange(c)));
                for (int r = 1; r < g->RowCount(); ++r) rows.push_back(int(g->GetRowRange(r)));
                for (int c = 1; c < g->ColCount(); ++c)
                    for (int r = 1; r < g->RowCount(); ++r) {
                        SCOPED_TRACE(g->objectName().toStdString() + " column " + std::to_string(c) + " row " +
                                     std::to_string(r));
                        g->SetCol(c);
                        g->SetRow(r);
                        const int before = forms;
                        sim.ClearLog();
                        dialogs.Messages.clear();
                        if (change->isEnabled()) change->trigger();
                        reached += forms - before;
                        EXPECT_EQ(Writes(), 0);
                        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
                    }
                for (int c = 1; c < g->ColCount(); ++c) EXPECT_EQ(int(g->GetColumnRange(c)), cols[size_t(c - 1)]) << c;
                for (int r = 1; r < g->RowCount(); ++r) EXPECT_EQ(int(g->GetRowRange(r)), rows[size_t(r - 1)]) << r;
            }
        EXPECT_GE(seen.size(), 3u) << "map 1, map 2 and another map at least";
    }
    // Map 1 of each screen is the current grid the command acts on: 12 x 9 forms each.
    EXPECT_EQ(reached, 2 * 12 * 9);
    EXPECT_EQ(sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onBefore);
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offBefore);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15424), 600) << "fuel map 1's first speed";
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15680), 600) << "ignition map 1's first speed";
}

// In column 1 of map 1 (each screen) the form shows the first speed, 600, between 0
// and the second, 1000; the load alone changed is the one breakpoint written, and the
// speed stays 600 in the grid, the image and the ECU.
TEST_F(HeadingEditOnSimulator, TheLoadChangedAloneInColumnOneWritesTheLoadOnly)
{
    struct Case
    {
        QWidget *Screen;
        TVykGrid *Map;
        uint32_t Speeds, Loads; // the axes in the ECU's map memory
    };
    const Case cases[] = {{fuel.get(), fuel->LoadGrid, 15424, 15360}, {ignition.get(), ignition->IgnitionGrid, 15680, 15616}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Map->objectName().toStdString());
        TVykGrid *g = k.Map;
        // Column 1, the row of the third load from the bottom (raw 140 in the ECU).
        const int row = g->RowCount() - 3;
        ASSERT_EQ(g->GetRowRange(row), 140);
        double shownSpeed = -1, speedLow = -1, speedHigh = -1, newLoad = 0;
        const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            auto *form = qobject_cast<TfrmHeadings *>(&D);
            ASSERT_NE(form, nullptr);
            shownSpeed = form->RxSpinEdit1->value();
            speedLow = form->RxSpinEdit1->minimum();
            speedHigh = form->RxSpinEdit1->maximum();
            // Half-way to the load above, typed as the tuner types it.
            newLoad = (form->RxSpinEdit2->value() + form->RxSpinEdit2->maximum()) / 2;
            form->RxSpinEdit2->setValue(newLoad);
            form->BitBtn1->click();
        });
        g->SetCol(1);
        g->SetRow(row);
        sim.ClearLog();
        fueltest::ScreenMenuItem(k.Screen, "Change Headings")->trigger();
        EXPECT_EQ(shownSpeed, 600);
        EXPECT_EQ(speedLow, 0);
        EXPECT_EQ(speedHigh, 1000);
        EXPECT_EQ(g->GetColumnRange(1), 600);
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, k.Speeds), 600);
        EXPECT_GT(sim.ReadWordBE(Space::OffChip, k.Loads + 2 * 2), 140) << "the load written";
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, k.Loads + 2 * 2), g->GetRowRange(row));
        // The single values written: the load breakpoint, its end marker where it
        // writes one, the headings-changed flag; no speed.
        int speedWrites = 0;
        for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
            if (e.Req.Command != 8 && e.Req.Command != 6 && e.Req.Command != 22) continue;
            if (e.Req.Address >= k.Speeds && e.Req.Address < k.Speeds + 96) ++speedWrites;
        }
        EXPECT_EQ(speedWrites, 0);
    }
}

} // namespace heading_edit_sim_test
