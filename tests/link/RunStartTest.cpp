// A program that starts takes no reply to a request it did not send in this run. The
// last run on the same command port read a value (200) a moment before it ended; the
// ECU then came to hold another (6); the new run's first read of it loses its request,
// and a copy of the last run's reply comes instead. The new run asks nothing the last
// one asked within the reply horizon (the requests are on file), so the copy answers
// nothing: the value read, and the held copy, are the ECU's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include "EcuImagesFixture.h"
#include "RequestRecord.h"
#include "UdpEndpoint.h"

namespace run_start_test {

using namespace quillon::ecusim;
using quillon::RequestRecord;

constexpr uint32_t kAt = 0xC705; // an off-chip byte inside the block at 0xC700
constexpr uint32_t kBlock = 0xC700;
constexpr uint8_t kLastRun = 200, kNow = 6;

quint16 FreePort()
{
    quillon::UdpEndpoint probe;
    if (!probe.Bind(QHostAddress(QHostAddress::LocalHost), 0)) return 0;
    const quint16 port = probe.LocalPort();
    probe.Close();
    return port;
}

// How a run reads the byte: a block read of its block, or the byte itself.
struct Way
{
    const char *Name;
    uint8_t Command; // what the run's own request is
    uint32_t Address;
    std::function<bool(TestLink &, uint8_t &)> Read;
};

std::vector<Way> Ways()
{
    return {
        {"block read", 21, kBlock,
         [](TestLink &L, uint8_t &V) {
             if (!L.ReadOffBlock(kBlock, 2, QStringLiteral("OFF"))) return false;
             V = L.TransferBuffer[kAt - kBlock];
             return true;
         }},
        {"single value", 2, kAt,
         [](TestLink &L, uint8_t &V) {
             uint32_t v = 0;
             if (!L.ReadMem(kAt, 2, QStringLiteral("OFF8"), v)) return false;
             V = uint8_t(v);
             return true;
         }},
    };
}

// The last run's reply to its request, and in the next run: a copy of it before the
// first answer to a request that covers the byte, the request identical to the last
// run's never reaching the ECU.
struct Copy
{
    std::mutex Lock;
    QByteArray Reply;
    bool NextRun = false, Sent = false;
};

class RunStart : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ExpectEcuDiffers("the runs read only; the fixture's own link reads nothing");
        ASSERT_TRUE(records.isValid());
        commandPort = FreePort();
        ASSERT_NE(commandPort, 0);
    }
    // A run of the program: a link on the command port the last run had.
    std::unique_ptr<TestLink> StartRun()
    {
        auto link = std::make_unique<TestLink>();
        quillon::LinkConfig c = FastConfig();
        c.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        c.LocalCommandPort = commandPort;
        c.EcuCommandPort = sim.CommandPort();
        c.BroadcastTarget = QHostAddress(QStringLiteral("127.255.255.255"));
        c.RequestRecordFolder = records.path();
        link->SetLinkConfig(c);
        link->SetDestIPAddress(sim.AddressText());
        link->SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
        link->SetComPortOpen(true);
        link->Attach(true);
        link->SetPeerSettle([this] { sim.Settle(); });
        link->ReconnectTimer()->stop();
        return link;
    }
    void ServeCopies(const Way &W, const std::shared_ptr<Copy> &C)
    {
        for (const uint8_t command : {uint8_t(2), uint8_t(21)}) {
            const EcuSim::Handler inner = sim.HandlerOf(command);
            sim.SetHandler(command, [=](EcuSim &S, const Request &R) -> std::optional<QByteArray> {
                std::optional<QByteArray> reply = inner(S, R);
                std::lock_guard<std::mutex> hold(C->Lock);
                const bool same = R.Command == W.Command && R.Address == W.Address;
                if (!C->NextRun) {
                    if (same && reply) C->Reply = *reply;
                    return reply;
                }
                const bool covers = R.Address <= kAt && kAt < R.Address + (command == 21 ? 256 : 1);
                if (covers && !C->Sent && !C->Reply.isEmpty()) {
                    C->Sent = true;
                    S.SendDatagram(C->Reply, R.Sender, R.SenderPort);
                    if (same) return std::nullopt; // lost on its way
                }
                return reply;
            });
        }
    }
    QTemporaryDir records;
    quint16 commandPort = 0;
};

TEST_F(RunStart, TheFirstReadsOfARunTakeNoCopyOfTheLastRunsReplies)
{
    for (const Way &w : Ways()) {
        SCOPED_TRACE(w.Name);
        RegisterSingleValueCommands(sim);
        RegisterBlockCommands(sim);
        auto copy = std::make_shared<Copy>();
        ServeCopies(w, copy);
        sim.WriteByte(Space::OffChip, kAt, kLastRun);
        {
            auto last = StartRun();
            uint8_t v = 0;
            ASSERT_TRUE(w.Read(*last, v));
            ASSERT_EQ(v, kLastRun);
        }
        // The ECU changes after the last run ended; the program is started again at once.
        sim.WriteByte(Space::OffChip, kAt, kNow);
        {
            std::lock_guard<std::mutex> hold(copy->Lock);
            ASSERT_FALSE(copy->Reply.isEmpty());
            copy->NextRun = true;
        }
        auto next = StartRun();
        uint8_t v = 0;
        ASSERT_TRUE(w.Read(*next, v));
        EXPECT_EQ(v, kNow) << "a copy of the last run's reply answered the new run";
        EXPECT_TRUE(copy->Sent);
        if (w.Command == 21) {
            // The block read fills the held copy: with what the ECU holds.
            EXPECT_TRUE(next->EcuKnownToHold(false, kAt, std::array<uint8_t, 1>{kNow}));
            EXPECT_FALSE(next->EcuKnownToHold(false, kAt, std::array<uint8_t, 1>{kLastRun}));
        }
    }
    RegisterSingleValueCommands(sim);
    RegisterBlockCommands(sim);
}

// The record itself: what one run notes, the next run on the port finds within the
// horizon; its own notes, older ones, another boot's and another port's it passes over.
TEST(RequestRecordFile, TheNextRunOnThePortFindsWhatTheLastOneAskedWithinTheHorizon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kHorizon = 15000;
    const std::array<uint8_t, 9> read{21, 0, 0, 0xC7, 0x00, 1, 0, 0, 0};
    const std::array<uint8_t, 5> older{19, 0, 0x0F, 0xE8, 0x02};
    {
        RequestRecord last(dir.path(), QStringLiteral("127.0.0.1"), 40001, 7);
        ASSERT_TRUE(last.Note(100000 - kHorizon - 1, older, kHorizon)); // one past the horizon
        ASSERT_TRUE(last.Note(100000 - kHorizon, older, kHorizon));     // at its edge
        ASSERT_TRUE(last.Note(99000, read, kHorizon));
        ASSERT_TRUE(last.Note(100001, read, kHorizon)); // ahead of the clock: another boot's
        RequestRecord otherPort(dir.path(), QStringLiteral("127.0.0.1"), 40002, 8);
        ASSERT_TRUE(otherPort.Note(99500, read, kHorizon));
        // The same port on another address (a wildcard bind hears its replies too).
        RequestRecord otherAddress(dir.path(), QStringLiteral("0.0.0.0"), 40001, 9);
        ASSERT_TRUE(otherAddress.Note(99700, older, kHorizon));
    }
    RequestRecord next(dir.path(), QStringLiteral("127.0.0.1"), 40001, 10);
    ASSERT_TRUE(next.Note(99800, read, kHorizon)); // its own
    const std::vector<RequestRecord::TEntry> found = next.Earlier(100000, kHorizon);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].SentMs, 100000 - kHorizon);
    EXPECT_EQ(found[0].Size, 5);
    EXPECT_TRUE(std::equal(older.begin(), older.end(), found[0].Head.begin()));
    EXPECT_EQ(found[1].SentMs, 99000);
    EXPECT_EQ(found[1].Size, 9);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), found[1].Head.begin()));
    EXPECT_EQ(found[2].SentMs, 99700);
}

// A long run's file is cut back to what lies within the horizon, and still tells the
// next run the last requests.
TEST(RequestRecordFile, ALongRunsFileKeepsWhatLiesWithinTheHorizon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kHorizon = 15000;
    std::array<uint8_t, 9> request{21, 0, 0, 0, 0, 1, 0, 0, 0};
    {
        RequestRecord run(dir.path(), QStringLiteral("127.0.0.1"), 40003, 1);
        // One request every 10 ms for four times the entries kept before a cut.
        for (int i = 0; i < 4 * RequestRecord::CompactAfter; ++i) {
            quillon::SetU32BE(request, 1, uint32_t(i));
            ASSERT_TRUE(run.Note(int64_t(i) * 10, request, kHorizon));
        }
        // Entries of 26 bytes: at most those of one horizon and of one cut's worth.
        EXPECT_LE(QFile(run.FileName()).size(), (kHorizon / 10 + RequestRecord::CompactAfter + 1) * 26);
    }
    const int64_t now = int64_t(4 * RequestRecord::CompactAfter - 1) * 10;
    const auto found = RequestRecord(dir.path(), QStringLiteral("127.0.0.1"), 40003, 2).Earlier(now, kHorizon);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().SentMs, now);
    EXPECT_EQ(found.front().SentMs, now - kHorizon);
    EXPECT_EQ(found.size(), size_t(kHorizon / 10 + 1));
}

// A command socket on a port the system picks keeps no record: that port was nobody's
// before this run.
TEST_F(RunStart, ALinkOnAPortTheSystemPicksKeepsNoRecord)
{
    quillon::LinkConfig c = port.LinkConfig();
    c.RequestRecordFolder = records.path();
    port.SetLinkConfig(c);
    port.CloseCommandPort();
    uint8_t v = 0;
    ASSERT_TRUE(Ways()[0].Read(port, v));
    EXPECT_TRUE(QDir(records.path()).entryList(QDir::Files).isEmpty());
    auto run = StartRun();
    ASSERT_TRUE(Ways()[0].Read(*run, v));
    EXPECT_EQ(QDir(records.path()).entryList(QDir::Files).size(), 1);
}

} // namespace run_start_test
