// Snapshots of the fuel screen: every page of its table pages off line over a tune
// with plausible values and three gauges, and fuel map 1 with the live cursor at
// two operating points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include "FuelTestUtil.h"
#include "GaugeRecord.h"
#include "GuiTestUtil.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// A tune: map 1 in milliseconds over 20 speeds and 16 loads, its neighbours, the
// trims at 0, the compensation tables at 0 % (raw 100), the window's layout and
// three gauges.
void FillTune(TVykComPort &Port)
{
    FillMap1(Port, 20, 16);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            // Overwrites every map 1 cell that FillMap1 wrote, so only its 20 speeds and 16 loads
            // survive; for example r = 15, c = 19 gives 30 + 90 + 57 + 285 % 7 (5) = 182.
            Port.MapImage[at] = uint8_t(30 + 6 * r + 3 * c + (c * r) % 7);           // map 1
            Port.MapImage[1536 + at] = uint8_t(25 + 5 * r + 3 * c);                  // map 2
            // Rows 0 to 5 hold 147, and each later row drops by 2, so row 10 holds 147 - 10 = 137.
            Port.MapImage[25600 + at] = uint8_t(r < 6 ? 147 : 147 - 2 * (r - 5));    // target ratios
        }
    FillTimingAndTemperatureMaps(Port);
    // 24 little-endian words from byte 16284, rising by 4 from 100 to 192.
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(Port.MapImage, 16284 + 2 * i, uint16_t(100 + 4 * i));
    for (uint32_t loc : {Loc(row_FuelAirTempComp), Loc(row_FuelTempComp), Loc(row_BaroCompensation), Loc(row_EthanolFuelComp)})
        for (uint32_t i = 0; i < 18; ++i) Param(Port, loc + i) = 100;
    for (uint32_t i = 0; i < 11; ++i) Param(Port, Loc(row_BattVoltComp) + i) = uint8_t(40 - 3 * i);
    // The first eight entries fall 30, 27, … 9, and the other eight hold 10.
    for (uint32_t i = 0; i < 16; ++i) Param(Port, Loc(row_PostStart) + i) = uint8_t(i < 8 ? 30 - 3 * i : 10);
    Param(Port, row_FuelTrim) = 100;  // map 1 trim 0 %
    Param(Port, row_FuelTrim2) = 100; // map 2 trim 0 %
    for (uint32_t i = 0; i < 16; ++i) Param(Port, Loc(row_Inj1TrimOutput1) + i) = 100; // cylinder trims 0
    Param(Port, LocInjectorScale1) = 100;
    Param(Port, LocInjectorScale2) = 95;
    Param(Port, LocCylinders) = 4;
    Param(Port, row_TPSUsed) = 1;     // the throttle sensor
    Param(Port, row_BoostLevel) = 75; // boost 50 kPa
    SetParamWord(Port, LocEngCapacity, 1998);
    SetParamWord(Port, LocInjCCPerMin, 550);
    SetParamWord(Port, row_StagedRPM, 6500);

    TFormParameters layout;
    layout.Left = 260;
    layout.Top = 20;
    layout.Width = 1180;
    layout.Height = 820;
    layout.Panel2Width = 360;
    layout.Panel3Height = 360;
    // The layout fills the fourth 128-byte record of the config image, the same record index 3
    // that GaugeSlot is given below.
    layout.Write(std::span<uint8_t>(Port.ConfigImage).subspan(3 * 128, 128));
    // Each pair is a gauge type and its channel: 38 and 40 are the channels the live loop feeds,
    // and 1 is the slot it sets in FGaugesArray.
    const std::pair<int, int> gauges[] = {{2, 38}, {4, 1}, {1, 40}};
    int left = 8;
    for (int g = 0; g < 3; ++g) {
        TGaugeProperties r;
        // The defaults come first; the fields set after them override what they chose.
        quillon::gauges::FillNewGaugeDefaults(r, gauges[g].first, left, 8);
        r.GaugeType = gauges[g].first;
        r.Left = left;
        r.Top = 8;
        r.ChannelNumber = gauges[g].second;
        if (gauges[g].first == 4) r.Width = 200;
        if (gauges[g].first == 2) r.Max = 8000;
        // The next gauge starts 12 pixels past this one's width, so the widened type-4 gauge
        // pushes the third gauge right.
        left += r.Width + 12;
        quillon::gauges::StoreGauge(quillon::gauges::GaugeSlot(Port.ConfigImage, 3, g), r);
    }
}

} // namespace

TEST(FuelSnapshots, EveryTablePageOffLineAndTheLiveCursor)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    host.MAPUnits = 1;
    FillTune(port);
    // Set before the screen is built, together with MAPUnits = 1 above, because the constructor
    // and ReadECUBuffer read them.
    Param(port, LocFuelLoadType) = 1;
    TfrmFuelTune screen(&port, host.Host());
    // An empty Problems list is required before reading the buffer; the later checks would mean
    // nothing without it.
    ASSERT_TRUE(screen.Problems.empty());
    screen.ReadECUBuffer();
    screen.show();
    QApplication::processEvents();
    EXPECT_EQ(screen.Label18->text(), "Milliseconds");
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(screen.GaugeForms[size_t(g)]->isVisible()) << g;
    for (int p = 0; p < screen.PageControl2->count(); ++p) {
        screen.PageControl2->setCurrentIndex(p);
        // The page number is padded to two digits, so page 3 is saved as FuelTune_Page03.
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page%1").arg(p, 2, 10, QLatin1Char('0')));
    }
    // The fuel map sub-pages, the cam and temperature compensation sub-pages.
    screen.PageControl2->setCurrentIndex(0);
    // Starts at 1 and leaves sub-page 0 out; the live part below selects it again.
    for (int p = 1; p < screen.PageControl4->count(); ++p) {
        screen.PageControl4->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page00_%1").arg(p));
    }
    screen.PageControl2->setCurrentIndex(3);
    screen.PageControl7->setCurrentIndex(2);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page03_CamTemp"));
    screen.PageControl7->setCurrentIndex(5);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page03_CamPosition"));
    screen.PageControl2->setCurrentIndex(1);
    screen.PageControl3->setCurrentIndex(1);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page01_Setup2"));

    // Live: the operating point moves over map 1; the gauges follow.
    screen.PageControl2->setCurrentIndex(0);
    screen.PageControl4->setCurrentIndex(0);
    // 2250 rpm falls between the 2000 and 2500 speed columns (500 + 500c for c = 3 and 4), so the
    // cursor sits between breakpoints.
    const std::pair<double, double> points[] = {{2250, 60}, {3700, 125}};
    // Each point is compared with the cursor before any channel data, not with the previous point.
    const quillon::bound::TLivePoint before = screen.LoadGrid->LivePoint();
    int shot = 0;
    for (const auto &[rpm, kpa] : points) {
        port.SetGaugeData(38, int(rpm));
        port.SetGaugeData(112, int(kpa));
        // Writes the slot directly: 14.6 on the first point, 14.2 on the second.
        port.FGaugesArray[1] = 14.6 - 0.4 * shot;
        port.SetGaugeData(40, 30 + 20 * shot);
        screen.ReadChannelData();
        // The event loop runs so the grid and gauges repaint before the snapshot.
        QApplication::processEvents();
        EXPECT_TRUE(screen.LoadGrid->LivePoint().Shown);
        EXPECT_FALSE(screen.LoadGrid->LivePoint() == before);
        // The pre-increment names the shots 1 and 2 and also sets the gauge values for the next
        // point.
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_LiveCursor%1").arg(++shot));
    }
    screen.hide();
}
