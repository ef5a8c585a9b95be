// The simulator's stream sender on loopback: datagrams arrive at the set rate
// and the link decodes them to the values it was given.
#include "LinkTestUtil.h"
#include "StreamGenerator.h"
#include "UdpEndpoint.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Through the link's own live-data server: the datagrams come from the ECU's
// address on a port of the sender's choosing, and each one decodes and is raised.
TEST(StreamLoopback, SenderStreamsDecodableDatagrams)
{
    TVykComPort port;
    quillon::LinkConfig cfg;
    cfg.BindAddress = QHostAddress(QStringLiteral("127.0.6.1"));
    cfg.LocalCommandPort = 0;
    port.SetLinkConfig(cfg);
    port.SetStreamEndpoint(QStringLiteral("127.0.6.1"), 0);
    port.SetComPortOpen(true);
    port.ReconnectTimer()->stop();
    ASSERT_NE(port.StreamLocalPort(), 0);
    port.SetDestIPAddress(QStringLiteral("127.0.6.2"));
    port.SetUnitType(180);
    port.SetAFRConversion(1);
    int events = 0;
    port.OnReadStream = [&](const TIdBytes &d) {
        ++events;
        EXPECT_EQ(d.size(), quillon::ecusim::StreamDatagramLength);
    };

    quillon::ecusim::StreamSender sender(QHostAddress(QStringLiteral("127.0.6.2")));
    ASSERT_TRUE(sender.IsBound());
    sender.Model = 180;
    sender.Values.Address = {127, 0, 6, 2};
    sender.Values.RPM = 4321;
    sender.Values.EngineTempC = 91;
    sender.Values.ThrottlePercent = 55.5;
    sender.Values.AFR1 = 13.2;
    sender.Start(QHostAddress(QStringLiteral("127.0.6.1")), port.StreamLocalPort(), 50.0);
    // At 50 Hz five datagrams take 100 ms; a loaded machine gets five seconds.
    auto waitFor = [](const std::function<bool()> &cond) {
        QElapsedTimer waited;
        waited.start();
        while (!cond() && waited.elapsed() < 5000) quillon::UdpEndpoint::WaitMs(10);
        return cond();
    };
    EXPECT_TRUE(waitFor([&] { return events >= 5; }));
    sender.Stop();
    EXPECT_TRUE(waitFor([&] { return events == sender.Sent(); })) << events << " of " << sender.Sent();

    EXPECT_EQ(port.FGaugesArray[38], 4321.0);
    EXPECT_EQ(port.RawRPMValue, 4321);
    EXPECT_EQ(port.FGaugesArray[4], 91.0);
    EXPECT_NEAR(port.FGaugesArray[40], 55.5, 0.05);
    EXPECT_NEAR(port.FGaugesArray[1], 13.2, 0.05);
}

TEST(StreamLoopback, SenderRefusesNonLoopbackTargets)
{
    quillon::ecusim::StreamSender sender(QHostAddress(QStringLiteral("127.0.6.3")));
    sender.Start(QHostAddress(QStringLiteral("192.0.2.1")), 65279, 50.0);
    EXPECT_FALSE(sender.SendOne());
    sender.Stop();
    EXPECT_EQ(sender.Sent(), 0);
}
