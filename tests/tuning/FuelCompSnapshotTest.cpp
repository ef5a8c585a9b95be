// Snapshots of the compensation, injection-timing and cam pages over a tune with
// plausible values: each page, and the injection-cycle chart at rest and at 6000 rpm.
// The chart's rings are asserted; the pictures are for looking at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>

#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "InjectionChart.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// Writes plausible, varied values straight into the port's parameter and map images, so each
// compensation page has shaped, non-zero cells to draw. It sets bytes only and calls nothing on
// the screen.
void FillCompTune(TVykComPort &Port)
{
    FillMap1(Port, 20, 16);
    Param(Port, LocFuelLoadType) = 1;
    FillTimingAndTemperatureMaps(Port);
    // Writes 24 little-endian words at two-byte steps from byte 16284. The first eleven hold 100
    // and the rest climb by 3, so index 11 holds 103 and index 23 holds 139.
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(Port.MapImage, 16284 + 2 * i, uint16_t(i < 11 ? 100 : 100 + 3 * (i - 10)));
    for (uint32_t i = 0; i < 18; ++i) {
        Param(Port, Loc(row_FuelAirTempComp) + i) = uint8_t(112 - 2 * i);         // air temperature
        // The air curve falls by 2 from 112 to 78 across its 18 cells. The fuel curve is 127 at
        // index 6, 109 at index 0 and 160 at index 17.
        Param(Port, Loc(row_FuelTempComp) + i) = uint8_t(127 + 3 * (int(i) - 6)); // fuel temperature
    }
    for (uint32_t i = 0; i < 8; ++i) Param(Port, Loc(row_BaroCompensation) + i) = uint8_t(92 + 2 * i);
    for (uint32_t i = 0; i < 11; ++i) Param(Port, Loc(row_EthanolFuelComp) + i) = uint8_t(100 + 4 * i);
    const uint8_t deadTimes[] = {20, 15, 11, 8, 5, 5, 3, 3, 2, 1, 1};
    for (uint32_t i = 0; i < 11; ++i) Param(Port, Loc(row_BattVoltComp) + i) = deadTimes[i];
    // The first eight cells fall by 4 from 40 to 12. Because i % 8 restarts at index 8, the second
    // eight run 12, 11 … 5.
    for (uint32_t i = 0; i < 16; ++i) Param(Port, Loc(row_PostStart) + i) = uint8_t(i < 8 ? 40 - 4 * i : 12 - i % 8);
    Param(Port, row_TPSUsed) = 1;
    Param(Port, row_Aspiration) = 1;
    Param(Port, row_BoostLevel) = 75;
    // Fills 117 bytes of the block 3 image from index 1077 - 1024 = 53 with values that cycle from
    // 20 to 32 every 13 cells.
    for (uint32_t i = 0; i < 117; ++i) Port.OnChipBlock3Image[1077 - 1024 + i] = uint8_t(20 + i % 13);
}

} // namespace

TEST(FuelCompSnapshots, PagesAndTheCycleChart)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    FillCompTune(port);
    TfrmFuelTune screen(&port, host.Host());
    // Construction must report no problems. A failure stops the test here rather than saving
    // snapshots of a broken screen.
    ASSERT_TRUE(screen.Problems.empty());
    screen.resize(1280, 860);
    // Loads the screen from the images filled above before it is shown, so the first paint already
    // carries the tune.
    screen.ReadECUBuffer();
    screen.show();
    QApplication::processEvents();

    const std::pair<const char *, const char *> pages[] = {
        {"TabSheet9", "Injection"},  {"TabSheet12", "PostStart"}, {"TabSheet7", "EngTemp"},
        {"TabSheet6", "AirTemp"},    {"TabSheet4", "Baro"},       {"TabSheet8", "FuelTemp"},
        {"TabSheet15", "Throttle"},  {"InjBatComp", "BattVolts"}, {"TabSheet16", "Staged"}};
    for (const auto &[page, name] : pages) {
        // Each page is found by object name through the screen's component registry. Events are
        // then processed so the snapshot shows the page laid out.
        screen.PageControl2->setCurrentWidget(screen.Components.Widget(QLatin1String(page)));
        QApplication::processEvents();
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelComp_%1").arg(QLatin1String(name)));
    }
    // With page 3 current, each of PageControl7's pages is saved in turn, whatever their count.
    screen.PageControl2->setCurrentIndex(3);
    for (int p = 0; p < screen.PageControl7->count(); ++p) {
        screen.PageControl7->setCurrentIndex(p);
        QApplication::processEvents();
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelComp_Cam%1").arg(p));
    }

    // The cycle chart at rest, then at 6000 rpm with 5 ms from 300 degrees.
    screen.PageControl2->setCurrentIndex(2);
    // Choosing page 2 must bring the graph page's tab 1 to the front; otherwise the grabs below
    // would picture some other widget.
    ASSERT_EQ(screen.GraphPage->currentIndex(), 1);
    QApplication::processEvents();
    // Grabbed before any live value is set, so it can be compared with the live image later.
    const QImage rest = screen.chtSequential->grab().toImage();
    quillon::test::SaveSnapshot(screen.chtSequential, QStringLiteral("FuelComp_CycleChartRest"));
    // Sets the revolution time, injection length and gauge channels that the live refresh and the
    // start calculation then read.
    port.MSPerRev = 0.01;
    port.CurrentInjMS = 5.0;
    port.SetGaugeData(9, 300);
    port.SetGaugeData(113, 20);
    port.SetGaugeData(115, 10);
    // One datagram as the data module serves it: the live refresh, then the injection start.
    screen.ReadChannelData();
    // Runs after ReadChannelData, in the order the comment above gives for one datagram.
    screen.CalcInjectStart();
    QApplication::processEvents();
    EXPECT_EQ(screen.chtSequential->Chart().Injector.Open, 180);
    const QImage live = screen.chtSequential->grab().toImage();
    // The pictures' content is not asserted. A differing image is the only check that the live
    // values reached the chart.
    EXPECT_NE(rest, live) << "the live window is drawn";
    quillon::test::SaveSnapshot(screen.chtSequential, QStringLiteral("FuelComp_CycleChart6000"));
    quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelComp_Injection6000"));
    screen.hide();
}
