// A write's acknowledgement repeats its request, so the reply to an identical earlier
// request, late or copied, reads as this one's. While such a request is still in its
// reply window the link reads the written memory back before it reports success; on
// the common path (nothing identical in flight) nothing is read back.
#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <memory>
#include <random>

#include "EcuImagesFixture.h"
#include "UdpEndpoint.h"
#include "platform/ByteCodec.h"

using namespace quillon::ecusim;

namespace confirmed_write {

const QString OFF16 = QStringLiteral("OFF16");

class ConfirmedWrite : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ExpectEcuDiffers("raw protocol: the test writes values of its own, not the images, and loses requests on purpose");
    }
    // The waits of a link without pauses, with a short receive: an unanswered request
    // costs ten of them, so a lossy run of a few hundred writes takes seconds.
    void ShortTimings(int ReceiveMs, int DrainMs = 0)
    {
        quillon::LinkConfig c = quillon::LinkConfig().WithoutPauses();
        c.ReceiveTimeoutMs = ReceiveMs;
        c.DrainTimeoutMs = DrainMs;
        SetTimings(c);
    }
    int ReadsBack() const { return sim.CountRequests(19) + sim.CountRequests(21); }
};

// Nothing identical in flight, nothing read back: a whole write, and single writes of
// other values or to other places, cost what they cost before.
TEST_F(ConfirmedWrite, TheCommonPathReadsNothingBack)
{
    std::mt19937 rng(5);
    for (auto &b : port.MapImage) b = uint8_t(rng());
    for (auto &b : port.OnChipBlock2Image) b = uint8_t(rng());
    sim.ClearLog();
    ASSERT_TRUE(port.SetOffChipMem());
    ASSERT_TRUE(port.SetOnChipBlk2());
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t v = 0x1000 + i;
        ASSERT_TRUE(port.WriteMem(700 + 2 * (i % 4), 1, OFF16, v)); // same places, other values
    }
    EXPECT_EQ(ReadsBack(), 0);
    EXPECT_EQ(sim.CountRequests(22), 64 + 78 + 54 + 54);
}

// The same value written again within the reply horizon: read back, and a success
// only with the ECU holding it, high byte first (a word whose bytes differ, so a
// compare with the bytes swapped cannot pass).
TEST_F(ConfirmedWrite, AnIdenticalWriteInFlightIsReadBack)
{
    uint32_t v = 0x1234;
    ASSERT_TRUE(port.WriteMem(700, 1, OFF16, v));
    v = 0x1234;
    ASSERT_TRUE(port.WriteMem(700, 1, OFF16, v));
    EXPECT_EQ(ReadsBack(), 1);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 700), 0x1234);
    // The ECU holds the bytes swapped: the read-back shows it and the write fails.
    auto inner = sim.HandlerOf(8);
    sim.SetHandler(8, [inner](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        auto reply = inner(s, r);
        s.WriteWordBE(Space::OffChip, r.Address, uint16_t((r.Value & 0xFF) << 8 | (r.Value >> 8 & 0xFF)));
        return reply;
    });
    v = 0x1234;
    EXPECT_FALSE(port.WriteMem(700, 1, OFF16, v));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 700), 0x3412);
    RegisterSingleValueCommands(sim);
}

// An area written twice in a row: every block's first request is still in its reply
// window during the second. One block's second request is lost, and the ECU's
// acknowledgement of its first comes instead: the read-back shows the old bytes, the
// try fails, and the area sends the block again as it does after any failed try.
TEST_F(ConfirmedWrite, AReadBackShowingOtherBytesIsAFailedTryAndTheBlockIsSentAgain)
{
    constexpr uint32_t kBlock = 0xC700;
    std::fill(port.MapImage.begin() + 0xC400, port.MapImage.begin() + 0xFA00, uint8_t(0xD1));
    ASSERT_TRUE(port.SetOffMemBlk4());
    auto inner = sim.HandlerOf(22);
    auto round = std::make_shared<std::atomic<int>>(0);
    sim.SetHandler(22, [inner, round](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        if (r.Address == kBlock && round->fetch_add(1) == 0) {
            QByteArray ack(263, '\0');
            quillon::Bytes b(reinterpret_cast<uint8_t *>(ack.data()), 263);
            b[0] = 22;
            quillon::SetU32BE(b, 1, kBlock);
            quillon::SetU16BE(b, 5, 256);
            s.SendDatagram(ack, r.Sender, r.SenderPort); // the first write's acknowledgement again
            return std::nullopt;                          // and this request never arrived
        }
        return inner(s, r);
    });
    std::fill(port.MapImage.begin() + 0xC400, port.MapImage.begin() + 0xFA00, uint8_t(0xD2));
    sim.ClearLog();
    EXPECT_TRUE(port.SetOffMemBlk4());
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0xC400, 0xFA00 - 0xC400), std::vector<uint8_t>(0xFA00 - 0xC400, 0xD2));
    int sends = 0;
    for (const auto &e : sim.RequestLog()) sends += e.Req.Command == 22 && e.Req.Address == kBlock;
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(*round, 2);
    RegisterBlockCommands(sim);
}

// Two late copies of one stale reply arrive while the drain before a write waits:
// the first ends the drain's wait, and the second, queued behind it, must go too; the
// write's own request is lost, so nothing may answer it.
TEST_F(ConfirmedWrite, NothingQueuedBehindAStaleReplyAnswersTheNextRequest)
{
    // A long drain wait (it ends at the first datagram, so it costs nothing here).
    ShortTimings(5, 5000);
    quillon::UdpEndpoint ecuAddress; // another socket on the ECU's address
    ASSERT_TRUE(ecuAddress.Bind(sim.Address(), 0));
    QByteArray stale(9, '\0');
    quillon::Bytes b(reinterpret_cast<uint8_t *>(stale.data()), 9);
    b[0] = 8;
    quillon::SetU32BE(b, 1, 702);
    quillon::SetU32BE(b, 5, 0x2222); // exactly the echo the coming write expects
    const quint16 to = port.ApdComPort()->LocalPort();
    int sent = 0;
    // Runs in the drain's wait, the first time the link lets the event loop run: both
    // copies are queued before the drain takes the first.
    QTimer::singleShot(0, [&] {
        sent += ecuAddress.SendTo(stale, QHostAddress(QStringLiteral("127.0.0.1")), to);
        sent += ecuAddress.SendTo(stale, QHostAddress(QStringLiteral("127.0.0.1")), to);
    });
    sim.WriteWordBE(Space::OffChip, 702, 0x1111);
    Faults f;
    f.OnlyCommand = 8;
    f.LoseRequests = {1};
    sim.SetFaults(f);
    uint32_t v = 0x2222;
    EXPECT_FALSE(port.WriteMem(702, 1, OFF16, v));
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(sim.Tally().RequestsLost, 1);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 702), 0x1111);
}

// One value and one block toggled between two contents under a lossy radio link
// (requests and replies lost, copies and late replies): every write reported done
// has the ECU holding what it sent, whatever came back.
TEST_F(ConfirmedWrite, ToggledWritesUnderLossAreDoneOnlyWhenTheEcuHoldsThem)
{
    ShortTimings(10);
    // The copies and late replies below come within a few milliseconds of their
    // requests, and a lost request's exchange gives up within a tenth of a second: a
    // horizon of a second still covers them all, and the reads whose every way of
    // asking was used wait for that second, not 15.
    SetReplyHorizon();
    Faults f;
    f.Seed = 71;
    f.LoseRequestFraction = 0.06;
    f.DropFraction = 0.04;
    f.DuplicateFraction = 0.3;
    f.DuplicateGapMs = 2;
    f.LateFraction = 0.1;
    f.LateMs = 3;
    sim.SetFaults(f);
    sim.ClearLog();

    int done = 0, failed = 0, wrong = 0;
    for (int i = 0; i < 300; ++i) {
        uint32_t v = i % 2 ? 0x3333 : 0x2222;
        const uint32_t sent = v;
        if (port.WriteMem(704, 1, OFF16, v)) {
            ++done;
            if (sim.ReadWordBE(Space::OffChip, 704) != sent) ++wrong;
        } else {
            ++failed;
        }
    }
    std::array<uint8_t, 256> d1{}, d2{};
    d1.fill(0xD1);
    d2.fill(0xD2);
    d2[255] = 0x00; // the blocks differ in their last byte too
    for (int i = 0; i < 40; ++i) {
        const bool onChip = i >= 20;
        const auto &d = i % 2 ? d2 : d1;
        bool ok;
        if (onChip) {
            std::copy_n(d.begin(), 64, port.TransferBuffer.begin() + 256);
            ok = port.WriteOnBlock(0x13F480, 1, QStringLiteral("ON"));
        } else {
            std::copy(d.begin(), d.end(), port.TransferBuffer.begin());
            ok = port.WriteOffBlock(0xC400, 1, QStringLiteral("OFF"));
        }
        const std::vector<uint8_t> ecu = sim.ReadBytes(onChip ? Space::OnChip : Space::OffChip,
                                                       onChip ? 0x13F480 : 0xC400, onChip ? 64 : 256);
        if (ok) {
            ++done;
            if (!std::equal(ecu.begin(), ecu.end(), d.begin())) ++wrong;
        } else {
            ++failed;
        }
    }
    const FaultTally tally = sim.Tally();
    sim.ClearFaults();
    EXPECT_EQ(wrong, 0) << "writes reported done with the ECU holding the other value";
    EXPECT_GT(done, 250);
    EXPECT_GT(failed, 0);
    EXPECT_GT(ReadsBack(), 100); // identical requests were in flight nearly all the time
    EXPECT_GT(tally.RequestsLost, 10);
    EXPECT_GT(tally.Duplicated, 50);
    EXPECT_GT(tally.Late, 10);
}

} // namespace confirmed_write
