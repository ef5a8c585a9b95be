// An acknowledgement counts only for the request it answers. A small fault layer
// wraps the simulator's own handlers: it loses a request before the ECU sees it,
// sends a stale copy of an earlier reply or a forged datagram from the ECU's address
// in its place. Every case ends with the ECU (the simulator's memory) holding what
// the link sent, or with the failure reported; never success with the ECU different.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "EcuImagesFixture.h"
#include "UdpEndpoint.h"
#include "platform/ByteCodec.h"

using namespace quillon::ecusim;

namespace acknowledgement {

const QString OFF16 = QStringLiteral("OFF16");

// What the layer does with one request: pass it on, or lose it; and what it sends
// from the ECU's address first (a stale copy, junk, a forgery).
struct Verdict
{
    bool lose = false;
    std::vector<QByteArray> before;
};
using Layer = std::function<Verdict(const Request &)>;

class Acknowledgement : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ExpectEcuDiffers("raw protocol: the test sends the transfer buffer and values of its own, not the images, and changes the ECU behind the link");
        // Every wait short: the simulator serves what it holds before a receive gives
        // up, so only an unanswered request waits out these time-outs.
        quillon::LinkConfig c = quillon::LinkConfig().Scaled(100);
        c.ReceiveTimeoutMs = 5;
        SetTimings(c);
    }

    // Puts the layer in front of the simulator's handler of each command. The layer
    // runs on the simulator's thread.
    void Wrap(std::initializer_list<uint8_t> commands, Layer layer)
    {
        for (uint8_t command : commands) {
            EcuSim::Handler inner = sim.HandlerOf(command);
            ASSERT_TRUE(inner);
            sim.SetHandler(command, [inner, layer](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
                const Verdict v = layer(r);
                for (const QByteArray &d : v.before) s.SendDatagram(d, r.Sender, r.SenderPort);
                if (v.lose) return std::nullopt;
                return inner(s, r);
            });
        }
    }

    // Sends datagrams from the ECU's address to the link's command socket now.
    void FromEcu(const QByteArray &d, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(sim.SendDatagram(d, QHostAddress(QStringLiteral("127.0.0.1")), port.ApdComPort()->LocalPort()));
    }

    static QByteArray Packet(uint8_t command, uint32_t address, uint32_t value)
    {
        QByteArray out(9, '\0');
        quillon::Bytes b(reinterpret_cast<uint8_t *>(out.data()), 9);
        b[0] = command;
        quillon::SetU32BE(b, 1, address);
        quillon::SetU32BE(b, 5, value);
        return out;
    }
    // The simulator's acknowledgement of an off-chip block write.
    static QByteArray BlockAck(uint32_t address)
    {
        QByteArray out(263, '\0');
        quillon::Bytes b(reinterpret_cast<uint8_t *>(out.data()), 263);
        b[0] = 22;
        quillon::SetU32BE(b, 1, address);
        quillon::SetU16BE(b, 5, 256);
        return out;
    }

    int RequestsFor(uint8_t command, uint32_t address) const
    {
        int n = 0;
        for (const auto &e : sim.RequestLog()) n += e.Req.Command == command && e.Req.Address == address;
        return n;
    }
    // Block reads (command 19 or 21) whose block covers Address: a read asked again
    // starts elsewhere, since the reply to its first request may still come.
    static bool Covers(const Request &r, uint32_t address)
    {
        return r.Address <= address && address - r.Address < (r.Command == 19 ? 64u : 256u);
    }
    int ReadsCovering(uint8_t command, uint32_t address) const
    {
        int n = 0;
        for (const auto &e : sim.RequestLog()) n += e.Req.Command == command && Covers(e.Req, address);
        return n;
    }

    // Area 4 of the map image, and the ECU's copy of it.
    std::vector<uint8_t> Area4Image() const { return {port.MapImage.begin() + 0xC400, port.MapImage.begin() + 0xFA00}; }
    std::vector<uint8_t> Area4Ecu() const { return sim.ReadBytes(Space::OffChip, 0xC400, 0xFA00 - 0xC400); }

    // The first place where an image differs from the ECU's copy; empty when none.
    static std::string Difference(const std::string &name, const std::vector<uint8_t> &image,
                                  const std::vector<uint8_t> &ecu)
    {
        for (size_t i = 0; i < image.size(); ++i) {
            if (image[i] != ecu[i]) return name + " byte " + std::to_string(i);
        }
        return {};
    }
    // The same over every image a whole write sends.
    std::string FirstDifference()
    {
        const ImageSet now = Images(), ecu = EcuImagesPC();
        std::string d = Difference("parameter", now.param, ecu.param);
        if (d.empty()) d = Difference("block 2", now.b2, ecu.b2);
        if (d.empty()) d = Difference("block 3", now.b3, ecu.b3);
        if (d.empty()) d = Difference("maps", now.map, ecu.map);
        if (d.empty()) d = Difference("translations", now.trans, ecu.trans);
        return d;
    }
    // Images that differ from the ECU everywhere a whole write sends.
    void FillImagesForAWrite(uint32_t seed)
    {
        std::mt19937 rng(seed);
        auto fill = [&](std::span<uint8_t> b) {
            for (auto &x : b) x = uint8_t(rng());
        };
        fill(port.ParameterImage);
        fill(port.OnChipBlock2Image);
        fill(port.OnChipBlock3Image);
        fill(port.MapImage);
        fill(port.TranslationData);
    }
};

// ---------------------------------------------------------------- block writes

// The request for one block of area 4 is lost, and what arrives instead is an
// acknowledgement of another block (a late copy of the previous block's, or one
// naming no block of ours) or junk. Lost once, the block is sent again and lands;
// lost every time, the area stops there and says so.
TEST_F(Acknowledgement, BlockWriteTakesOnlyItsOwnAcknowledgement)
{
    constexpr uint32_t kLost = 0xC700, kPrevious = 0xC600;
    struct Case
    {
        const char *name;
        QByteArray instead;
        bool always;
    };
    QByteArray wrongAddress = BlockAck(0xDEADBEEF), shortJunk = Packet(22, kLost, 0);
    shortJunk[0] = char(0x55);
    const Case cases[] = {
        {"lost once, the previous block's reply again", BlockAck(kPrevious), false},
        {"lost every time, the previous block's reply again", BlockAck(kPrevious), true},
        {"lost every time, a reply naming another address", wrongAddress, true},
        {"lost every time, 9 bytes of junk", shortJunk, true},
    };
    uint32_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FillImagesForAWrite(++seed);
        auto losses = std::make_shared<std::atomic<int>>(0);
        Wrap({22}, [c, losses](const Request &r) {
            Verdict v;
            if (r.Address == kLost && (c.always || *losses == 0)) {
                ++*losses;
                v.lose = true;
                v.before = {c.instead};
            }
            return v;
        });
        sim.ClearLog();
        const bool ok = port.SetOffMemBlk4();
        EXPECT_EQ(port.ReadError, !ok);
        const auto image = Area4Image(), ecu = Area4Ecu();
        const size_t lost = kLost - 0xC400;
        if (!c.always) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(ecu, image);
            EXPECT_EQ(RequestsFor(22, kLost), 2);
        } else {
            EXPECT_FALSE(ok);
            // Every block before the lost one landed; the lost one and those after it
            // (the area stops at a block that fails) were never written.
            EXPECT_TRUE(std::equal(image.begin(), image.begin() + lost, ecu.begin()));
            EXPECT_FALSE(std::equal(image.begin() + lost, image.begin() + lost + 256, ecu.begin() + lost));
            EXPECT_EQ(RequestsFor(22, kLost), 5);
            EXPECT_EQ(RequestsFor(22, kLost + 256), 0);
        }
        RegisterBlockCommands(sim);
    }
}

// Datagrams that queued on the idle command socket (a burst from the ECU's address)
// are all gone before the next request: none of them is taken for a reply, and none
// is left for a later exchange.
TEST_F(Acknowledgement, EverythingQueuedGoesBeforeTheNextRequest)
{
    FromEcu(Packet(0x55, 0xDEADBEEF, 0), 40);
    FromEcu(BlockAck(0xC400), 3); // acknowledgements of the very block about to be written
    port.TransferBuffer.fill(0x3C);
    sim.WriteBytes(Space::OffChip, 0xC400, std::vector<uint8_t>(256, 0));
    auto lost = std::make_shared<std::atomic<bool>>(false);
    Wrap({22}, [lost](const Request &) {
        Verdict v;
        v.lose = !lost->exchange(true); // the first request never reaches the ECU
        return v;
    });
    EXPECT_FALSE(port.WriteOffBlock(0xC400, 1, QStringLiteral("OFF")));
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0xC400, 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(port.ApdComPort()->Drain(), 0);

    // Junk queued again: the next two single writes are applied and reported so.
    FromEcu(Packet(0x55, 0xDEADBEEF, 0x2222), 40);
    for (uint32_t loc : {700u, 702u}) {
        uint32_t v = 0x2222;
        EXPECT_TRUE(port.WriteMem(loc, 1, OFF16, v)) << loc;
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, loc), 0x2222) << loc;
    }
    EXPECT_EQ(port.ApdComPort()->Drain(), 0);
}

// ---------------------------------------------------------------- single values

// One write's reply comes again during the next write, whose request is lost:
// the same value to the next address must not read as its acknowledgement.
TEST_F(Acknowledgement, ALateCopyDoesNotAcknowledgeTheNextWrite)
{
    sim.WriteWordBE(Space::OffChip, 700, 0x1111);
    sim.WriteWordBE(Space::OffChip, 702, 0x1111);
    auto held = std::make_shared<QByteArray>();
    Wrap({8}, [held](const Request &r) {
        Verdict v;
        if (r.Address == 700) {
            *held = r.Raw.left(9); // the simulator's reply repeats the request
        } else if (!held->isEmpty()) {
            v.before = {*held};
            v.lose = true;
        }
        return v;
    });
    port.WriteError = false;
    uint32_t v = 0x2222;
    EXPECT_TRUE(port.WriteMem(700, 1, OFF16, v));
    v = 0x2222;
    port.SetECUUpdated(false);
    EXPECT_FALSE(port.WriteMem(702, 1, OFF16, v));
    EXPECT_FALSE(port.ECUUpdated());
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 700), 0x2222);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 702), 0x1111);
}

// A request is lost and forged datagrams come from the ECU's address, each right in
// all but one field: none of them completes a write or a read, and nothing of them
// reaches the caller's value.
TEST_F(Acknowledgement, ForgedRepliesCompleteNothing)
{
    constexpr uint32_t kAddress = 702;
    struct Case
    {
        const char *name;
        bool command, address, value; // which fields the forgery gets right
    };
    const Case cases[] = {
        {"another command", false, true, true},
        {"another address", true, false, true},
        {"another value", true, true, false},
        {"only the value right", false, false, true},
    };
    // Each case at a place of its own: a read of a value asked moments before goes by
    // other requests.
    uint32_t at = kAddress;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        at += 4;
        sim.WriteWordBE(Space::OffChip, at, 0x1111);
        Wrap({4, 8}, [c](const Request &r) {
            Verdict v;
            v.lose = true;
            const uint32_t value = r.Command == 8 ? r.Value : 0x1111; // a read's answer: the ECU's value
            const QByteArray forged = Packet(c.command ? r.Command : 0x55, c.address ? r.Address : 0xDEADBEEF,
                                             c.value ? value : value ^ 0x0F0F);
            v.before = {forged, forged, forged};
            return v;
        });
        sim.ClearLog();
        uint32_t v = 0x2222;
        EXPECT_FALSE(port.WriteMem(at, 1, OFF16, v));
        EXPECT_EQ(v, 0x2222u);
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, at), 0x1111);
        EXPECT_EQ(RequestsFor(8, at), 1); // a single write is sent once

        // A read's answer is named by its command and address alone (the value is
        // what it asked for): a forgery wrong in one of those is no answer.
        if (!c.command || !c.address) {
            v = 0x7777;
            EXPECT_FALSE(port.ReadMem(at, 1, OFF16, v));
            EXPECT_EQ(v, 0x7777u);
            // Asked again until the exchange gives up: up to ten sends, fewer where the
            // ECU's measured pace stretches each attempt's wait.
            EXPECT_GE(RequestsFor(4, at), 2);
            EXPECT_LE(RequestsFor(4, at), 10);
        }
        RegisterSingleValueCommands(sim);
    }
    // The ECU's own replies are taken again.
    uint32_t v = 0x2222;
    EXPECT_TRUE(port.WriteMem(kAddress, 1, OFF16, v));
    v = 0;
    EXPECT_TRUE(port.ReadMem(kAddress, 1, OFF16, v));
    EXPECT_EQ(v, 0x2222u);
}

// ---------------------------------------------------------------- on-chip blocks

// An on-chip block that fails is asked again as an off-chip one is: a write five
// times, a read until the area has seen as many failures as it has blocks (each time
// with a request that covers the block and was never sent before).
TEST_F(Acknowledgement, OnChipBlocksAreAskedAgain)
{
    struct Case
    {
        const char *name;
        uint8_t command;      // 19 read, 20 write
        uint32_t block;       // address of the block the layer hits
        int losses;           // requests of that block lost (-1: all)
        bool ok;
        int requests;         // requests of that block in all
    };
    const Case cases[] = {
        {"a parameter-block write lost once", 20, 0x13FC80, 1, true, 2},
        {"a block-2 write lost four times", 20, 0x13F800 + 0x40, 4, true, 5},
        {"a block-3 write lost every time", 20, 0x13F4C0, -1, false, 5},
        {"a parameter-block read lost once", 19, 0x13FC40, 1, true, 2},
        {"a block-2 read lost fifteen times", 19, 0x13F800, 15, true, 16},
        {"a block-3 read lost every time", 19, 0x13F7C0, -1, false, 16},
    };
    uint32_t seed = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageSet before = c.command == 19 ? FillImagesWithStrangers() : ImageSet{};
        if (c.command == 20) FillImagesForAWrite(++seed);
        auto lost = std::make_shared<std::atomic<int>>(0);
        Wrap({c.command}, [c, lost](const Request &r) {
            Verdict v;
            const bool hit = c.command == 19 ? Covers(r, c.block) : r.Address == c.block;
            if (hit && (c.losses < 0 || *lost < c.losses)) {
                ++*lost;
                v.lose = true;
            }
            return v;
        });
        sim.ClearLog();
        const bool block2 = c.block >= 0x13F800 && c.block < 0x13FC00, param = c.block >= 0x13FC00;
        const bool ok = c.command == 20 ? (param ? port.SetOnChipMem() : block2 ? port.SetOnChipBlk2() : port.SetOnChipBlk3())
                                        : (param ? port.GetOnChipMem() : block2 ? port.GetOnChipBlk2() : port.GetOnChipBlk3());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(port.ReadError, !ok);
        EXPECT_EQ(c.command == 19 ? ReadsCovering(19, c.block) : RequestsFor(c.command, c.block), c.requests);
        const ImageSet now = Images(), ecu = EcuImagesPC();
        const std::vector<uint8_t> &img = param ? now.param : block2 ? now.b2 : now.b3;
        const std::vector<uint8_t> &mem = param ? ecu.param : block2 ? ecu.b2 : ecu.b3;
        const size_t at = c.block - (param ? 0x13FC00 : block2 ? 0x13F800 : 0x13F400);
        const bool blockSame = std::equal(img.begin() + at, img.begin() + at + 64, mem.begin() + at);
        EXPECT_EQ(blockSame, c.ok);
        if (c.ok) {
            EXPECT_EQ(Difference(param ? "parameter" : "block", img, mem), "");
        } else if (c.command == 20) {
            EXPECT_EQ(RequestsFor(20, c.block + 64), 0); // the area stops at the block that failed
        } else {
            const std::vector<uint8_t> &old = param ? before.param : block2 ? before.b2 : before.b3;
            EXPECT_TRUE(std::equal(img.begin() + at, img.begin() + at + 64, old.begin() + at)); // kept its bytes
        }
        RegisterBlockCommands(sim);
    }
}

// ---------------------------------------------------------------- the whole write

// A whole write while requests are lost, replies are lost, and copies of replies
// arrive during later exchanges, with several seeds: it succeeds with the ECU holding
// every image, or reports its failure. At this loss every block gets through within
// its tries.
class WholeWriteUnderLoss : public Acknowledgement, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(WholeWriteUnderLoss, SucceedsWithTheEcuEqualToTheImagesOrSaysItFailed)
{
    const uint32_t seed = GetParam();
    FillImagesForAWrite(seed);
    auto rng = std::make_shared<std::mt19937>(seed * 7919u);
    auto lost = std::make_shared<std::atomic<int>>(0);
    Wrap({20, 22}, [rng, lost](const Request &) {
        Verdict v;
        v.lose = std::uniform_real_distribution<double>(0.0, 1.0)(*rng) < 0.05;
        if (v.lose) ++*lost;
        return v;
    });
    Faults f;
    f.Seed = seed;
    f.DropFraction = 0.05;
    f.DuplicateFraction = 0.1;
    f.DuplicateGapMs = kUntilNextReply; // the copy meets the next exchange
    f.LateFraction = 0.02;
    f.LateMs = kUntilNextReply;         // the reply itself comes only with the next one
    sim.SetFaults(f);
    const bool ok = port.SetECUMem(false);
    const FaultTally tally = sim.Tally();
    sim.ClearFaults();
    EXPECT_EQ(port.ReadError, !ok);
    const std::string diff = FirstDifference();
    if (ok) {
        EXPECT_EQ(diff, "") << "reported success with the ECU different";
    }
    EXPECT_TRUE(ok) << "first difference: " << diff;
    EXPECT_GT(*lost, 0);
    EXPECT_GT(tally.Dropped, 0);
    EXPECT_GT(tally.Duplicated, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeWriteUnderLoss, ::testing::Values(3u, 17u, 29u, 101u));

// A whole read under the same loss: every block, on-chip or off-chip, is asked
// again until it comes, and the outcome says whether everything came (the version
// block, which the probe asks for once, may be what is missing).
class WholeReadUnderLoss : public Acknowledgement, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(WholeReadUnderLoss, EveryBlockArrivesAndTheOutcomeSaysSo)
{
    const ImageSet before = FillImagesWithStrangers();
    Faults f;
    f.Seed = GetParam();
    f.DropFraction = 0.05;
    f.DuplicateFraction = 0.1;
    f.DuplicateGapMs = kUntilNextReply;
    sim.SetFaults(f);
    const bool ok = port.GetECUMem(false);
    const FaultTally tally = sim.Tally();
    sim.ClearFaults();
    EXPECT_EQ(port.ReadError, !ok);
    const BlockCount c = CompareWholeRead(before);
    EXPECT_TRUE(c.wrong.empty()) << c.wrong.size() << " blocks hold other bytes, first " << c.wrong.front();
    EXPECT_EQ(c.unchanged, 0) << c.pattern;
    EXPECT_GT(tally.Dropped, 0);
    EXPECT_GT(tally.Duplicated, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeReadUnderLoss, ::testing::Values(5u, 23u, 77u));

} // namespace acknowledgement
