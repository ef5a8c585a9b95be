#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "UdpEndpoint.h"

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
