// What the link takes from the live data when more arrives than an ECU sends: a
// flood from the ECU's address is decoded at a bounded rate (the rest only feeds the
// watchdog), and among several ECUs streaming at once the searching link keeps the
// one it is talking to while that one streams.

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>

#include "DiscoveryFixture.h"

namespace stream_admission {

using namespace std::chrono_literals;
using quillon::linkcommon::TRateGate;
using Clock = std::chrono::steady_clock;

TEST(RateGate, LetsABurstThroughThenTheRate)
{
    struct Step
    {
        int fromMs, toMs, perMs; // perMs events at each whole ms from fromMs to toMs
    };
    struct Case
    {
        const char *what;
        int rate, burst;
        std::vector<Step> steps;
        int admitted;
    };
    const Case cases[] = {
        {"a burst at once", 200, 100, {{0, 0, 1000}}, 100},
        {"exactly the burst", 200, 100, {{0, 0, 100}}, 100},
        {"a flood over a second: the burst, then one every 5 ms", 200, 100, {{0, 1000, 10}}, 300},
        {"a second of silence saves up no more than the burst", 200, 100, {{0, 0, 1}, {10'000, 10'000, 1000}}, 101},
        {"4 ms earn nothing", 200, 100, {{0, 0, 1000}, {4, 4, 5}}, 100},
        {"5 ms earn one", 200, 100, {{0, 0, 1000}, {5, 5, 5}}, 101},
        {"a stream at its own rate passes whole", 200, 100, {{0, 0, 1}, {20, 20, 1}, {40, 40, 1}, {60, 60, 1}}, 4},
        {"a clock going back earns nothing", 200, 100, {{1000, 1000, 1000}, {0, 0, 5}}, 100},
        {"another rate", 1000, 10, {{0, 100, 5}}, 110},
    };
    for (const Case &c : cases) {
        TRateGate gate(c.rate, c.burst);
        const Clock::time_point start{};
        int admitted = 0;
        for (const Step &s : c.steps)
            for (int ms = s.fromMs; ms <= s.toMs; ++ms)
                for (int i = 0; i < s.perMs; ++i)
                    admitted += gate.Admit(start + std::chrono::milliseconds(ms)) ? 1 : 0;
        EXPECT_EQ(admitted, c.admitted) << c.what;
    }
}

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

TEST_F(StreamAdmission, AFloodFromTheEcuIsDecodedAtABoundedRateAndStillFeedsTheWatchdog)
{
    link.SetDestIPAddress("127.0.0.2");
    link.ForceAttached(true);
    Arrive("127.0.0.2", 5000);
    EXPECT_EQ(decoded, TVykComPort::StreamDecodeBurst);
    // The flood goes on for a second: a second's rate more is decoded, nothing else.
    for (int ms = 0; ms < 1000; ++ms) {
        now += 1ms;
        Arrive("127.0.0.2", 10);
    }
    EXPECT_EQ(decoded, TVykComPort::StreamDecodeBurst + TVykComPort::StreamDecodeRate);
    // Every datagram of the flood came from the ECU: the watchdog hears of each.
    link.SetWatchDogCount(3);
    Arrive("127.0.0.2");
    EXPECT_EQ(link.WatchDogCount(), 0);
    // An ECU streaming as it does (50 a second) loses nothing.
    now += 10s;
    const int before = decoded;
    for (int i = 0; i < 500; ++i) {
        now += 20ms;
        Arrive("127.0.0.2");
    }
    EXPECT_EQ(decoded - before, 500);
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

} // namespace stream_admission
