// Nine gauges on the "Telemetry" screen fed by the simulator's live stream at 50 Hz
// through the link's own receive path, as at the track.

#include "../link/LinkFixture.h"
#include "../link/LinkTestUtil.h"
#include "GaugeTestUtil.h"

#include "DisplayGauges.h"
#include "GuiTestUtil.h"
#include "LedBar.h"
#include "LiveStream.h"
#include "MotoMetr.h"
#include "SegmentDisplay.h"
#include "UdpEndpoint.h"

#include <QLabel>
#include <QScopeGuard>

using namespace quillon;
using namespace quillon::gauges;
using namespace quillon::ecusim;

namespace {

using linktest::WaitFor;

class LiveGauges : public LinkFixture
{
protected:
    LiveGauges() : LinkFixture(SimConfig{QHostAddress(QStringLiteral("127.0.22.1")), 0, {}}), stream(sim) {}

    void SetUp() override
    {
        LinkFixture::SetUp();
        port.WatchDogTimer()->stop(); // only the stream keeps the link alive here
        port.SetUnitType(180);
        port.SetAFRConversion(1);
        stream.SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), port.StreamLocalPort());
    }

    // Slot g of screen 1: a new gauge of the type on a channel and scale.
    void Place(int g, int32_t type, int channel, float min, float max, const char *title)
    {
        TGaugeProperties r;
        FillNewGaugeDefaults(r, type, 10 + (g % 3) * 230, 10 + (g / 3) * 170);
        r.ChannelNumber = channel;
        r.Min = min;
        r.Max = max;
        r.Percent1 = min + (max - min) * 0.7f;
        r.Percent2 = max;
        r.DangerZone = true;
        if (type == GaugeTypeDial || type == GaugeTypeLEDBar) r.Width = 220;
        if (type == GaugeTypeDial) r.Height = 160;
        if (type == GaugeTypeNumber || type == GaugeTypeSevenSegment) {
            r.Width = 220;
            r.Height = 110;
            r.ShowTitle = true;
            r.ColorZone1 = type == GaugeTypeNumber ? clRed : clLime;
            r.ColorZone2 = type == GaugeTypeNumber ? clNavy : clRed;
            r.ColorZone1_Off = 0x002000;
            r.NumberOfDigits = type == GaugeTypeSevenSegment ? 3 : r.NumberOfDigits;
        }
        SetRecordText(r.Description, QString::fromLatin1(title));
        StoreGauge(GaugeSlot(port.ConfigImage, 1, g), r);
    }

    LiveStream stream;
};

} // namespace

TEST_F(LiveGauges, NineGaugesFollowTheStream)
{
    Place(0, GaugeTypeDial, 38, 0, 8000, "RPM");
    Place(1, GaugeTypeDial, 40, 0, 100, "Throttle");
    Place(2, GaugeTypeDial, 4, 0, 150, "Engine Temp");
    Place(3, GaugeTypeLEDBar, 41, 0, 250, "Load");
    Place(4, GaugeTypeLEDBar, 40, 0, 100, "Throttle");
    Place(5, GaugeTypeNumber, 1, 11, 15, "AFR 1");
    Place(6, GaugeTypeNumber, 0, 11, 15, "Battery");
    Place(7, GaugeTypeSevenSegment, 10, 0, 40, "Ignition");
    Place(8, GaugeTypeSevenSegment, 42, 0, 20, "Inj ms");

    TFormParameters fp;
    fp.Width = 720;
    fp.Height = 560;
    TfrmDisplayGauges screen(&port);
    fp.Write(screen.FormParameters());
    screen.show();
    int refreshes = 0;
    port.OnReadStream = [&](const TIdBytes &) {
        screen.ReadChannelData();
        ++refreshes;
    };
    // A datagram held back for its interval may still arrive after the screen is gone.
    const auto unhook = qScopeGuard([&] { port.OnReadStream = nullptr; });

    StreamValues v;
    v.RPM = 6000;
    v.ThrottlePercent = 64.3;
    v.EngineTempC = 92;
    v.LoadPosKpa = 101;
    v.AFR1 = 13.1;
    v.BatteryVolts = 12.6;
    v.IgnTiming = 24.25;
    v.InjMs = 5.0;
    stream.SetValues(v, 180);
    stream.Start(20); // 50 Hz
    const auto &f = screen.GaugeForms;
    const bool arrived = WaitFor(
        [&] {
            return refreshes >= 25 && f[0]->DialGauge->Position() == 6000 &&
                   f[5]->NumberGauge->text() == QStringLiteral("13.10");
        },
        10000);
    stream.Stop();
    ASSERT_TRUE(arrived) << refreshes << " refreshes";
    // No datagram refreshes the screen twice. Where the event loop falls behind
    // the stream, datagrams arriving within one decoding interval are taken as
    // the newest of them, so fewer refreshes than datagrams is expected there.
    EXPECT_LE(refreshes, stream.Sent());

    EXPECT_NEAR(f[1]->DialGauge->Position(), 64.3, 0.05);
    EXPECT_NEAR(f[2]->DialGauge->Position(), 92, 0.5);
    EXPECT_EQ(f[3]->Indicator->Position(), 101);
    EXPECT_EQ(f[4]->Indicator->Position(), 64);
    EXPECT_EQ(f[6]->NumberGauge->text(), QStringLiteral("12.60"));
    EXPECT_EQ(f[5]->NumberGauge->palette().color(QPalette::WindowText), ColorToQColor(clNavy)) << "inside 11..15";
    EXPECT_NEAR(f[7]->SegmentGauge->Value(), 24.25, 0.125);
    EXPECT_EQ(f[7]->SegmentGauge->Props().OnColour, clLime);
    EXPECT_NEAR(f[8]->SegmentGauge->Value(), 5.0, 0.002);
    EXPECT_EQ(f[3]->ValueText->text(), QStringLiteral("101")) << "the value strip follows too";
    test::SaveSnapshot(&screen, QStringLiteral("Telemetry_Live"));
}
