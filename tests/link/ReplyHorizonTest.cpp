// The reply horizon: the link remembers every request it sent for
// LinkConfig::ReplyHorizonMs and takes no reply as proof of what an identical earlier
// request in that time could have produced. Copies here come later than any
// exchange's own window (a whole second and more), and still within the horizon.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <memory>

#include "EcuImagesFixture.h"
#include "platform/ByteCodec.h"

using namespace quillon::ecusim;

namespace reply_horizon {

const QString OFF16 = QStringLiteral("OFF16");

// Lets time pass on the link's clock (the copies the cases send must be this old).
void LetPass(const QElapsedTimer &Since, int Ms)
{
    while (Since.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

using ReplyHorizon = FilledEcu;

// One value or block, written with contents A and B; what the ECU holds of it.
struct Target
{
    const char *name;
    uint8_t write, readBack; // commands
    std::function<bool(TestLink &, bool A)> send;
    std::function<bool(const EcuSim &, bool A)> holds;
};

std::vector<Target> Targets()
{
    auto block = [](bool onChip, bool A) {
        std::vector<uint8_t> d(onChip ? 64 : 256, A ? 0xA1 : 0xB2);
        d[1] = 0x12, d[2] = 0x34; // no symmetric contents
        return d;
    };
    return {
        {"single value", 8, 21,
         [](TestLink &p, bool A) {
             uint32_t v = A ? 0x1234 : 0x5678;
             return p.WriteMem(700, 1, OFF16, v);
         },
         [](const EcuSim &s, bool A) { return s.ReadWordBE(Space::OffChip, 700) == (A ? 0x1234 : 0x5678); }},
        {"off-chip block", 22, 21,
         [block](TestLink &p, bool A) {
             const auto d = block(false, A);
             std::copy(d.begin(), d.end(), p.TransferBuffer.begin());
             return p.WriteOffBlock(0xC700, 1, QStringLiteral("OFF"));
         },
         [block](const EcuSim &s, bool A) { return s.ReadBytes(Space::OffChip, 0xC700, 256) == block(false, A); }},
        {"on-chip block", 20, 19,
         [block](TestLink &p, bool A) {
             const auto d = block(true, A);
             std::copy(d.begin(), d.end(), p.TransferBuffer.begin() + 256);
             return p.WriteOnBlock(0x13F480, 1, QStringLiteral("ON"));
         },
         [block](const EcuSim &s, bool A) { return s.ReadBytes(Space::OnChip, 0x13F480, 64) == block(true, A); }},
    };
}

// Replies a test saves and sends again later, as copies.
struct Copies
{
    std::atomic<int> writes{0}, reads{0};
    QByteArray firstAck, firstRead;
};

// The Lost-th write request of Command never reaches the ECU, and a copy of the first
// one's acknowledgement answers it.
void AnswerWithFirstAck(EcuSim &Sim, uint8_t Command, const std::shared_ptr<Copies> &C, int Lost)
{
    auto inner = Sim.HandlerOf(Command);
    Sim.SetHandler(Command, [=](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        const int n = ++C->writes;
        if (n == Lost) {
            s.SendDatagram(C->firstAck, r.Sender, r.SenderPort);
            return std::nullopt;
        }
        auto reply = inner(s, r);
        if (n == 1 && reply) C->firstAck = *reply;
        return reply;
    });
}

// A, A again (read back), B; then A, whose request is lost and answered by a copy of
// the first A's acknowledgement, so the link reads back; that read's first request is
// lost too and answered by a copy of the first read-back's reply, over a second old:
// the write must fail, the ECU holding B.
TEST_F(ReplyHorizon, AReadBackIsNeverAnsweredByAnEarlierReadBacksReply)
{
    ExpectEcuDiffers("raw protocol: the test writes contents of its own");
    for (const Target &t : Targets()) {
        SCOPED_TRACE(t.name);
        auto copies = std::make_shared<Copies>();
        AnswerWithFirstAck(sim, t.write, copies, 4);
        auto innerRead = sim.HandlerOf(t.readBack);
        sim.SetHandler(t.readBack, [=](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
            const int n = ++copies->reads;
            if (n == 2) {
                s.SendDatagram(copies->firstRead, r.Sender, r.SenderPort);
                return std::nullopt;
            }
            auto reply = innerRead(s, r);
            if (n == 1 && reply) copies->firstRead = *reply;
            return reply;
        });
        ASSERT_TRUE(t.send(port, true));
        QElapsedTimer firstReadBack;
        firstReadBack.start();
        ASSERT_TRUE(t.send(port, true));
        ASSERT_EQ(copies->reads, 1);
        ASSERT_TRUE(t.send(port, false));
        LetPass(firstReadBack, 1300);
        EXPECT_FALSE(t.send(port, true));
        EXPECT_TRUE(t.holds(sim, false));
        RegisterSingleValueCommands(sim);
        RegisterBlockCommands(sim);
    }
}

// A, B; then over a second after A (past A's own window), A again, its request lost
// and answered by a copy of A's acknowledgement: read back, and a failure.
TEST_F(ReplyHorizon, ACopyPastItsWindowConfirmsNoLaterIdenticalWrite)
{
    ExpectEcuDiffers("raw protocol: the test writes contents of its own");
    for (const Target &t : Targets()) {
        SCOPED_TRACE(t.name);
        auto copies = std::make_shared<Copies>();
        AnswerWithFirstAck(sim, t.write, copies, 3);
        QElapsedTimer sinceA;
        sinceA.start();
        ASSERT_TRUE(t.send(port, true));
        ASSERT_TRUE(t.send(port, false));
        LetPass(sinceA, 1300);
        EXPECT_FALSE(t.send(port, true));
        EXPECT_TRUE(t.holds(sim, false));
        RegisterSingleValueCommands(sim);
        RegisterBlockCommands(sim);
    }
}

// An area read again over a second later, the ECU holding other bytes in one block
// meanwhile: the first request for that block is lost and a copy of the first read's
// reply to it comes instead. The image takes what the ECU holds now.
TEST_F(ReplyHorizon, AReadAgainTakesNoCopyOfAnEarlierReadsBlock)
{
    constexpr uint32_t kBlock = 0xC700;
    auto copies = std::make_shared<Copies>();
    auto inner = sim.HandlerOf(21);
    auto second = std::make_shared<std::atomic<bool>>(false);
    sim.SetHandler(21, [=](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        const bool covers = r.Address <= kBlock && kBlock - r.Address < 256;
        if (covers && *second && copies->reads++ == 0) {
            s.SendDatagram(copies->firstRead, r.Sender, r.SenderPort);
            return std::nullopt;
        }
        auto reply = inner(s, r);
        if (r.Address == kBlock && !*second && reply) copies->firstRead = *reply;
        return reply;
    });
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    ASSERT_TRUE(port.GetOffMemBlk4());
    std::vector<uint8_t> now(256);
    for (size_t i = 0; i < now.size(); ++i) now[i] = uint8_t(0x5A ^ i);
    sim.WriteBytes(Space::OffChip, kBlock, now);
    *second = true;
    LetPass(sinceFirst, 1300);
    EXPECT_TRUE(port.GetOffMemBlk4());
    EXPECT_TRUE(std::equal(now.begin(), now.end(), port.MapImage.begin() + kBlock));
    EXPECT_GE(copies->reads, 2) << "the lost request, and one that covers the block again";
    RegisterBlockCommands(sim);
}

// A whole read under copied and late replies and no loss at all: every block arrives
// (a late one to a later request that covers it, since the first's reply may no
// longer answer anything), the read succeeds and the images equal the ECU.
TEST_F(ReplyHorizon, AWholeReadUnderCopiesAndLateRepliesSucceeds)
{
    Faults f;
    f.Seed = 3;
    f.OnlyCommand = 21;
    f.DuplicateFraction = 0.6;
    f.DuplicateGapMs = 250;
    f.LateFraction = 0.05;
    f.LateMs = 600; // past a block read's window
    sim.SetFaults(f);
    EXPECT_TRUE(port.GetECUMem(false));
    EXPECT_FALSE(port.ReadError);
    EXPECT_GT(sim.Tally().Late, 0);
    EXPECT_GT(sim.Tally().Duplicated, 0);
    sim.ClearFaults();
}

// Single values read, changed on the ECU, and read again over a second later: each
// second request, were it the same as the first, is lost and a copy of the first
// read's reply answers it. The value read is what the ECU holds now, in every access
// kind and through the identity variant alike (words whose bytes differ, so a swap
// shows).
TEST_F(ReplyHorizon, AValueReadAgainTakesNoCopyOfTheFirstReadsReply)
{
    ExpectEcuDiffers("raw protocol: the test changes values on the ECU's side");
    struct Case
    {
        const char *kind;
        uint32_t location;
        bool identity; // ReadMem_A
        uint8_t command;
        Space space;
        uint32_t address;
        bool word() const { return command == 3 || command == 4; }
        std::shared_ptr<Copies> copies = std::make_shared<Copies>();
    };
    const Case cases[] = {
        {"OFF16", 700, false, 4, Space::OffChip, 700},
        {"OFF8", 0, false, 2, Space::OffChip, 0}, // the start of its memory
        {"ON16", 3500, false, 3, Space::OnChip, 0x13FDAC},
        {"ON8", 9000, false, 1, Space::OnChip, 0xFE328},
        {"ON8", 8862, true, 1, Space::OnChip, 0xFE29E},
        {"ON16", 4000, true, 3, Space::OnChip, 0x13FFA0},
    };
    auto put = [&](const Case &c, bool first) {
        if (c.word()) sim.WriteWordBE(c.space, c.address, first ? 0x1234 : 0x5678);
        else sim.WriteByte(c.space, c.address, first ? 0x12 : 0x56);
    };
    auto read = [&](const Case &c, uint32_t &v) {
        const QString kind = QString::fromLatin1(c.kind);
        return c.identity ? port.ReadMem_A(c.location, 2, kind, v) : port.ReadMem(c.location, 2, kind, v);
    };
    auto trace = [](const Case &c) {
        return std::string(c.kind) + " " + std::to_string(c.location) + (c.identity ? " (identity)" : "");
    };
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(trace(c));
        auto inner = sim.HandlerOf(c.command);
        sim.SetHandler(c.command, [=, copies = c.copies](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
            if (r.Address != c.address) return inner(s, r);
            const int n = ++copies->reads;
            if (n == 2) {
                s.SendDatagram(copies->firstRead, r.Sender, r.SenderPort);
                return std::nullopt;
            }
            auto reply = inner(s, r);
            if (n == 1 && reply) copies->firstRead = *reply;
            return reply;
        });
        put(c, true);
        uint32_t v = 0;
        ASSERT_TRUE(read(c, v));
        ASSERT_EQ(v, c.word() ? 0x1234u : 0x12u);
        put(c, false);
    }
    LetPass(sinceFirst, 1300);
    for (const Case &c : cases) {
        SCOPED_TRACE(trace(c));
        uint32_t v = 0;
        EXPECT_TRUE(read(c, v));
        EXPECT_EQ(v, c.word() ? 0x5678u : 0x56u);
        EXPECT_EQ(c.copies->reads, 1) << "asked with another request than the first";
    }
    RegisterSingleValueCommands(sim);
}

// A single write's reply that comes near the end of its window (after the last
// receive, in the pause behind it) is taken: the ECU holds the value.
TEST_F(ReplyHorizon, AWriteListensToTheEndOfItsWindow)
{
    ExpectEcuDiffers("raw protocol: the test writes a value of its own");
    quillon::LinkConfig c;
    c.ReplyDelayMs = 0;
    c.DrainTimeoutMs = 0;
    c.WritePauseMs = 500; // window 10 x (15 + 500) ms; the last receive ends at 4,650 ms
    SetTimings(c);
    Faults f;
    f.OnlyCommand = 8;
    f.DelayMs = 4900;
    sim.SetFaults(f);
    uint32_t v = 0x1234;
    EXPECT_TRUE(port.WriteMem(700, 1, OFF16, v));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 700), 0x1234);
}

// An ECU slower than a read-back's stated wait (10 x 22 ms): the read-back listens as
// long as the ECU has been seen to take, and a write it holds is done.
TEST_F(ReplyHorizon, AReadBackWaitsAsLongAsTheEcuTakes)
{
    ExpectEcuDiffers("raw protocol: the test writes a value of its own");
    SetTimings();
    Faults f;
    f.DelayMs = 400;
    sim.SetFaults(f);
    uint32_t v = 0x1234;
    ASSERT_TRUE(port.WriteMem(700, 1, OFF16, v));
    sim.ClearLog();
    v = 0x1234;
    EXPECT_TRUE(port.WriteMem(700, 1, OFF16, v));
    EXPECT_EQ(sim.CountRequests(19) + sim.CountRequests(21), 1) << "one read-back request, answered late";
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 700), 0x1234);
    EXPECT_GE(port.MeasuredReplyMs(), 400);
}

// The first block of off-chip memory has one block start and two single-value ways of
// asking for its first byte. Read once while the ECU is silent (that ask unanswered),
// then again and again once it answers: every read succeeds and brings what the ECU
// holds, the last ones waiting for a way to leave the horizon rather than being
// refused as a retry of the silent read. (Before, the third read after the ECU came
// back failed at once: every way was asked within the horizon and the block's own
// last ask was unanswered.)
TEST_F(ReplyHorizon, AReadAfterTheEcuCameBackWaitsForAWayRatherThanFailing)
{
    SetReplyHorizon(1500);
    Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    EXPECT_FALSE(port.ReadMapBlocks({0}));
    sim.ClearFaults();
    for (int read = 1; read <= 4; ++read) {
        SCOPED_TRACE(read);
        std::vector<uint8_t> now(256);
        for (size_t i = 0; i < now.size(); ++i) now[i] = uint8_t(read * 16 + i);
        sim.WriteBytes(Space::OffChip, 0, now);
        ASSERT_TRUE(port.ReadMapBlocks({0}));
        // The first area travels in the ECU's word order; its image holds it swapped.
        std::vector<uint8_t> area(port.MapImage.begin(), port.MapImage.begin() + 16384);
        TVykComPort::SwapOffChipArea1(area);
        EXPECT_TRUE(std::equal(now.begin(), now.end(), area.begin()));
    }
}

// Map memory's first byte has three ways of being asked, no more: a block read from 0,
// a word and a byte read at 0. Three reads of its first block within the horizon each
// find a way free; after them the link says a fourth could not go without waiting for
// one to leave the horizon. Past the first byte a moved block start is always free.
// Two reads of it in a row are judged as one: the second wants a way the first takes.
// A block written again within the horizon is read back before it counts.
TEST_F(ReplyHorizon, MapMemorysFirstBlockIsAskedThreeWaysBeforeAReadWouldWait)
{
    const std::vector<std::pair<uint32_t, size_t>> first{{0, 256}}, twice{{0, 256}, {0, 256}};
    EXPECT_TRUE(port.RangesReadableNow(false, {{0, 256}, {0, 256}, {0, 256}}));
    EXPECT_FALSE(port.RangesReadableNow(false, {{0, 256}, {0, 256}, {0, 256}, {0, 256}}));
    for (int read = 1; read <= 3; ++read) {
        SCOPED_TRACE(read);
        EXPECT_TRUE(port.RangesReadableNow(false, first));
        EXPECT_EQ(port.RangesReadableNow(false, twice), read < 3);
        ASSERT_TRUE(port.ReadMapBlocks({0}));
    }
    EXPECT_EQ(sim.CountRequests(21) + sim.CountRequests(4) + sim.CountRequests(2), 5)
        << "the block, then the word and the byte each with a moved block after it";
    EXPECT_FALSE(port.RangesReadableNow(false, first));
    EXPECT_FALSE(port.RangesReadableNow(false, {{0, 1}}));
    EXPECT_TRUE(port.RangesReadableNow(false, {{1, 255}, {256, 256}}));

    EXPECT_FALSE(port.BlockWriteReadBack(false, 512));
    ASSERT_TRUE(port.ReadMapBlocks({512})); // the image holds the ECU's block
    port.SetOffChipMemBlock(1, 512);
    ASSERT_FALSE(port.ReadError);
    ASSERT_EQ(sim.CountRequests(22), 1);
    EXPECT_TRUE(port.BlockWriteReadBack(false, 512));
    EXPECT_FALSE(port.BlockWriteReadBack(false, 768));
}

// A drop of a map change reads the maps' blocks back. Block 0 asked every way while
// the ECU was silent (a block read, then a word and a byte at its first address): the
// first read once the ECU is back has no way left and no answer since, and gives up on
// it; the other blocks read show the ECU answers, and block 0 is read again, waiting for
// a way to come free. (Before, the read failed: the map change stayed on the screen
// though the ECU answered.)
TEST_F(ReplyHorizon, MapBlocksReadAgainTheBlockTheEcuWasSilentForOnceItAnswers)
{
    SetReplyHorizon(1500);
    SetReceiveTimeout(1);
    Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(port.ReadMapBlocks({0})) << ask;
    sim.ClearFaults();
    SetReceiveTimeout(40);
    std::vector<uint8_t> now(256);
    for (size_t i = 0; i < now.size(); ++i) now[i] = uint8_t(0xA0 ^ i);
    sim.WriteBytes(Space::OffChip, 0, now);
    sim.ClearLog();
    EXPECT_TRUE(port.ReadMapBlocks({0, 4096}));
    EXPECT_FALSE(port.ReadError);
    std::vector<uint8_t> area(port.MapImage.begin(), port.MapImage.begin() + 16384);
    TVykComPort::SwapOffChipArea1(area);
    EXPECT_TRUE(std::equal(now.begin(), now.end(), area.begin()));
}

} // namespace reply_horizon
