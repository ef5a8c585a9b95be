// The simulator's stream sender on loopback: datagrams arrive at the set rate
// and decode to the values it was given.
#include "LinkTestUtil.h"
#include "StreamGenerator.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

TEST(StreamLoopback, SenderStreamsDecodableDatagrams)
{
    const QHostAddress ecu(QStringLiteral("127.0.6.2"));
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress(QStringLiteral("127.0.6.1")), 0));

    quillon::ecusim::StreamSender sender(ecu);
    ASSERT_TRUE(sender.IsBound());
    sender.Model = 180;
    sender.Values.Address = {127, 0, 6, 2};
    sender.Values.RPM = 4321;
    sender.Values.EngineTempC = 91;
    sender.Values.ThrottlePercent = 55.5;
    sender.Values.AFR1 = 13.2;

    TVykComPort port;
    port.SetUnitType(180);
    port.SetAFRConversion(1);
    int events = 0;
    port.OnReadStream = [&](const TIdBytes &d) {
        ++events;
        EXPECT_EQ(d.size(), quillon::ecusim::StreamDatagramLength);
    };

    int received = 0;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        while (receiver.hasPendingDatagrams()) {
            const QNetworkDatagram dg = receiver.receiveDatagram();
            ++received;
            EXPECT_EQ(dg.senderAddress(), ecu);
            const QByteArray data = dg.data();
            ASSERT_GE(data.size(), 7);
            EXPECT_EQ(uint8_t(data[3]), 127);
            EXPECT_EQ(uint8_t(data[5]), 6);
            EXPECT_EQ(uint8_t(data[6]), 2);
            if (port.TranslateStream(data) && port.OnReadStream)
                port.OnReadStream(data);
        }
    });

    sender.Start(QHostAddress(QStringLiteral("127.0.6.1")), receiver.localPort(), 50.0);
    // At 50 Hz five datagrams take 100 ms; a loaded machine gets five seconds.
    QElapsedTimer waited;
    waited.start();
    while (received < 5 && waited.elapsed() < 5000) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    sender.Stop();

    EXPECT_GE(received, 5);
    EXPECT_EQ(received, events);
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
