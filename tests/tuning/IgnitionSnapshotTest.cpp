// Snapshots of the ignition screen: every page of its table pages off line over a
// tune with plausible advance and three gauges, and map 1 and the air temperature
// table with their live cursors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "FuelTestUtil.h"
#include "GaugeRecord.h"
#include "GuiTestUtil.h"
#include "IgnitionTune.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// A tune: map 1 from 10 to 35 degrees over 20 speeds and 16 loads (less with load),
// map 2 a little lower, anti-lag retarded, the compensation tables near 0, the
// trims at 0, the window's layout and three gauges.
void FillIgnitionTune(TVykComPort &Port)
{
    for (int c = 0; c < 48; ++c) quillon::SetU16LE(Port.MapImage, 15680 + 2 * c, c < 20 ? uint16_t(500 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) quillon::SetU16LE(Port.MapImage, 15616 + 2 * r, r < 16 ? uint16_t(200 + 40 * r) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            const int advance = std::clamp(63 + 5 * std::min(c, 14) - 4 * r, 30, 163);
            Port.MapImage[12288 + at] = uint8_t(advance);
            Port.MapImage[13824 + at] = uint8_t(advance - 8);
            Port.MapImage[36352 + at] = uint8_t(std::clamp(107 - 2 * r + c, 2, 190));
        }
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(Port.MapImage, 16332 + 2 * i, uint16_t(100 + (i > 10 ? 2 * (i - 10) : 0)));
    for (uint32_t i = 0; i < 18; ++i) {
        Param(Port, Loc(row_IgnAirTempComp) + i) = uint8_t(i < 8 ? 104 - i : 100 - (i - 7)); // air temperature
        Param(Port, Loc(row_IgnEngTempComp) + i) = uint8_t(i < 6 ? 110 - 2 * i : 100);       // engine temperature
    }
    for (uint32_t i = 0; i < 11; ++i) Param(Port, Loc(row_EthanolIgnComp) + i) = uint8_t(50 + 2 * i);
    Param(Port, row_IgnTrim) = 100;
    Param(Port, row_IgnTrim2) = 100;
    for (uint32_t i = 0; i < 16; ++i) Param(Port, Loc(row_Ign1TrimOutput1) + i) = 50;
    Param(Port, LocCylinders) = 4;
    Param(Port, LocIgniters) = 4;
    Param(Port, LocIgnLoadType) = 1;
    SetParamWord(Port, row_StaticTiming, 100); // 10 degrees static
    Param(Port, row_LockTimingDeg) = 43;       // locking at 5 degrees

    TFormParameters layout;
    layout.Left = 260;
    layout.Top = 20;
    layout.Width = 1180;
    layout.Height = 820;
    layout.Panel2Width = 420;
    layout.Panel3Height = 360;
    layout.Write(std::span<uint8_t>(Port.ConfigImage).subspan(2 * 128, 128));
    const std::pair<int, int> gauges[] = {{2, 38}, {4, 2}, {1, 39}};
    int left = 8;
    for (int g = 0; g < 3; ++g) {
        TGaugeProperties r;
        quillon::gauges::FillNewGaugeDefaults(r, gauges[g].first, left, 8);
        r.GaugeType = gauges[g].first;
        r.Left = left;
        r.Top = 8;
        r.ChannelNumber = gauges[g].second;
        if (gauges[g].first == 4) r.Width = 200;
        if (gauges[g].first == 2) r.Max = 8000;
        left += r.Width + 12;
        quillon::gauges::StoreGauge(quillon::gauges::GaugeSlot(Port.ConfigImage, 2, g), r);
    }
}

} // namespace

TEST(IgnitionSnapshots, EveryTablePageOffLineAndTheLiveCursors)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    port.SetECUVersion(16);
    FillIgnitionTune(port);
    TfrmIgnitionTune screen(&port);
    ASSERT_TRUE(screen.Problems.empty());
    // A desktop large enough for the stored 1180 x 820 layout, right of a 260-pixel main window.
    screen.MainWindowGeometry = [] {
        return std::optional<TMainWindowGeometry>(TMainWindowGeometry{true, 260, QRect(0, 0, 1600, 900), 1600});
    };
    screen.ReadECUBuffer();
    screen.show();
    QApplication::processEvents();
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(screen.GaugeForms[size_t(g)]->isVisible()) << g;
    for (int p = 0; p < screen.PageControl2->count(); ++p) {
        screen.PageControl2->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("IgnitionTune_Page%1").arg(p));
    }
    screen.PageControl2->setCurrentIndex(0);
    for (int p = 1; p < screen.PageControl5->count(); ++p) {
        screen.PageControl5->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("IgnitionTune_Page0_%1").arg(p));
    }
    screen.PageControl2->setCurrentIndex(1);
    for (int p = 1; p < screen.PageControl6->count(); ++p) {
        screen.PageControl6->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("IgnitionTune_Page1_%1").arg(p));
    }

    // Live: the operating point moves over map 1, then the air temperature's line.
    screen.PageControl2->setCurrentIndex(0);
    screen.PageControl5->setCurrentIndex(0);
    const std::pair<double, double> points[] = {{2250, 60}, {5100, 160}};
    int shot = 0;
    for (const auto &[rpm, kpa] : points) {
        port.SetGaugeData(38, int(rpm));
        port.SetGaugeData(39, int(kpa));
        screen.ReadChannelData();
        QApplication::processEvents();
        EXPECT_TRUE(screen.IgnitionGrid->LivePoint().Shown);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("IgnitionTune_LiveCursor%1").arg(++shot));
    }
    screen.PageControl2->setCurrentIndex(3);
    port.FGaugesArray[3] = 35;
    screen.ReadChannelData();
    QApplication::processEvents();
    EXPECT_TRUE(screen.IgnAirTempGrid->LivePoint().Vertical);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("IgnitionTune_LiveAirTemp"));
    screen.hide();
}
