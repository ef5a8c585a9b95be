// The supervision state machine, driven by calling the tick handlers directly.

#include <gtest/gtest.h>

#include <QTimer>

#include "DiscoveryFixture.h"

using quillon::AdapterInfo;

namespace {

// The first field is what the connection-method cases tell apart: kCable and kUnpluggedCable share
// 6 and kWifi has 71, while the unplugged cable's all-zero address is one no case opens on.
const AdapterInfo kCable{6, "192.168.1.20", "255.255.255.0", "eth0"};
const AdapterInfo kWifi{71, "192.168.4.2", "255.255.255.0", "wlan0"};
const AdapterInfo kUnpluggedCable{6, "0.0.0.0", "0.0.0.0", "eth1"};

// Counts each connection callback the link raises, and keeps the model and version from the latest
// OnChangeECU, so a test can check both how often and what was reported.
struct Events
{
    int got = 0, lost = 0, invalid = 0, changes = 0;
    uint16_t lastModel = 0;
    uint8_t lastVersion = 0;
    void Hook(ScriptedLink &l)
    {
        l.OnGotConnection = [this] { ++got; };
        l.OnLostConnection = [this] { ++lost; };
        l.OnGotInvalidECU = [this] { ++invalid; };
        l.OnChangeECU = [this](uint16_t model, uint8_t version) {
            ++changes;
            lastModel = model;
            lastVersion = version;
        };
    }
};

class DiscoveryState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.UseAdapters({kCable});
        link.StatusLabel = &status;
        link.ECUIPLabel = &ecuip;
        link.VersionEdit = &version;
        events.Hook(link);
    }
    ScriptedLink link;
    RecordingLabel status, ecuip, version;
    Events events;
};

} // namespace

TEST_F(DiscoveryState, ConstructionLeavesTheLinkClosedWithTheReconnectTimerRunning)
{
    EXPECT_FALSE(link.ComPortOpen());
    EXPECT_FALSE(link.UnitAttached());
    EXPECT_FALSE(link.AutoConnect());
    EXPECT_TRUE(link.ReconnectTimer()->isActive());
    EXPECT_EQ(link.ReconnectTimer()->interval(), 3000);
    EXPECT_FALSE(link.WatchDogTimer()->isActive());
    EXPECT_EQ(link.WatchDogTimer()->interval(), 750);
    EXPECT_EQ(link.SubNet(), "255.0.0.0");
}

// Each round takes two ticks: the first opens without probing (probes stays at round - 1) and the
// second probes. With ecuModel 0 the scripted probe fails, so the link closes, so after three
// rounds probes is 3.
TEST_F(DiscoveryState, AbsentEcuIsProbedOnEverySecondTick)
{
    link.SetAutoConnect(true);
    for (int round = 1; round <= 3; ++round) {
        link.ReconnectTimerTick(); // opens on the cable adapter
        EXPECT_TRUE(link.ComPortOpen());
        EXPECT_EQ(status.Caption(), "Searching on cable");
        EXPECT_EQ(link.IPAddress(), "192.168.1.20");
        EXPECT_EQ(link.SubNet(), "255.255.255.0");
        EXPECT_EQ(link.probes, round - 1);
        EXPECT_TRUE(link.ReconnectTimer()->isActive());

        link.ReconnectTimerTick(); // probes, finds nothing, closes
        EXPECT_EQ(link.probes, round);
        EXPECT_FALSE(link.ComPortOpen());
        EXPECT_FALSE(link.UnitAttached());
        EXPECT_EQ(ecuip.Caption(), "No ECU");
        EXPECT_TRUE(link.AutoConnect());
        EXPECT_TRUE(link.ReconnectTimer()->isActive());
        EXPECT_FALSE(link.WatchDogTimer()->isActive());
        EXPECT_FALSE(link.commandActive);
    }
    EXPECT_EQ(events.got, 0);
    EXPECT_EQ(events.invalid, 0);
}

// Model 161 goes into the version block as 161 with version 20. The scripted ReadUnitVersionText
// fires OnChangeECU and builds "161.20.3.7.". On attach, supervision moves from the reconnect
// timer to the watchdog, with its count at 0.
TEST_F(DiscoveryState, ValidEcuAttachesAndHandsOverToTheWatchdog)
{
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.ReconnectTimerTick();
    link.ReconnectTimerTick();
    EXPECT_TRUE(link.UnitAttached());
    EXPECT_TRUE(link.ComPortOpen());
    EXPECT_EQ(events.got, 1);
    // The data module hears of the model (how often per connection is its business).
    EXPECT_GE(events.changes, 1);
    EXPECT_EQ(events.lastModel, 161);
    EXPECT_EQ(events.lastVersion, 20);
    EXPECT_EQ(link.ECUModel(), 161);
    EXPECT_EQ(version.Caption(), "161.20.3.7.");
    EXPECT_TRUE(link.WriteDate);
    EXPECT_FALSE(link.Invalid_ECU);
    EXPECT_EQ(link.GetECUModel(), "JOT161");
    EXPECT_TRUE(link.WatchDogTimer()->isActive());
    EXPECT_FALSE(link.ReconnectTimer()->isActive());
    EXPECT_EQ(link.WatchDogCount(), 0);
    EXPECT_EQ(link.probes, 1);
}

// OnReconnect is consulted only once a unit is attached, and Retry = true keeps the reconnect
// timer running where the previous test saw it stop.
TEST_F(DiscoveryState, OnReconnectDecidesWhetherTheTimerKeepsRunning)
{
    link.ecuModel = 81;
    link.SetAutoConnect(true);
    int asked = 0;
    link.OnReconnect = [&](bool &Retry) {
        ++asked;
        Retry = true;
    };
    link.ReconnectTimerTick();
    EXPECT_EQ(asked, 0); // not attached yet
    link.ReconnectTimerTick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(link.ReconnectTimer()->isActive());
}

// Model 80 is answered but refused, so OnGotInvalidECU fires instead of OnGotConnection and the
// link closes while still retrying.
TEST_F(DiscoveryState, InvalidModelIsReportedAndTheLinkCloses)
{
    link.ecuModel = 80;
    link.SetAutoConnect(true);
    link.ReconnectTimerTick();
    link.ReconnectTimerTick();
    EXPECT_EQ(events.invalid, 1);
    EXPECT_EQ(events.got, 0);
    EXPECT_FALSE(link.UnitAttached());
    EXPECT_FALSE(link.ComPortOpen());
    EXPECT_EQ(ecuip.Caption(), "No ECU");
    EXPECT_EQ(ecuip.font, 0xFFFFFFu); // white on red
    EXPECT_EQ(ecuip.background, 0xFF0000u);
    EXPECT_TRUE(link.ReconnectTimer()->isActive());
}

// Three silent ticks leave the count at 3 without a loss. A datagram whose claimed address, sender
// and destination all match resets the count, so only the fourth silent tick after that reset
// declares the loss.
TEST_F(DiscoveryState, FourthSilentWatchdogTickDeclaresTheLoss)
{
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.ReconnectTimerTick();
    link.ReconnectTimerTick();
    ASSERT_TRUE(link.UnitAttached());
    link.SetDestIPAddress("127.0.0.2");

    for (int i = 0; i < 3; ++i) link.WatchDogTimerTick();
    EXPECT_EQ(events.lost, 0);
    EXPECT_EQ(link.WatchDogCount(), 3);
    // A datagram from the ECU starts the count again.
    link.StreamDatagramArrived(LiveDatagram("127.0.0.2"), HostOrder("127.0.0.2"));
    EXPECT_EQ(link.WatchDogCount(), 0);
    for (int i = 0; i < 3; ++i) link.WatchDogTimerTick();
    EXPECT_EQ(events.lost, 0);
    EXPECT_TRUE(link.UnitAttached());

    link.WatchDogTimerTick();
    EXPECT_EQ(events.lost, 1);
    EXPECT_FALSE(link.UnitAttached());
    EXPECT_FALSE(link.WatchDogTimer()->isActive());
    EXPECT_TRUE(link.ReconnectTimer()->isActive());
    EXPECT_TRUE(link.AutoConnect());
    EXPECT_FALSE(link.commandActive);
    EXPECT_EQ(link.WatchDogCount(), 0);
    EXPECT_TRUE(link.ComPortOpen()); // the data module's handler closes it, not the link
}

// Each of the first three datagrams fails one check: the sender differs from the claim, the claim
// is not the destination, or its 87 bytes are below the live minimum. None of them touches the
// count of 2.
TEST_F(DiscoveryState, DatagramsFromOthersDoNotFeedTheWatchdog)
{
    link.SetDestIPAddress("127.0.0.2");
    link.ForceAttached(true);
    link.SetWatchDogCount(2);
    link.StreamDatagramArrived(LiveDatagram("127.0.0.2"), HostOrder("127.0.0.9")); // spoofed claim
    link.StreamDatagramArrived(LiveDatagram("127.0.0.9"), HostOrder("127.0.0.9")); // someone else
    link.StreamDatagramArrived(LiveDatagram("127.0.0.2", 87), HostOrder("127.0.0.2")); // too short
    EXPECT_EQ(link.WatchDogCount(), 2);
    link.SetAnaliserMode(true); // replaying a log: the ECU still counts as alive
    link.StreamDatagramArrived(LiveDatagram("127.0.0.2"), HostOrder("127.0.0.2"));
    EXPECT_EQ(link.WatchDogCount(), 0);
}

// While only searching there is no attachment to lose, so four watchdog ticks stop the watchdog
// without raising OnLostConnection or closing the port.
TEST_F(DiscoveryState, WatchdogWhileSearchingResetsWithoutAnEvent)
{
    link.SetAutoConnect(true); // also enables the watchdog
    link.ReconnectTimerTick();
    ASSERT_TRUE(link.ComPortOpen());
    EXPECT_TRUE(link.WatchDogTimer()->isActive());
    for (int i = 0; i < 4; ++i) link.WatchDogTimerTick();
    EXPECT_EQ(events.lost, 0);
    EXPECT_FALSE(link.commandActive);
    EXPECT_TRUE(link.ComPortOpen());
    EXPECT_FALSE(link.WatchDogTimer()->isActive());
}

// The second outer tick probes, and duringProbe runs a nested tick while FSendingCommand is set.
// The nested tick must neither probe nor restart the reconnect timer, and AlreadyHere must be
// clear again once the outer tick returns.
TEST_F(DiscoveryState, ReentryGuardKeepsANestedTickOut)
{
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.ReconnectTimerTick();
    int nestedProbes = -1;
    link.duringProbe = [&] {
        link.ReconnectTimerTick(); // a tick arriving while the probe waits
        nestedProbes = link.probes;
        EXPECT_FALSE(link.ReconnectTimer()->isActive());
    };
    link.ReconnectTimerTick();
    EXPECT_EQ(nestedProbes, 1); // the nested tick did not probe again
    EXPECT_EQ(link.probes, 1);
    EXPECT_EQ(events.got, 1);
    EXPECT_FALSE(link.AlreadyHere);
}

// With AutoConnect off, a tick neither opens nor writes a status and lets the reconnect timer
// stop; the second half checks that an attachment outlives going off line.
TEST_F(DiscoveryState, AutoConnectOffLeavesTheLinkAlone)
{
    ASSERT_FALSE(link.AutoConnect());
    link.ReconnectTimerTick();
    EXPECT_FALSE(link.ComPortOpen());
    EXPECT_EQ(link.probes, 0);
    EXPECT_FALSE(link.ReconnectTimer()->isActive()); // stops at its next tick
    EXPECT_TRUE(status.history.isEmpty());

    // Off line while attached: closed, nothing probes, the attachment is kept.
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.ReconnectTimerTick();
    link.ReconnectTimerTick();
    ASSERT_TRUE(link.UnitAttached());
    link.SetComPortOpen(false);
    link.SetAutoConnect(false);
    EXPECT_FALSE(link.WatchDogTimer()->isActive());
    link.ReconnectTimerTick();
    EXPECT_TRUE(link.UnitAttached());
    EXPECT_EQ(link.probes, 1);
}

TEST_F(DiscoveryState, AdapterChoiceFollowsTheConnectionMethod)
{
    struct Case
    {
        uint8_t method;
        std::vector<AdapterInfo> adapters;
        bool opens;
        QString status;
        QString address;
    };
    // Method 0 takes only a cable, method 1 prefers wifi and falls back to a plugged-in cable, and
    // method 2 opens on neither here. When nothing opens, IPAddress lists the adapters' numbers in
    // list order, e.g. " 71 6".
    const Case cases[] = {
        {0, {kWifi, kCable}, true, "Searching on cable", "192.168.1.20"},
        {0, {kWifi, kUnpluggedCable}, false, "", " 71 6"},
        {1, {kCable, kWifi}, true, "Searching on WIFI", "192.168.4.2"},
        {1, {kUnpluggedCable, kCable}, true, "Searching on cable", "192.168.1.20"},
        {1, {kUnpluggedCable}, false, "", " 6"},
        {2, {kCable, kWifi}, false, "", ""},
    };
    for (const Case &c : cases) {
        // A fresh link and label for each case, so no adapter choice or caption carries over from
        // the case before.
        ScriptedLink l;
        RecordingLabel s;
        l.StatusLabel = &s;
        l.UseAdapters(c.adapters);
        l.SetConnectionMethod(c.method);
        l.SetAutoConnect(true);
        l.ReconnectTimerTick();
        SCOPED_TRACE(int(c.method));
        EXPECT_EQ(l.ComPortOpen(), c.opens);
        EXPECT_EQ(s.Caption(), c.status);
        EXPECT_EQ(l.IPAddress(), c.address);
        EXPECT_TRUE(l.ReconnectTimer()->isActive()); // keeps trying
        if (!c.opens) {
            EXPECT_EQ(l.PC_IPAddress.Value(), 0u);
        }
    }
}

// SetUnitAttached(false) is expected to leave an existing attachment in place.
TEST_F(DiscoveryState, WritingUnitAttachedDoesNotDetach)
{
    link.ForceAttached(true);
    link.SetUnitAttached(false);
    EXPECT_TRUE(link.UnitAttached());
}

// The scripted link asks for port 0, so the first open binds a free loopback port and opens the
// command socket. Closing keeps that binding, and reopening reuses the same port.
TEST_F(DiscoveryState, OpeningBindsTheLiveDataServerOnceAndClosingKeepsIt)
{
    EXPECT_EQ(link.StreamLocalPort(), 0);
    link.SetComPortOpen(true);
    EXPECT_TRUE(link.ComPortOpen());
    EXPECT_TRUE(link.commandActive);
    const uint16_t port = link.StreamLocalPort();
    EXPECT_NE(port, 0);
    link.SetComPortOpen(false);
    EXPECT_FALSE(link.ComPortOpen());
    EXPECT_EQ(link.StreamLocalPort(), port);
    link.SetComPortOpen(true);
    EXPECT_EQ(link.StreamLocalPort(), port);
    EXPECT_FALSE(link.NewIPSet);
}
