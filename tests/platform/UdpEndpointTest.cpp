#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "UdpEndpoint.h"
#include "UdpFlood.h"
#include "WaitFor.h"

using quillon::Datagram;
using quillon::UdpEndpoint;

TEST(UdpEndpoint, SendReceiveOnLoopbackWithSender)
{
    UdpEndpoint a, b;
    ASSERT_TRUE(a.Bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(b.Bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(a.SendTo(QByteArray("hello"), QHostAddress("127.0.0.1"), b.LocalPort()));
    Datagram d;
    ASSERT_TRUE(b.Receive(d, 1000));
    EXPECT_EQ(d.data, QByteArray("hello"));
    EXPECT_EQ(d.sender, QHostAddress("127.0.0.1"));
    EXPECT_EQ(d.senderPort, a.LocalPort());
    EXPECT_FALSE(b.Receive(d, 5)); // nothing more: time-out
}

TEST(UdpEndpoint, GuardRefusesEverythingButLoopback)
{
    ASSERT_TRUE(UdpEndpoint::LoopbackOnly());
    UdpEndpoint a;
    ASSERT_TRUE(a.Bind(QHostAddress("127.0.0.1"), 0));
    EXPECT_FALSE(a.SendTo(QByteArray("x"), QHostAddress("255.255.255.255"), 9));
    EXPECT_FALSE(a.SendTo(QByteArray("x"), QHostAddress("192.168.1.10"), 9));
    EXPECT_FALSE(a.SendTo(QByteArray("x"), QHostAddress(), 9));
    EXPECT_TRUE(UdpEndpoint::DestinationAllowed(QHostAddress("127.4.5.6")));
}

TEST(UdpEndpoint, TimersRunDuringWaitAndServerModeDelivers)
{
    UdpEndpoint a, server;
    ASSERT_TRUE(a.Bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(server.Bind(QHostAddress("127.0.0.1"), 0));
    int got = 0;
    server.OnDatagram = [&](const Datagram &d) { got += d.data.size(); };
    bool fired = false;
    QTimer::singleShot(5, [&] {
        fired = true;
        a.SendTo(QByteArray("abc"), QHostAddress("127.0.0.1"), server.LocalPort());
    });
    UdpEndpoint idle;
    ASSERT_TRUE(idle.Bind(QHostAddress("127.0.0.1"), 0));
    Datagram d;
    EXPECT_FALSE(idle.Receive(d, 60)); // the wait lets the timer and the server run
    EXPECT_TRUE(fired);
    // The datagram is served as soon as the event loop runs again; allow a loaded
    // machine its time.
    for (int i = 0; i < 200 && got == 0; ++i) UdpEndpoint::WaitMs(10);
    EXPECT_EQ(got, 3);
}

namespace udp_flood_test {

// A server whose handler takes its time, under a flood faster than it can keep up
// with: the event loop still takes its turns (a zero timer fires once a turn) with
// at most one batch of datagrams between two of them, so the flood (which ends once
// the timer has fired often enough while it runs) stops well before its bound.
TEST(UdpEndpointFlood, TheEventLoopTakesItsTurnsWhileAFloodIsServed)
{
    UdpEndpoint server;
    ASSERT_TRUE(server.Bind(QHostAddress("127.0.0.1"), 0));
    int served = 0;
    server.OnDatagram = [&](const Datagram &) {
        ++served;
        // The work a datagram costs a live screen and a recording, and more than
        // sending one costs: the socket never runs dry while the flood lasts.
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 20'000) {
        }
    };
    quillon::test::UdpFlood flood(QHostAddress("127.0.0.1"));
    ASSERT_TRUE(flood.IsBound());
    // Far more than the turns wanted take even on a loaded machine under the sanitizers,
    // where the sender outruns a slowed server tenfold or more.
    constexpr int Bound = 4'000'000;
    constexpr int TurnsWanted = 100;
    int turnsDuringFlood = 0;
    int servedAtLastTurn = 0;
    int mostBetweenTurns = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (served == 0 || !flood.Running()) {
            servedAtLastTurn = served;
            return;
        }
        mostBetweenTurns = std::max(mostBetweenTurns, served - servedAtLastTurn);
        servedAtLastTurn = served;
        if (++turnsDuringFlood >= TurnsWanted) flood.Stop();
    });
    turn.start();
    flood.Start(QByteArray(120, 'x'), QHostAddress("127.0.0.1"), server.LocalPort(), Bound);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return !flood.Running(); }, 60000));
    flood.Stop();
    turn.stop();
    EXPECT_EQ(turnsDuringFlood, TurnsWanted) << "the flood ran to its bound (" << flood.Sent() << " datagrams, "
                                             << served << " served)";
    EXPECT_LT(flood.Sent(), Bound);
    EXPECT_LE(mostBetweenTurns, 2 * UdpEndpoint::MaxDispatchPerPass) << served << " served";
    // What the flood left queued is served on later passes, and then what comes next
    // (sent again while the full queue may still turn it away).
    UdpEndpoint tail;
    ASSERT_TRUE(tail.Bind(QHostAddress("127.0.0.1"), 0));
    int marker = 0;
    server.OnDatagram = [&](const Datagram &d) { marker += d.data == QByteArray("end") ? 1 : 0; };
    EXPECT_TRUE(quillon::test::WaitFor([&] {
        tail.SendTo(QByteArray("end"), QHostAddress("127.0.0.1"), server.LocalPort());
        return marker > 0;
    }));
}

// Handing over what is queued, without the event loop, takes at most what is asked.
TEST(UdpEndpointFlood, DispatchPendingTakesAtMostTheCountAsked)
{
    UdpEndpoint a, server;
    ASSERT_TRUE(a.Bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(server.Bind(QHostAddress("127.0.0.1"), 0));
    int got = 0;
    server.OnDatagram = [&](const Datagram &) { ++got; };
    // On loopback a datagram is queued at the receiver when the send returns.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(a.SendTo(QByteArray("d"), QHostAddress("127.0.0.1"), server.LocalPort()));
    EXPECT_EQ(server.DispatchPending(2), 2);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(server.DispatchPending(), 3);
    EXPECT_EQ(got, 5);
}

} // namespace udp_flood_test

namespace udp_nested_test {

// A handler that runs the event loop itself (a transaction's wait) while more
// datagrams arrive, at any place in a batch: every datagram is still served.
TEST(UdpEndpointFlood, AHandlerThatWaitsInsideABatchLosesNothing)
{
    for (int waitAt : {1, UdpEndpoint::MaxDispatchPerPass - 1, UdpEndpoint::MaxDispatchPerPass,
                       UdpEndpoint::MaxDispatchPerPass + 1}) {
        SCOPED_TRACE(waitAt);
        UdpEndpoint a, server;
        ASSERT_TRUE(a.Bind(QHostAddress("127.0.0.1"), 0));
        ASSERT_TRUE(server.Bind(QHostAddress("127.0.0.1"), 0));
        int got = 0;
        server.OnDatagram = [&](const Datagram &) {
            if (++got != waitAt) return;
            // More arrive while this one waits.
            for (int i = 0; i < 10; ++i)
                a.SendTo(QByteArray("late"), QHostAddress("127.0.0.1"), server.LocalPort());
            UdpEndpoint::WaitMs(20);
        };
        const int first = 3 * UdpEndpoint::MaxDispatchPerPass;
        for (int i = 0; i < first; ++i)
            ASSERT_TRUE(a.SendTo(QByteArray("d"), QHostAddress("127.0.0.1"), server.LocalPort()));
        EXPECT_TRUE(quillon::test::WaitFor([&] { return got == first + 10; }, 5000)) << got;
        // And what comes afterwards.
        ASSERT_TRUE(a.SendTo(QByteArray("d"), QHostAddress("127.0.0.1"), server.LocalPort()));
        EXPECT_TRUE(quillon::test::WaitFor([&] { return got == first + 11; }, 5000)) << got;
    }
}

} // namespace udp_nested_test
