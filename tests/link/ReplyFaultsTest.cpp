// Replies that come late, twice, garbled, cut short, too long or from another port
// of the ECU: a transfer either brings the ECU's own bytes or says it failed.
#include <gtest/gtest.h>

#include "EcuImagesFixture.h"

using namespace quillon::ecusim;

namespace {
const QString ON8 = QStringLiteral("ON8"), OFF16 = QStringLiteral("OFF16");
} // namespace

class ReplyFaults : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ExpectEcuDiffers("raw protocol: the test sends the transfer buffer and values of its own, not the images, and changes the ECU behind the link");
    }
};

// A stale reply (a copy, or one that came after its exchange gave up) is held by
// the simulator until the next request is answered, so it always arrives first in
// the next exchange. The link must skip it and take the reply that answers it.
TEST_F(ReplyFaults, StaleBlockRepliesNeverLandInAnotherBlock)
{
    struct Case
    {
        const char *name;
        uint8_t command;  // 19: the parameter block, 21: translation tables (both asked again)
        Faults f;
        const char *pattern; // r received, u unchanged
    };
    Faults dupOn, lateOn, garbleOn, dupOff, garbleOff;
    dupOn.DuplicateFraction = 1.0;
    dupOn.DuplicateGapMs = kUntilNextReply;
    lateOn.LateFraction = 1.0;
    lateOn.LateMs = kUntilNextReply;
    lateOn.ApplyToNext = 1; // the first block's reply comes after its exchange gave up
    garbleOn.GarbleFraction = 1.0;
    garbleOn.ApplyToNext = 2;
    dupOff = dupOn;
    garbleOff = garbleOn;
    const Case cases[] = {
        {"every reply twice", 19, dupOn, "rrrrrrrrrrrrrrr"},
        {"first reply late", 19, lateOn, "rrrrrrrrrrrrrrr"},
        {"first two replies garbled", 19, garbleOn, "rrrrrrrrrrrrrrr"},
        {"every off-chip reply twice", 21, dupOff, "rrrrrrrrrrrrrrrr"},
        {"garbled off-chip replies are asked again", 21, garbleOff, "rrrrrrrrrrrrrrrr"},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const ImageSet before = FillImagesWithStrangers();
        c.f.OnlyCommand = c.command;
        sim.SetFaults(c.f);
        const bool ok = c.command == 19 ? port.GetOnChipMem() : port.GetTransMem();
        sim.ClearFaults();
        const ImageSet now = Images(), ecu = EcuImagesPC();
        const BlockCount count = c.command == 19 ? CompareBlocks("parameter", now.param, ecu.param, before.param, 64)
                                                 : CompareBlocks("translations", now.trans, ecu.trans, before.trans, 256);
        EXPECT_EQ(count.pattern, c.pattern);
        EXPECT_EQ(ok, count.unchanged == 0);
        EXPECT_EQ(port.ReadError, !ok);
    }
}

// A single-value reply counts only when it is exactly the 9-byte packet: a short
// one would read as a value with zero bytes in it, a long one is not the reply.
TEST_F(ReplyFaults, SingleValueRepliesCountOnlyWhole)
{
    // Every reply here arrives at once or is refused whatever its timing.
    SetReceiveTimeout(15);
    sim.WriteWordBE(Space::OffChip, 600, 0x1234);
    sim.WriteByte(Space::OnChip, 0x13FDA2, 0x56); // parameter location 3490
    struct Case
    {
        const char *name;
        int shortReply, longReply;
    };
    const Case cases[] = {{"five bytes", 5, 0}, {"eight bytes", 8, 0}, {"seventeen bytes", 0, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Faults f;
        f.ShortReply = c.shortReply;
        f.LongReply = c.longReply;
        sim.SetFaults(f);
        uint32_t v = 0x77;
        EXPECT_FALSE(port.ReadMem(600, 1, OFF16, v));
        EXPECT_EQ(v, 0x77u); // nothing of the refused replies reaches the value
        v = 0x77;
        EXPECT_FALSE(port.ReadMem_A(3490, 1, ON8, v));
        EXPECT_EQ(v, 0x77u);
        port.SetECUUpdated(false);
        v = 0x1234;
        EXPECT_FALSE(port.WriteMem(600, 1, OFF16, v));
        v = 0x3412;
        EXPECT_FALSE(port.WriteMem_NoEndianSwap(600, 1, OFF16, v));
        EXPECT_FALSE(port.ECUUpdated());
    }
    sim.ClearFaults();
    uint32_t v = 0;
    EXPECT_TRUE(port.ReadMem(600, 1, OFF16, v));
    EXPECT_EQ(v, 0x1234u);
    EXPECT_TRUE(port.ReadMem_A(3490, 1, ON8, v));
    EXPECT_EQ(v, 0x56u);
}

// A relay in front of the ECU answers from another port of the ECU's address.
TEST_F(ReplyFaults, RepliesFromAnyPortOfTheEcuAreTaken)
{
    Faults f;
    f.OtherPort = true;
    sim.SetFaults(f);
    sim.WriteWordBE(Space::OffChip, 700, 0xCAFE);
    uint32_t v = 0;
    EXPECT_TRUE(port.ReadMem(700, 1, OFF16, v));
    EXPECT_EQ(v, 0xCAFEu);
    v = 0xBEEF;
    EXPECT_TRUE(port.WriteMem(702, 1, OFF16, v));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 702), 0xBEEF);
    EXPECT_TRUE(port.ReadOffBlock(0x4000, 1, QStringLiteral("OFF")));
    const auto block = sim.ReadBytes(Space::OffChip, 0x4000, 256);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), port.TransferBuffer.begin()));
    port.TransferBuffer.fill(0x42);
    EXPECT_TRUE(port.WriteOffBlock(0x4100, 1, QStringLiteral("OFF")));
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0x4100, 256), std::vector<uint8_t>(256, 0x42));
    EXPECT_EQ(sim.Tally().Dropped, 0);
}

// Reads the whole ECU under duplicated replies 25 ms apart, replies 10 ms late and
// the odd garbled one, with a different seed each run: the read either succeeds
// with every block the ECU's, or says it failed and every block it did not get is
// as it was.
class WholeReadUnderFaults : public ReplyFaults, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(WholeReadUnderFaults, EveryBlockIsTheEcusOrUntouched)
{
    // A reply that never comes (garbled) costs the protocol's own wait, not more.
    SetReceiveTimeout(15);
    const ImageSet before = FillImagesWithStrangers();
    Faults f;
    f.Seed = GetParam();
    f.DuplicateFraction = 0.3;
    f.DuplicateGapMs = 25;
    f.LateFraction = 0.05;
    f.LateMs = 10;
    f.GarbleFraction = 0.005;
    sim.SetFaults(f);
    const bool ok = port.GetECUMem(false);
    EXPECT_EQ(port.ReadError, !ok);
    const BlockCount c = CompareWholeRead(before);
    EXPECT_TRUE(c.wrong.empty()) << c.wrong.size() << " blocks hold other bytes, first " << c.wrong.front();
    if (ok) {
        EXPECT_EQ(c.unchanged, 0) << c.pattern;
    }
    EXPECT_GT(sim.Tally().Duplicated, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeReadUnderFaults, ::testing::Range(1u, 21u));

// An ECU whose block replies carry some other head: every block read fails (the
// check is on unless configured off) rather than taking whatever arrives.
TEST_F(ReplyFaults, AnotherHeadFailsLoudlyUnlessTheCheckIsOff)
{
    EXPECT_TRUE(quillon::LinkConfig().CheckBlockReplyHead);
    sim.SetHandler(21, [](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        QByteArray out(7, '\0'); // a head that repeats nothing of the request
        const auto bytes = s.ReadBytes(Space::OffChip, r.Address, 256);
        out.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        return out;
    });
    auto cfg = port.LinkConfig();
    cfg.ReceiveTimeoutMs = 15; // the check refuses every reply: no wait is cut short
    port.SetLinkConfig(cfg);
    port.TransferBuffer.fill(0xEE);
    EXPECT_FALSE(port.ReadOffBlock(0x4000, 1, QStringLiteral("OFF")));
    EXPECT_EQ(std::count(port.TransferBuffer.begin(), port.TransferBuffer.begin() + 256, 0xEE), 256);

    cfg.CheckBlockReplyHead = false;
    port.SetLinkConfig(cfg);
    EXPECT_TRUE(port.ReadOffBlock(0x4000, 1, QStringLiteral("OFF")));
    const auto block = sim.ReadBytes(Space::OffChip, 0x4000, 256);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), port.TransferBuffer.begin()));
}
