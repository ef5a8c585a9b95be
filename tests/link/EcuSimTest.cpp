// The simulator on its own: memory, handlers, the request log and its refusals.
#include <gtest/gtest.h>

#include "EcuSim.h"
#include "UdpEndpoint.h"

using namespace quillon::ecusim;
using quillon::Datagram;
using quillon::UdpEndpoint;

namespace {
QByteArray Packet(uint8_t cmd, uint32_t addr, uint32_t value)
{
    QByteArray p(9, '\0');
    p[0] = char(cmd);
    for (int i = 0; i < 4; ++i) p[1 + i] = char(addr >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) p[5 + i] = char(value >> (24 - 8 * i));
    return p;
}
} // namespace

TEST(EcuSim, RefusesAddressesOutsideLoopback)
{
    for (const char *a : {"0.0.0.0", "192.168.1.10", "255.255.255.255"}) {
        SimConfig cfg;
        cfg.BindAddress = QHostAddress(QString::fromLatin1(a));
        EcuSim sim(cfg);
        EXPECT_FALSE(sim.Start()) << a;
    }
    SimConfig cfg;
    cfg.RogueAddress = QHostAddress(QStringLiteral("10.0.0.1"));
    EcuSim sim(cfg);
    EXPECT_FALSE(sim.Start());
}

TEST(EcuSim, AnswersSingleValueCommandsAndLogsThem)
{
    EcuSim sim;
    ASSERT_TRUE(sim.Start());
    sim.WriteWordBE(Space::OffChip, 0x2328, 0xBEEF);
    UdpEndpoint pc;
    ASSERT_TRUE(pc.Bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));

    ASSERT_TRUE(pc.SendTo(Packet(4, 0x2328, 0), sim.Address(), sim.CommandPort()));
    Datagram d;
    ASSERT_TRUE(pc.Receive(d, 1000));
    EXPECT_EQ(d.data, Packet(4, 0x2328, 0xBEEF));

    ASSERT_TRUE(pc.SendTo(Packet(5, 0xFE240, 255), sim.Address(), sim.CommandPort()));
    ASSERT_TRUE(pc.Receive(d, 1000));
    EXPECT_EQ(d.data, Packet(5, 0xFE240, 255));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0xFE240), 255);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0xFE240), 0); // the other space is untouched

    auto log = sim.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Req.Command, 4);
    EXPECT_EQ(log[1].Req.Address, 0xFE240u);
    EXPECT_EQ(log[1].Req.SenderPort, pc.LocalPort());
}

TEST(EcuSim, FaultsAndCustomHandlers)
{
    SimConfig cfg;
    cfg.RogueAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    EcuSim sim(cfg);
    ASSERT_TRUE(sim.Start());
    sim.SetHandler(42, [](EcuSim &, const Request &) -> std::optional<QByteArray> { return QByteArray("ok"); });
    UdpEndpoint pc;
    ASSERT_TRUE(pc.Bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    Datagram d;

    Faults f;
    f.DropEvery = 2;
    f.ShortReply = 1;
    sim.SetFaults(f);
    for (int i = 0; i < 4; ++i) pc.SendTo(Packet(42, 0, 0), sim.Address(), sim.CommandPort());
    int got = 0;
    while (pc.Receive(d, 100)) {
        EXPECT_EQ(d.data, QByteArray("o"));
        ++got;
    }
    EXPECT_EQ(got, 2);
    EXPECT_EQ(sim.RepliesDropped(), 2);

    f = Faults{};
    f.Rogue = RogueMode::Instead;
    sim.SetFaults(f);
    pc.SendTo(Packet(42, 0, 0), sim.Address(), sim.CommandPort());
    ASSERT_TRUE(pc.Receive(d, 1000));
    EXPECT_EQ(d.sender, QHostAddress(QStringLiteral("127.0.0.3")));
}
