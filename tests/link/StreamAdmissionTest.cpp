// What the link takes from the live data when more arrives than an ECU sends: a
// flood from the ECU's address is decoded at a bounded rate, the newest datagram of
// each interval (the rest only feeds the watchdog); among several ECUs streaming at
// once the searching link keeps the one it is talking to while that one streams, and
// a named ECU is the only one it ever takes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>

#include "DiscoveryFixture.h"

namespace stream_admission {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An attached ECU's address, a clock the test moves, and a count of what is decoded.
class StreamAdmission : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.SetStreamClock([this] { return now; });
        link.OnReadStream = [this](const TIdBytes &) { ++decoded; };
    }
    void Arrive(const QString &from, int count = 1)
    {
        for (int i = 0; i < count; ++i) link.StreamDatagramArrived(LiveDatagram(from), HostOrder(from));
    }
    ScriptedLink link;
    Clock::time_point now = Clock::now();
    int decoded = 0;
};

// A datagram from the ECU whose battery byte says Volts x 10.
TIdBytes Battery(const QString &from, uint8_t tenths)
{
    TIdBytes d = LiveDatagram(from);
    d[7] = char(tenths);
    return d;
}

// Runs the event loop until the datagram held for its interval's end is decoded.
void UntilHeldDecoded(const TVykComPort &link)
{
    QDeadlineTimer patience(30000);
    while (link.StreamDatagramHeld() && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST_F(StreamAdmission, AFloodFromTheEcuIsDecodedAtABoundedRateAndStillFeedsTheWatchdog)
{
    link.SetDestIPAddress("127.0.0.2");
    link.ForceAttached(true);
    // A burst at one instant: the first opens an interval and is decoded, the newest of
    // the rest when the interval ends.
    Arrive("127.0.0.2", 5000);
    EXPECT_EQ(decoded, 1);
    UntilHeldDecoded(link);
    EXPECT_EQ(decoded, 2);
    // The flood goes on for a second: one datagram of each interval is decoded.
    decoded = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        now += 1ms;
        Arrive("127.0.0.2", 10);
    }
    EXPECT_EQ(decoded, TVykComPort::StreamDecodeRate);
    // Every datagram of the flood came from the ECU: the watchdog hears of each.
    link.SetWatchDogCount(3);
    Arrive("127.0.0.2");
    EXPECT_EQ(link.WatchDogCount(), 0);
    // An ECU streaming as it does (50 a second) loses nothing, and waits for nothing.
    UntilHeldDecoded(link);
    now += 10s;
    const int before = decoded;
    for (int i = 0; i < 500; ++i) {
        now += 20ms;
        Arrive("127.0.0.2");
        EXPECT_FALSE(link.StreamDatagramHeld());
    }
    EXPECT_EQ(decoded - before, 500);
}

// A flood from the ECU's own address fills every interval; the ECU's real datagram,
// the newest, is what the channels show, not the flood that came first.
TEST_F(StreamAdmission, TheNewestDatagramOfAnIntervalIsDecodedNotTheFirst)
{
    link.SetDestIPAddress("127.0.0.2");
    link.ForceAttached(true);
    link.SetUnitType(161);
    for (int round = 0; round < 3; ++round) {
        now += 1s;
        for (int i = 0; i < 1000; ++i) link.StreamDatagramArrived(Battery("127.0.0.2", 99), HostOrder("127.0.0.2"));
        link.StreamDatagramArrived(Battery("127.0.0.2", uint8_t(137 + round)), HostOrder("127.0.0.2"));
        UntilHeldDecoded(link);
        EXPECT_DOUBLE_EQ(link.ReadGaugeData(0), (137 + round) / 10.0) << round;
    }
}

// A PC at 192.168.1.20 on a cable adapter, link open and searching.
class SeveralStreaming : public StreamAdmission
{
protected:
    void SetUp() override
    {
        StreamAdmission::SetUp();
        link.UseAdapters({{6, "192.168.1.20", "255.255.255.0", "eth0"}});
        ASSERT_TRUE(link.GetCurrentIP(6));
        link.SetComPortOpen(true);
        link.ReconnectTimer()->stop();
        // Silent for four watchdog ticks: the ECU has stopped streaming.
        silence = std::chrono::milliseconds(4 * link.WatchDogTimer()->interval()) + 1ms;
    }
    Clock::duration silence{};
};

TEST_F(SeveralStreaming, TheSearchingLinkKeepsTheEcuItTalksToWhileThatOneStreams)
{
    Arrive("192.168.1.77");
    ASSERT_EQ(link.DestIPAddress(), "192.168.1.77");
    for (int round = 0; round < 20; ++round) {
        now += 10ms;
        Arrive("192.168.1.78");
        Arrive("192.168.1.79");
        Arrive("192.168.1.77");
        EXPECT_EQ(link.DestIPAddress(), "192.168.1.77") << round;
    }
    // The others keep streaming and the first falls silent: the next one heard takes
    // its place, and keeps it.
    now += silence;
    Arrive("192.168.1.79");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.79");
    now += 10ms;
    Arrive("192.168.1.78");
    Arrive("192.168.1.77");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.79");
    // Starting over (no ECU answered, or the one attached was lost) lets the next one
    // heard take it at once.
    link.ResetConnection();
    Arrive("192.168.1.78");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.78");
}

TEST_F(SeveralStreaming, TheProbeAndTheIdentityGoToTheEcuThatStreamedFirst)
{
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.ReconnectTimer()->stop();
    Arrive("192.168.1.77");
    // The others' datagrams arrive while the probe waits for its answer.
    QStringList askedDuringProbe;
    link.duringProbe = [&] {
        askedDuringProbe << link.DestIPAddress();
        Arrive("192.168.1.78");
        Arrive("192.168.1.79");
        askedDuringProbe << link.DestIPAddress();
    };
    link.FindECU();
    ASSERT_TRUE(link.UnitAttached());
    EXPECT_EQ(askedDuringProbe, QStringList(2, "192.168.1.77"));
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.77");
    // Attached: only that ECU's datagrams are decoded.
    decoded = 0;
    Arrive("192.168.1.78");
    Arrive("192.168.1.79");
    EXPECT_EQ(decoded, 0);
    now += 20ms; // the next datagram of its stream
    Arrive("192.168.1.77");
    EXPECT_EQ(decoded, 1);
}

// A destination nobody has heard stream yet (set by hand, or a previous one gone
// quiet) gives way to the first ECU heard, but never while a transaction waits for
// its answer.
TEST_F(SeveralStreaming, ADestinationNotStreamingGivesWayButNotDuringATransaction)
{
    link.SetDestIPAddress("192.168.1.50");
    link.ecuModel = 0; // nobody answers the probe
    link.SetAutoConnect(true);
    link.ReconnectTimer()->stop();
    QStringList askedDuringProbe;
    link.duringProbe = [&] {
        Arrive("192.168.1.78");
        askedDuringProbe << link.DestIPAddress();
    };
    link.FindECU();
    EXPECT_EQ(askedDuringProbe, QStringList{"192.168.1.50"});
    Arrive("192.168.1.78");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.78");
}

// A named ECU (the program's --ecu-address) is the only one: others streaming first,
// or while it is silent, never become the destination, never get an address, and
// the status says the named one is silent; the probe and the identity go to it.
TEST_F(SeveralStreaming, ANamedEcuIsTheOnlyOneTheLinkTalksTo)
{
    RecordingLabel status;
    link.StatusLabel = &status;
    link.SetConfiguredECUAddress("192.168.1.77");
    link.SetAutoConnect(true);
    link.ReconnectTimer()->stop();
    // The named ECU is silent; another one on the subnet and one off it stream.
    Arrive("192.168.1.78");
    Arrive("10.0.0.5");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.77");
    link.ecuModel = 0; // nobody at .77 answers the probe
    link.FindECU();
    EXPECT_FALSE(link.UnitAttached());
    EXPECT_TRUE(link.ConfiguredECUSilent());
    EXPECT_EQ(status.Caption(), TVykComPort::ConfiguredSilentText("192.168.1.77"));
    now += silence;
    Arrive("192.168.1.78");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.77");
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());
    // The named one answers: only it is attached, and only its datagrams are decoded.
    link.SetComPortOpen(true);
    link.ecuModel = 161;
    QStringList askedDuringProbe;
    link.duringProbe = [&] {
        Arrive("192.168.1.78");
        askedDuringProbe << link.DestIPAddress();
    };
    link.FindECU();
    ASSERT_TRUE(link.UnitAttached());
    EXPECT_FALSE(link.ConfiguredECUSilent());
    EXPECT_EQ(askedDuringProbe, QStringList{"192.168.1.77"});
    decoded = 0;
    now += 1s;
    Arrive("192.168.1.78");
    EXPECT_EQ(decoded, 0);
    Arrive("192.168.1.77");
    EXPECT_EQ(decoded, 1);
    // The address write of the set-up goes to the named ECU, not to everyone.
    link.SetECUIP("192.168.1.90", "255.255.255.0");
    EXPECT_EQ(link.addressWriteTargets, QStringList{"192.168.1.77"});
}

// Without a named ECU the first heard is taken, as before.
TEST_F(SeveralStreaming, WithNoNamedEcuTheFirstHeardIsTaken)
{
    link.SetConfiguredECUAddress(QString());
    Arrive("192.168.1.78");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.78");
    EXPECT_FALSE(link.ConfiguredECUSilent());
}

} // namespace stream_admission
