// The simulator on its own: memory, handlers, the request log and its refusals.
#include <gtest/gtest.h>

#include "EcuSim.h"
#include "UdpEndpoint.h"
#include "WaitFor.h"

using namespace quillon::ecusim;
using quillon::Datagram;
using quillon::UdpEndpoint;

namespace {
// Builds a 9-byte request or expected reply: the command byte, then the address big-endian in
// bytes 1 to 4, then the value big-endian in bytes 5 to 8; address 0x2328 becomes 00 00 23 28.
QByteArray Packet(uint8_t cmd, uint32_t addr, uint32_t value)
{
    QByteArray p(9, '\0');
    p[0] = char(cmd);
    // A shift of 24 - 8 * i puts the highest byte first: i = 0 takes bits 24 to 31, i = 3 the
    // lowest byte.
    for (int i = 0; i < 4; ++i) p[1 + i] = char(addr >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) p[5 + i] = char(value >> (24 - 8 * i));
    return p;
}
} // namespace

TEST(EcuSim, RefusesAddressesOutsideLoopback)
{
    // Start must fail for the any-address, a LAN address and broadcast, and below for a rogue
    // address outside loopback, so the simulator can only bind and answer on loopback.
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

    // The reply echoes command and address and carries the word written above, so command 4 at
    // 0x2328 comes back with 0xBEEF in the value field.
    ASSERT_TRUE(pc.SendTo(Packet(4, 0x2328, 0), sim.Address(), sim.CommandPort()));
    Datagram d;
    ASSERT_TRUE(pc.Receive(d, 1000));
    EXPECT_EQ(d.data, Packet(4, 0x2328, 0xBEEF));

    // Command 5 with value 255 sets the on-chip byte, and the reply echoes the request unchanged.
    ASSERT_TRUE(pc.SendTo(Packet(5, 0xFE240, 255), sim.Address(), sim.CommandPort()));
    ASSERT_TRUE(pc.Receive(d, 1000));
    EXPECT_EQ(d.data, Packet(5, 0xFE240, 255));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0xFE240), 255);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 0xFE240), 0); // the other space is untouched

    auto log = sim.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Req.Command, 4);
    EXPECT_EQ(log[1].Req.Address, 0xFE240u);
    // The log keeps the sender's port, so tests can tell which local endpoint asked.
    EXPECT_EQ(log[1].Req.SenderPort, pc.LocalPort());
}

// A restart, as a real ECU takes it: its own request answered, then, for the time set,
// nothing taken (no memory change, no reply), each request logged as come while deaf;
// after that the ECU answers again. Without that time it answers at once.
TEST(EcuSim, TakesNothingForAWhileAfterARestart)
{
    struct Case
    {
        const char *name;
        int deafMs;
    };
    for (const Case c : {Case{"deaf after the restart", 1500}, Case{"answers at once", 0}}) {
        SCOPED_TRACE(c.name);
        EcuSim sim;
        sim.DeafAfterRestartMs = c.deafMs;
        ASSERT_TRUE(sim.Start());
        UdpEndpoint pc;
        ASSERT_TRUE(pc.Bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        Datagram d;
        const auto ask = [&](const QByteArray &p) { return pc.SendTo(p, sim.Address(), sim.CommandPort()); };

        // A write of 255 to kResetAddress is the restart, counted by ResetCount and answered
        // before any deaf time begins.
        ASSERT_TRUE(ask(Packet(5, kResetAddress, 255)));
        ASSERT_TRUE(pc.Receive(d, 1000)) << "the restart itself is answered";
        EXPECT_EQ(d.data, Packet(5, kResetAddress, 255));
        EXPECT_EQ(sim.ResetCount(), 1);
        EXPECT_EQ(sim.Deaf(), c.deafMs > 0);

        ASSERT_TRUE(ask(Packet(5, 0xFE240, 7)));
        // Command 1 reads the byte back: once answering, it returns 7, the value just written by
        // command 5.
        ASSERT_TRUE(ask(Packet(1, 0xFE240, 0)));
        const bool deaf = c.deafMs > 0;
        if (deaf) {
            EXPECT_FALSE(pc.Receive(d, 100)) << "a deaf ECU answers nothing";
        } else {
            ASSERT_TRUE(pc.Receive(d, 1000));
            EXPECT_EQ(d.data, Packet(5, 0xFE240, 7));
            ASSERT_TRUE(pc.Receive(d, 1000));
            EXPECT_EQ(d.data, Packet(1, 0xFE240, 7));
        }
        auto log = sim.RequestLog();
        // Three entries, the restart plus the two later requests, so requests taken while deaf are
        // still logged, only flagged and left unanswered.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_FALSE(log[0].WhileDeaf);
        EXPECT_TRUE(log[0].Replied);
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(log[i].WhileDeaf, deaf) << i;
            EXPECT_EQ(log[i].Replied, !deaf) << i;
        }
        EXPECT_EQ(sim.ReadByte(Space::OnChip, 0xFE240), deaf ? 0 : 7);
        EXPECT_EQ(sim.ResetCount(), 1);

        // Up again, it takes everything.
        ASSERT_TRUE(quillon::test::WaitFor([&] { return !sim.Deaf(); }, 10000));
        ASSERT_TRUE(ask(Packet(5, 0xFE240, 9)));
        ASSERT_TRUE(pc.Receive(d, 1000));
        EXPECT_EQ(d.data, Packet(5, 0xFE240, 9));
        EXPECT_EQ(sim.ReadByte(Space::OnChip, 0xFE240), 9);
        EXPECT_FALSE(sim.RequestLog().back().WhileDeaf);
    }
}

TEST(EcuSim, FaultsAndCustomHandlers)
{
    SimConfig cfg;
    cfg.RogueAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    EcuSim sim(cfg);
    ASSERT_TRUE(sim.Start());
    // Command 42 gets a custom handler that answers "ok", so the faults below act on a known
    // two-byte reply.
    sim.SetHandler(42, [](EcuSim &, const Request &) -> std::optional<QByteArray> { return QByteArray("ok"); });
    UdpEndpoint pc;
    ASSERT_TRUE(pc.Bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    Datagram d;

    Faults f;
    // With DropEvery = 2 and ShortReply = 1, four requests give two dropped replies, and the other
    // two are cut to the single byte "o".
    f.DropEvery = 2;
    f.ShortReply = 1;
    sim.SetFaults(f);
    for (int i = 0; i < 4; ++i) pc.SendTo(Packet(42, 0, 0), sim.Address(), sim.CommandPort());
    int got = 0;
    // Reads until 100 ms pass with nothing, so every reply that survived is counted.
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

// The faults that make stale, doubled, garbled and odd-sized replies, and replies
// from another port of the ECU.
TEST(EcuSim, StaleDoubledGarbledAndOddReplies)
{
    EcuSim sim;
    ASSERT_TRUE(sim.Start());
    sim.WriteByte(Space::OffChip, 1, 0x11);
    sim.WriteByte(Space::OffChip, 2, 0x22);
    UdpEndpoint pc;
    ASSERT_TRUE(pc.Bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    auto ask = [&](uint32_t addr) { pc.SendTo(Packet(2, addr, 0), sim.Address(), sim.CommandPort()); };
    // Everything that arrives within a generous wait, in order.
    auto collect = [&](int expected) {
        // Waits up to 2000 ms for each expected reply, then drains for 50 ms more so an extra
        // datagram makes the size check fail.
        std::vector<Datagram> got;
        Datagram d;
        while (int(got.size()) < expected && pc.Receive(d, 2000)) got.push_back(d);
        while (pc.Receive(d, 50)) got.push_back(d); // nothing more may follow
        return got;
    };

    struct Case
    {
        const char *name;
        Faults f;
        std::vector<QByteArray> expected; // for requests at 1 then 2
    };
    // Each fault set has ApplyToNext = 1, so only the reply to the request at 1 is touched and the
    // request at 2 is answered cleanly, as each expected list shows.
    Faults dupNext, lateNext, dupGap, longer, garble;
    dupNext.DuplicateFraction = 1.0;
    dupNext.DuplicateGapMs = kUntilNextReply;
    dupNext.ApplyToNext = 1;
    lateNext.LateFraction = 1.0;
    lateNext.LateMs = kUntilNextReply;
    lateNext.ApplyToNext = 1;
    dupGap.DuplicateFraction = 1.0;
    dupGap.DuplicateGapMs = 5;
    dupGap.ApplyToNext = 1;
    longer.LongReply = 8;
    longer.ApplyToNext = 1;
    garble.GarbleFraction = 1.0;
    garble.ApplyToNext = 1;
    // The expected garbled reply flips byte 0 with 0xFF and bytes 4 and 8, the last byte of the
    // address and of the value, with 0x5A; every other byte stays as sent.
    QByteArray garbled = Packet(2, 1, 0x11);
    garbled[0] = char(2 ^ 0xFF);
    garbled[4] = char(1 ^ 0x5A);
    garbled[8] = char(0x11 ^ 0x5A);
    const Case cases[] = {
        {"duplicate held for the next answer", dupNext, {Packet(2, 1, 0x11), Packet(2, 1, 0x11), Packet(2, 2, 0x22)}},
        {"late until the next answer", lateNext, {Packet(2, 1, 0x11), Packet(2, 2, 0x22)}},
        {"duplicate after a gap", dupGap, {Packet(2, 1, 0x11), Packet(2, 1, 0x11), Packet(2, 2, 0x22)}},
        {"long", longer, {Packet(2, 1, 0x11) + QByteArray(8, '\x5A'), Packet(2, 2, 0x22)}},
        {"garbled", garble, {garbled, Packet(2, 2, 0x22)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetFaults(c.f);
        ask(1);
        // A positive gap sends the copy on its own timer, so both copies are collected before the
        // second request goes out, which keeps the order fixed.
        if (c.f.DuplicateGapMs > 0) {
            // The copy comes before the next request here.
            auto first = collect(2);
            ask(2);
            auto rest = collect(1);
            first.insert(first.end(), rest.begin(), rest.end());
            ASSERT_EQ(first.size(), c.expected.size());
            for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].data, c.expected[i]) << i;
            continue;
        }
        if (c.f.LateMs == kUntilNextReply) {
            Datagram d;
            // A reply held until the next answer must not arrive yet; once the request at 2 is
            // answered, the late reply comes first, then the new one.
            EXPECT_FALSE(pc.Receive(d, 100)); // nothing until the ECU answers again
        }
        ask(2);
        const auto got = collect(int(c.expected.size()));
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].data, c.expected[i]) << i;
    }
    const FaultTally t = sim.Tally();
    // Of all five cases only the garble case garbles a reply, so the tally holds exactly one.
    EXPECT_EQ(t.Garbled, 1);

    // From another port of the ECU's own address.
    Faults other;
    // OtherPort keeps the ECU's address but sends from OtherPortNumber, so a check on the sender's
    // address alone would accept this reply.
    other.OtherPort = true;
    sim.SetFaults(other);
    ask(1);
    Datagram d;
    ASSERT_TRUE(pc.Receive(d, 2000));
    EXPECT_EQ(d.data, Packet(2, 1, 0x11));
    EXPECT_EQ(d.sender, sim.Address());
    EXPECT_NE(d.senderPort, sim.CommandPort());
    EXPECT_EQ(d.senderPort, sim.OtherPortNumber());
}
