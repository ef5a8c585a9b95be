// The live stream through the link's own receive path: the simulator streams known
// engineering values at 50 Hz to the open, attached link, which decodes them into
// the channels and raises OnReadStream once per datagram. Other senders and log
// replay change nothing.

#include "LinkFixture.h"
#include "LinkTestUtil.h"
#include "LiveStream.h"
#include "UdpEndpoint.h"

#include <QElapsedTimer>

#include <cmath>

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace stream_end_to_end_test_cases {

using namespace quillon;
using namespace quillon::ecusim;

namespace {

bool WaitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        UdpEndpoint::WaitMs(5);
    }
    return true;
}

// Values away from every field's default, each on its field's grid.
StreamValues KnownValues()
{
    StreamValues v;
    v.BatteryVolts = 12.6;
    v.AFR1 = 13.1;
    v.AFR2 = 15.3;
    v.AirTempC = 31;
    v.EngineTempC = 92;
    v.FuelTempC = 27;
    v.EthanolPercent = 85;
    v.Barometer = 98;
    v.DigitalInputs = 0b1010011;
    v.SOIAngle = 2.8125 * 40;
    v.IgnTiming = 24.25;
    v.CylIgnTiming = {20.0, 20.25, 20.5, 20.75, 21.0, 21.25, 21.5, 21.75};
    v.RPM = 6000;
    v.IgnMapLoadKpa = 87.5;
    v.ThrottlePercent = 64.3;
    v.LoadPosKpa = 101.0;
    v.InjMs = 5.0;
    v.CylInjMs = {4.0, 4.004, 4.008, 4.012, 4.1, 4.2, 4.3, 4.4};
    v.PedalPercent = 33.3;
    for (size_t k = 0; k < v.KnockLevel.size(); ++k) v.KnockLevel[k] = uint16_t(100 + 7 * k);
    for (size_t k = 0; k < v.KnockCount.size(); ++k) v.KnockCount[k] = uint8_t(k + 1);
    v.AmbientNoise = 321;
    v.FuelMapLoadKpa = 64.5;
    v.CamDegrees = {12.3, 45.6, 7.8, 90.1};
    v.AccelG = {1.234, -0.5, 0.015};
    v.Distance = {1000, 2000};
    v.Slip = -12;
    return v;
}

// A link opened on loopback and attached to a simulator on its own 127.x address,
// with the simulator's live stream aimed at the link's live-data server.
class StreamEndToEnd : public LinkFixture
{
protected:
    StreamEndToEnd() : LinkFixture(SimConfig{QHostAddress(QStringLiteral("127.0.9.2")), 0, {}}), stream(sim) {}

    void SetUp() override
    {
        LinkFixture::SetUp();
        // Only the stream keeps the link alive here: no transactions, no watchdog.
        port.WatchDogTimer()->stop();
        ASSERT_NE(port.StreamLocalPort(), 0);
        stream.SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), port.StreamLocalPort());
        port.OnReadStream = [this](const TIdBytes &d) {
            ++events;
            lastLength = int(d.size());
        };
        linktest::SetParam(port, quillon::accessors::row_InjectionMode, 0); // injection mode 0: duty from rpm and ms alone
    }

    // Streams at 50 Hz until `count` more datagrams went out, then waits until as
    // many more events were raised, and a little longer for strays.
    void StreamFor(int count)
    {
        const int sentBefore = stream.Sent(), eventsBefore = events;
        stream.Start(20);
        ASSERT_TRUE(WaitFor([&] { return stream.Sent() >= sentBefore + count; }, 5000));
        stream.Stop();
        const int sent = stream.Sent() - sentBefore;
        ASSERT_TRUE(WaitFor([&] { return events - eventsBefore >= sent; }, 10000))
            << events - eventsBefore << " events for " << sent << " datagrams";
        UdpEndpoint::WaitMs(60);
        newEvents = events - eventsBefore;
        newSent = sent;
    }

    LiveStream stream;
    int events = 0;
    int lastLength = 0;
    int newEvents = 0, newSent = 0; // of the last StreamFor
};

} // namespace

TEST_F(StreamEndToEnd, KnownValuesArriveInTheChannels)
{
    port.SetUnitType(180);
    port.SetAFRConversion(1); // air/fuel ratio on the gasoline scale
    stream.SetValues(KnownValues(), 180);
    StreamFor(10);

    EXPECT_EQ(events, stream.Sent()); // once per datagram, none lost on loopback
    EXPECT_EQ(lastLength, StreamDatagramLength);
    const auto &g = port.FGaugesArray;
    struct Expect { int ch; double value; double tol; };
    const Expect table[] = {
        {0, 12.6, 0.05},  {1, 13.1, 0.05},   {2, 15.3, 0.05},  {3, 31, 0.5},      {4, 92, 0.5},
        {5, 27, 0.5},     {6, 85, 0},        {7, 98, 0},       {9, 112.5, 1.41},  {10, 24.25, 0.125},
        {12, 20.0, 0.125}, {19, 21.75, 0.125}, {38, 6000, 0},  {39, 87.5, 0.25},  {40, 64.3, 0.05},
        {41, 101.0, 0.25}, {42, 5.0, 0.002}, {43, 4.0, 0.002}, {50, 4.4, 0.002},  {64, 33.3, 0.05},
        {8, 50, 0},        {65, 1, 0},       {66, 1, 0},       {67, 0, 0},        {70, 0, 0},
        {71, 1, 0},        {73, 100, 0},     {84, 177, 0},     {85, 1, 0},        {92, 8, 0},
        {111, 321, 0},     {112, 64.5, 0.25}, {113, 12.3, 0.05}, {116, 90.1, 0.05}, {120, 1.23, 1e-9},
        {121, -0.5, 1e-9}, {122, 0.02, 1e-9}, {123, 1.23 * 9.81, 1e-9}, {128, 1000, 0}, {130, -12, 0},
    };
    for (const Expect &e : table)
        EXPECT_NEAR(g[size_t(e.ch)], e.value, e.tol) << "channel " << e.ch;
    EXPECT_EQ(port.RawRPMValue, 6000);
}

TEST_F(StreamEndToEnd, ShorterLayoutsOfOlderModels)
{
    // Model 81: the fixed part and the acceleration bytes; no group B or C fields.
    port.SetUnitType(81);
    port.FGaugesArray[73] = -1;
    port.FGaugesArray[112] = -1;
    StreamValues v = KnownValues();
    v.AccelG = {0.127, -0.127, 0.0};
    stream.SetValues(v, 81, 94);
    StreamFor(5);

    EXPECT_EQ(events, stream.Sent());
    EXPECT_EQ(lastLength, 94);
    EXPECT_EQ(port.FGaugesArray[38], 6000);
    EXPECT_NEAR(port.FGaugesArray[120], 0.12, 1e-9);
    EXPECT_NEAR(port.FGaugesArray[121], -0.12, 1e-9);
    EXPECT_EQ(port.FGaugesArray[73], -1); // past the end of the datagram: kept
    EXPECT_EQ(port.FGaugesArray[112], -1);
}

TEST_F(StreamEndToEnd, RogueSendersChangeNothing)
{
    port.SetUnitType(180);
    StreamValues forged = KnownValues();
    forged.RPM = 1234;
    forged.Address = {127, 0, 9, 2}; // claims the attached ECU

    // Another loopback address claiming the ECU, or itself.
    UdpEndpoint rogue;
    ASSERT_TRUE(rogue.Bind(QHostAddress(QStringLiteral("127.0.9.66")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(rogue.SendTo(EncodeStream(forged, 180), to, port.StreamLocalPort()));
        StreamValues self = forged;
        self.Address = {127, 0, 9, 66};
        ASSERT_TRUE(rogue.SendTo(EncodeStream(self, 180), to, port.StreamLocalPort()));
    }
    // The ECU's own address claiming to be someone else.
    stream.SetValues(forged, 180);
    stream.SetClaimedAddress(QHostAddress(QStringLiteral("127.0.9.77")));
    stream.Start(20);
    ASSERT_TRUE(WaitFor([&] { return stream.Sent() >= 10; }, 5000));
    stream.Stop();
    UdpEndpoint::WaitMs(100);

    EXPECT_EQ(events, 0);
    EXPECT_EQ(port.FGaugesArray[38], 0);
    EXPECT_EQ(port.RawRPMValue, 0);
    EXPECT_EQ(port.DestIPAddress(), "127.0.9.2");
    EXPECT_TRUE(port.UnitAttached());

    // The real thing still gets through afterwards.
    stream.SetClaimedAddress(QHostAddress());
    StreamFor(3);
    EXPECT_EQ(newEvents, newSent);
    EXPECT_EQ(port.FGaugesArray[38], 1234);
}

TEST_F(StreamEndToEnd, NothingDecodedWhileALogIsReplayed)
{
    port.SetUnitType(180);
    port.SetAnaliserMode(true);
    port.FGaugesArray[38] = 777;
    stream.SetValues(KnownValues(), 180);
    stream.Start(20);
    ASSERT_TRUE(WaitFor([&] { return stream.Sent() >= 5; }, 5000));
    // The ECU still counts as alive: each datagram resets the watchdog count.
    port.WatchDogTimerTick();
    port.WatchDogTimerTick();
    ASSERT_EQ(port.WatchDogCount(), 2);
    ASSERT_TRUE(WaitFor([&] { return port.WatchDogCount() == 0; }, 10000));
    stream.Stop();
    UdpEndpoint::WaitMs(60);

    EXPECT_EQ(events, 0);
    EXPECT_EQ(port.FGaugesArray[38], 777);
    EXPECT_EQ(port.RawRPMValue, 0);

    port.SetAnaliserMode(false);
    StreamFor(2);
    EXPECT_EQ(newEvents, newSent);
    EXPECT_EQ(port.FGaugesArray[38], 6000);
}

} // namespace stream_end_to_end_test_cases
