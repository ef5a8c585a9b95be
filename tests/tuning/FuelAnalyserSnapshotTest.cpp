// Snapshots of the tune analyser: its page after a log pass, fuel map 1 with its
// analyser panel and cell marks, and the 3-D surface turned twice.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "MapSurface.h"
#include "MemTable.h"
#include "ScriptedDialogs.h"

using namespace fueltest;
using namespace quillon::tuning;

TEST(FuelAnalyserSnapshots, TheAnalyserPageMap1WithMarksAndTheSurfaceTurned)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    Param(port, LocFuelLoadType) = 1;
    FillMap1(port, 20, 16);
    port.SetAFRConversion(1);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            // Values above 255 wrap in the uint8_t cast, so the fill is not monotonic: the last
            // cell (r=31, c=47) gives 30+186+141+1 = 358, which is stored as 102.
            port.MapImage[size_t(48 * r + c)] = uint8_t(30 + 6 * r + 3 * c + (c * r) % 7);
            // The block at offset 25600 holds 147 for rows 0 to 5, then drops 2 a row: row 6 holds
            // 145 and row 31 holds 95.
            port.MapImage[25600 + size_t(48 * r + c)] = uint8_t(r < 6 ? 147 : 147 - 2 * (r - 5));
        }
    // A log that visits a band of the map, rich at the top of it.
    TkbmMemTable log;
    for (const char *f : {"Manifold_Press", "TPS", "RPM", "AFR1"}) log.FieldDefs().Add(QLatin1String(f), ftFloat);
    log.CreateTable();
    for (int i = 0; i < 400; ++i) {
        log.Append();
        // RPM sweeps 2000 to 6000 around 4000, while the pressure below sweeps 5 to 55 at a
        // different rate, so the pair wanders over a band of cells rather than one line.
        log.FieldByName("RPM")->SetAsFloat(2000 + 2000 * std::sin(i * 0.05) + 2000);
        log.FieldByName("Manifold_Press")->SetAsFloat(30 + 25 * std::sin(i * 0.031));
        log.FieldByName("TPS")->SetAsFloat(0);
        // AFR cycles through 14.7, 14.3 and 13.9 every three records.
        log.FieldByName("AFR1")->SetAsFloat(14.7 - (i % 3) * 0.4);
        log.Post();
    }
    HostState state;
    TFuelScreenHost host = state.Host();
    // The screen gets the analyser option and its log only through these host callbacks, so both
    // must be set before the screen is built.
    host.AnalyserOption = [] { return 1; };
    host.AutoTuneLogData = [&log] { return &log; };
    TfrmFuelTune screen(&port, host);
    screen.resize(1280, 860);
    screen.ReadECUBuffer();
    screen.show();
    // Analyser mode is on only while the button's click runs, and is turned off before any
    // snapshot is taken.
    port.SetAnaliserMode(true);
    screen.SpeedButton6->click();
    port.SetAnaliserMode(false);

    screen.PageControl2->setCurrentWidget(screen.Components.Widget("TabSheet2"));
    screen.ActualGrid->Grid().SetCurrent(8, 13);
    QApplication::processEvents();
    quillon::test::SaveSnapshot(&screen, "FuelAnalyser-page");

    screen.PageControl2->setCurrentIndex(0);
    screen.PageControl4->setCurrentWidget(screen.Components.Widget("TabSheet17"));
    // The action is found by its text; if none matches, nothing is triggered and the map-1
    // snapshot is taken without the panel.
    for (QAction *a : screen.PopupMenu1->actions())
        if (a->text() == "Show Tune Analyser") a->trigger();
    screen.LoadGrid->SetSelection({7, 12, 9, 13});
    QApplication::processEvents();
    quillon::test::SaveSnapshot(&screen, "FuelAnalyser-map1");

    screen.TPSChart->SetRotation(-75);
    screen.TPSChart->SetElevation(40);
    quillon::test::SaveSnapshot(screen.TPSChart, "FuelAnalyser-surface-1");
    screen.TPSChart->SetRotation(150);
    screen.TPSChart->SetElevation(70);
    quillon::test::SaveSnapshot(screen.TPSChart, "FuelAnalyser-surface-2");
    // After the two turns, the scene must still hold its dot and six spheres.
    EXPECT_TRUE(screen.TPSChart->Scene().Dot);
    EXPECT_EQ(screen.TPSChart->Scene().Spheres.size(), 6u);
}

TEST(FuelAnalyserSnapshots, TheMeasuredMapDrawsNothingBeforeAnyData)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    Param(port, LocFuelLoadType) = 1;
    FillMap1(port, 20, 16);
    HostState state;
    TfrmFuelTune screen(&port, state.Host());
    screen.resize(1280, 860);
    screen.ReadECUBuffer();
    screen.show();
    screen.PageControl2->setCurrentWidget(screen.Components.Widget("TabSheet2"));
    QApplication::processEvents();
    // The checks below read the chart of the current grid, so they only mean something once that
    // grid is ActualGrid.
    ASSERT_EQ(screen.CurrentGrid(), screen.ActualGrid);
    // No plane of zeros, no box and no value axis.
    const auto nothing = screen.TPSChart->Scene();
    EXPECT_TRUE(nothing.Quads.empty());
    EXPECT_TRUE(nothing.Floor.empty());
    EXPECT_TRUE(nothing.Axes.empty());
    EXPECT_TRUE(nothing.ValueLabels.empty());
    quillon::test::SaveSnapshot(&screen, "FuelAnalyser-page-empty");
    // One measured cell is data: the surface is drawn.
    port.SetActualMap(uint8_t(3), uint8_t(4), uint16_t(140), false);
    screen.ReadECUBuffer();
    // The page is left and entered again after the buffer is reread, so the chart is taken from
    // the new cell.
    screen.PageControl2->setCurrentIndex(0);
    screen.PageControl2->setCurrentWidget(screen.Components.Widget("TabSheet2"));
    QApplication::processEvents();
    const auto drawn = screen.TPSChart->Scene();
    EXPECT_FALSE(drawn.Quads.empty());
    EXPECT_FALSE(drawn.ValueLabels.empty());
}
