// The logger link against the logger simulator on loopback: single values,
// blocks, the settings block, faults, the live stream, loss and re-addressing.

#include "LoggerLinkFixture.h"

#include "ByteCodec.h"
#include "LoggerDataModule.h"
#include "QLGSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <random>

using namespace loggertest;
using quillon::ecusim::Faults;
using quillon::ecusim::RogueMode;
using quillon::ecusim::Space;
namespace ls = quillon::loggersim;

namespace {

class QLGLink : public LoggerLinkFixture
{
};

struct WriteCase
{
    const char *kind;
    uint32_t location;
    uint8_t command;
    uint32_t sentAddress;
    uint32_t value;
};

} // namespace

// Writes map the parameter-block and RAM locations of the on-chip kinds; reads send
// every location as it is. What was written reads back through the simulator.
TEST_F(QLGLink, SingleValuesGoToTheirAddresses)
{
    Open(QStringLiteral("127.25.1.2"));
    ExpectLoggerDiffers("raw protocol: values of the test's own go to the logger, not from the images");
    const WriteCase cases[] = {
        {"ON16", 3100, 7, 1309724, 0xBEEF},
        {"OFF16", 3100, 8, 3100, 0x1234},
        {"ON8", 8192, 5, 1040384, 0x5A},
        {"ON8", 77, 5, 77, 0xA5},
        {"OFF8", 9000, 6, 9000, 0x42},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.location));
        sim->Sim().ClearLog();
        uint32_t v = c.value;
        ASSERT_TRUE(port.WriteMem(c.location, 2, QString::fromLatin1(c.kind), v));
        const auto writes = Requests(c.command);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].Address, c.sentAddress);
        EXPECT_EQ(writes[0].Value, c.value);
        EXPECT_TRUE(port.QLGUpdated());

        // Read the written address back (reads apply no offsets).
        const bool word = QString::fromLatin1(c.kind).endsWith(QLatin1String("16"));
        const bool on = QString::fromLatin1(c.kind).startsWith(QLatin1String("ON"));
        const QString readKind = QString::fromLatin1(on ? "ON" : "OFF") + (word ? "16" : "8");
        uint32_t back = 0;
        ASSERT_TRUE(port.ReadMem(c.sentAddress, 2, readKind, back));
        EXPECT_EQ(back, c.value);
        for (const auto &r : Requests(uint8_t(on ? (word ? 3 : 1) : (word ? 4 : 2))))
            EXPECT_EQ(r.Address, c.sentAddress);
    }
    // A read of 3100 with "ON16" sends 3100 itself.
    sim->Sim().ClearLog();
    uint32_t v = 0;
    port.ReadMem(3100, 2, QStringLiteral("ON16"), v);
    ASSERT_GE(Requests(3).size(), 1u);
    EXPECT_EQ(Requests(3)[0].Address, 3100u);
}

TEST_F(QLGLink, KindsAndAttachmentGuardTheTransactions)
{
    Open(QStringLiteral("127.25.1.3"));
    uint32_t v = 1;
    EXPECT_THROW(
        {
            try {
                port.ReadMem(1, 2, QStringLiteral("BOOT"), v);
            } catch (const ELinkError &e) {
                EXPECT_STREQ(e.what(), "Invalid Command issued to QLG");
                throw;
            }
        },
        ELinkError);
    EXPECT_THROW(port.WriteMem(1, 2, QStringLiteral("ON32"), v), ELinkError);
    EXPECT_THROW(
        {
            try {
                port.WriteQLGAddress(TQLGComPort::AddressLoc, 2, QStringLiteral("ON8"), QString());
            } catch (const ELinkError &e) {
                EXPECT_STREQ(e.what(), "Invalid Command issued to ECU");
                throw;
            }
        },
        ELinkError);
    EXPECT_FALSE(port.Bussy());

    // Without an attached logger a write sends nothing; a read still goes out.
    port.ResetConnection();
    port.ReconnectTimer()->stop();
    EXPECT_FALSE(port.WriteMem(40, 2, QStringLiteral("ON8"), v));
    EXPECT_EQ(sim->Sim().CountRequests(5), 0);
    uint32_t type = 0;
    EXPECT_TRUE(port.ReadMem(TQLGComPort::DeviceTypeLoc, 2, QStringLiteral("ON8"), type));
    EXPECT_EQ(type, 200u);
}

TEST_F(QLGLink, BlocksRoundTripSixtyFourBytes)
{
    Open(QStringLiteral("127.25.1.4"));
    for (int i = 0; i < 64; ++i) port.QLGTransferBuffer[size_t(i)] = uint8_t(i * 3 + 1);
    ASSERT_TRUE(port.WriteOnBlock(2048, 2, QStringLiteral("LOCAL")));
    const auto stored = sim->Sim().ReadBytes(Space::OnChip, 2048, 64);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), port.QLGTransferBuffer.begin()));
    const auto writes = Requests(20);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Raw.size(), 71);
    EXPECT_EQ(writes[0].Length, 64);

    port.QLGTransferBuffer.fill(0);
    sim->Sim().WriteByte(Space::OnChip, 2048 + 63, 0xEE);
    ASSERT_TRUE(port.ReadOnBlock(2048, 2, QStringLiteral("LOCAL")));
    EXPECT_EQ(port.QLGTransferBuffer[0], 1);
    EXPECT_EQ(port.QLGTransferBuffer[62], uint8_t(62 * 3 + 1));
    EXPECT_EQ(port.QLGTransferBuffer[63], 0xEE);
    const auto reads = Requests(19);
    ASSERT_GE(reads.size(), 1u);
    EXPECT_EQ(reads[0].Raw.size(), 9);
    EXPECT_EQ(reads[0].Length, 64);
}

// The settings block moves to the logger and back as 16 blocks, byte for byte.
TEST_F(QLGLink, SettingsBlockThroughTheLogger)
{
    Open(QStringLiteral("127.25.1.5"));
    TQLGSettings out;
    out.SetPort(&port);
    out.SetBaseAddress(4096);
    out.CreateSettingsTable(JOT160, Tessera);
    out.QLGMemBlock1.Settings.StartValue = 0x1234;
    out.QLGMemBlock1.PWMFunctions[2].Table2[10] = -7;
    out.Sector2Tail = 0x99;
    out.SetOnChipMem();
    ASSERT_FALSE(out.ReadError);
    EXPECT_EQ(Requests(20).size(), 16u);
    // The logger's memory holds the block as the PC does (no byte-order change).
    EXPECT_EQ(sim->Sim().ReadBytes(Space::OnChip, 4096 + 16, 2), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(sim->Sim().ReadByte(Space::OnChip, 4096 + 1023), 0x99);

    TQLGSettings in;
    in.SetPort(&port);
    in.SetBaseAddress(4096);
    int loads = 0;
    in.OnloadTable = [&] { ++loads; };
    in.GetOnChipMem();
    EXPECT_FALSE(in.ReadError);
    EXPECT_TRUE(in.AlreadyReadBlock1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(in.MemoryImage(), out.MemoryImage());

    // A sent accessor writes its location; reading it back comes from the block now.
    uint32_t written = 0;
    in.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool ok) {
        written = loc;
        EXPECT_TRUE(ok);
    };
    in.SetLogHertz(50);
    EXPECT_EQ(written, 4096u + 32);
    EXPECT_EQ(sim->Sim().ReadByte(Space::OnChip, 4096 + 32), 50);
}

// A block the logger never answers leaves its part of the block as it was, and the
// getters keep asking the logger: the block does not count as read.
TEST_F(QLGLink, AFailedBlockReadLeavesTheBlockUnread)
{
    Open(QStringLiteral("127.25.1.6"));
    std::vector<uint8_t> pattern(1024);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7);
    sim->Sim().WriteBytes(Space::OnChip, 0, pattern);
    Faults f;
    f.OnlyCommand = 19;
    f.DropFirst = 1; // a block read asks once: the first block gets no answer
    f.ApplyToNext = 1;
    sim->Sim().SetFaults(f);
    TQLGSettings s;
    s.SetPort(&port);
    s.QLGMemBlock1.Settings.LogHertz = 0x77;
    s.GetOnChipMem();
    EXPECT_TRUE(s.ReadError);
    EXPECT_FALSE(s.AlreadyReadBlock1);
    EXPECT_EQ(s.QLGMemBlock1.Settings.LogHertz, 0x77); // block 0 was never delivered
    const auto image = s.MemoryImage();
    EXPECT_TRUE(std::equal(image.begin() + 64, image.end(), pattern.begin() + 64));
}

TEST_F(QLGLink, RepliesCountOnlyFromTheLoggerAndWhole)
{
    RogueAddress = QHostAddress(QStringLiteral("127.25.1.99"));
    Open(QStringLiteral("127.25.1.7"));
    sim->Sim().WriteWordBE(Space::OnChip, 500, 0x0102);

    // Only the rogue answers: nothing counts.
    Faults rogue;
    rogue.Rogue = RogueMode::Instead;
    sim->Sim().SetFaults(rogue);
    uint32_t v = 0;
    EXPECT_FALSE(port.ReadMem(500, 2, QStringLiteral("ON16"), v));
    EXPECT_EQ(v, 0u);
    uint32_t w = 9;
    EXPECT_FALSE(port.WriteMem(600, 2, QStringLiteral("ON16"), w));

    // The rogue's corrupted copy comes first: the logger's own reply is the one taken.
    rogue.Rogue = RogueMode::Before;
    sim->Sim().SetFaults(rogue);
    v = 0;
    EXPECT_TRUE(port.ReadMem(500, 2, QStringLiteral("ON16"), v));
    EXPECT_EQ(v, 0x0102u);

    // Replies cut short are no replies: the value field and the block must be whole.
    Faults shortReply;
    shortReply.ShortReply = 6;
    sim->Sim().SetFaults(shortReply);
    v = 0;
    EXPECT_FALSE(port.ReadMem(500, 2, QStringLiteral("ON16"), v));
    EXPECT_EQ(v, 0u);
    shortReply.ShortReply = 40;
    sim->Sim().SetFaults(shortReply);
    port.QLGTransferBuffer.fill(0xCC);
    EXPECT_FALSE(port.ReadOnBlock(0, 2, QStringLiteral("LOCAL")));
    EXPECT_EQ(port.QLGTransferBuffer[0], 0xCC);

    // A wrong echo of the address fails the read.
    Faults wrong;
    wrong.WrongEcho = true;
    sim->Sim().SetFaults(wrong);
    EXPECT_FALSE(port.ReadMem(500, 2, QStringLiteral("ON16"), v));
    sim->Sim().ClearFaults();
    EXPECT_TRUE(port.ReadMem(500, 2, QStringLiteral("ON16"), v));
}

// ---------------------------------------------------------------- the live stream

TEST_F(QLGLink, StreamDecodesIntoTheChannels)
{
    Open(QStringLiteral("127.25.2.2"));
    ls::StreamValues v;
    v.Channel[0] = 13.8;
    v.Channel[38] = 6543;
    v.Channel[40] = 47.5;
    v.Channel[42] = 3.5;
    v.Channel[56] = -120;
    v.Channel[66] = 1;
    v.Channel[80] = 999;
    v.Channel[90] = 17;
    v.RawAD = {100, 200, 300, 400, 500};
    v.IntLoad = 321;
    sim->SetStreamValues(v);
    int events = 0;
    port.OnReadStream = [&](const TIdBytes &d) {
        ++events;
        EXPECT_EQ(d.size(), ls::kStreamLength);
    };
    sim->StartStream(10);
    ASSERT_TRUE(WaitFor([&] { return events >= 3; }));
    sim->StopStream();
    EXPECT_DOUBLE_EQ(port.ReadGaugeData(0), 13.8);
    EXPECT_EQ(port.ReadGaugeData(38), 6543);
    EXPECT_EQ(port.RawRPMValue, 6543);
    EXPECT_DOUBLE_EQ(port.ReadGaugeData(40), 47.5);
    EXPECT_NEAR(port.ReadGaugeData(42), 3.5, 0.002);
    EXPECT_EQ(port.ReadGaugeData(56), -120);
    EXPECT_EQ(port.ReadGaugeData(65), 0);
    EXPECT_EQ(port.ReadGaugeData(66), 1);
    EXPECT_EQ(port.ReadGaugeData(80), 999);
    EXPECT_EQ(port.ReadGaugeData(90), 17);
    EXPECT_EQ(port.IntLoad, 321);
    EXPECT_EQ(port.RawAD3, 300);
    EXPECT_EQ(port.ExtLoad, 500);
    EXPECT_EQ(port.ReadGaugeData(100), 0.0);
}

// A datagram counts only when its UDP source is the address it carries; too short a
// datagram is not live data.
TEST_F(QLGLink, StreamFromAnyoneElseIsIgnored)
{
    Open(QStringLiteral("127.25.2.3"));
    quillon::UdpEndpoint rogue;
    ASSERT_TRUE(rogue.Bind(QHostAddress(QStringLiteral("127.25.2.66")), 0));
    int events = 0;
    port.OnReadStream = [&](const TIdBytes &) { ++events; };
    ls::StreamValues v;
    v.Channel[38] = 1000;
    const QHostAddress to(QStringLiteral("127.25.0.1"));
    // Claims the logger's address from elsewhere.
    ASSERT_TRUE(rogue.SendTo(LiveDatagram(QStringLiteral("127.25.2.3"), v), to, port.StreamLocalPort()));
    // Its own address, but shorter than live data.
    ASSERT_TRUE(rogue.SendTo(LiveDatagram(QStringLiteral("127.25.2.66"), v, 93), to, port.StreamLocalPort()));
    // The logger itself, short: ignored too; then a whole one, which counts.
    ASSERT_TRUE(sim->Sim().SendDatagram(LiveDatagram(QStringLiteral("127.25.2.3"), v, 93), to, port.StreamLocalPort()));
    ASSERT_TRUE(sim->Sim().SendDatagram(LiveDatagram(QStringLiteral("127.25.2.3"), v), to, port.StreamLocalPort()));
    ASSERT_TRUE(WaitFor([&] { return events == 1; }));
    quillon::UdpEndpoint::WaitMs(50);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(port.ReadGaugeData(38), 1000);
    EXPECT_EQ(sim->Sim().CountRequests(20), 0); // nobody is re-addressed
}

// Attach through the reconnect timer, lose the logger, find it again.
TEST_F(QLGLink, AttachesLosesAndReattaches)
{
    Open(QStringLiteral("127.25.3.2"), QStringLiteral("127.25.3.1"), false);
    port.SetAdapterProvider(std::make_shared<quillon::FakeAdapterProvider>(
        std::vector<quillon::AdapterInfo>{{quillon::AdapterEthernet, "127.25.3.1", "255.255.255.0", "eth-fake"}}));
    port.ReconnectTimer()->setInterval(40);
    port.WatchDogTimer()->setInterval(30);
    int got = 0, lost = 0;
    port.OnGotConnection = [&] { ++got; };
    port.OnLostConnection = [&] { ++lost; };
    port.SetDestIPAddress(QString());
    port.SetAutoConnect(true);
    port.ReconnectTimer()->start();
    sim->StartStream(10);

    ASSERT_TRUE(WaitFor([&] { return got == 1; }));
    EXPECT_TRUE(port.UnitAttached());
    EXPECT_EQ(port.DestIPAddress(), "127.25.3.2");
    quillon::UdpEndpoint::WaitMs(300); // the stream keeps the watchdog fed
    EXPECT_EQ(lost, 0);

    sim->StopStream();
    Faults silent;
    silent.Silent = true;
    sim->Sim().SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return lost == 1; }));
    EXPECT_FALSE(port.UnitAttached());
    EXPECT_TRUE(port.AutoConnect());
    EXPECT_TRUE(port.ReconnectTimer()->isActive() || port.AlreadyHere);

    sim->Sim().ClearFaults();
    sim->StartStream(10);
    ASSERT_TRUE(WaitFor([&] { return got >= 2; }));
    EXPECT_TRUE(port.UnitAttached());
    EXPECT_EQ(lost, 1);
}

// A logger off the PC's subnet is given an address next to the PC's, takes it, and
// is found there.
TEST_F(QLGLink, LoggerOffTheSubnetIsReaddressedAndAttached)
{
    Open(QStringLiteral("127.25.4.5"), QStringLiteral("127.25.5.20"), false);
    port.SetAdapterProvider(std::make_shared<quillon::FakeAdapterProvider>(
        std::vector<quillon::AdapterInfo>{{quillon::AdapterEthernet, "127.25.5.20", "255.255.255.0", "eth-fake"}}));
    std::mt19937 rng(11);
    port.SetRandomGenerator([rng](uint32_t bound) mutable { return uint32_t(rng() % bound); });
    port.ReconnectTimer()->setInterval(40);
    port.WatchDogTimer()->setInterval(30);
    std::vector<bool> writes;
    port.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool ok) {
        EXPECT_EQ(loc, TQLGComPort::AddressLoc);
        writes.push_back(ok);
    };
    int got = 0;
    port.OnGotConnection = [&] { ++got; };
    port.SetDestIPAddress(QString());
    port.SetAutoConnect(true);
    port.ReconnectTimerTick(); // learns the PC's address from the adapter
    sim->StartStream(10);

    ASSERT_TRUE(WaitFor([&] { return got == 1; }, 8000));
    const QHostAddress moved = sim->Address();
    EXPECT_EQ(moved.toIPv4Address() & 0xFFFFFF00u, QHostAddress("127.25.5.0").toIPv4Address());
    EXPECT_NE(moved, QHostAddress("127.25.5.20"));
    EXPECT_EQ(port.DestIPAddress(), moved.toString());
    ASSERT_GE(writes.size(), 1u);
    EXPECT_TRUE(writes[0]);
    const auto written = sim->Sim().ReadBytes(Space::OnChip, TQLGComPort::AddressLoc, 8);
    EXPECT_EQ(QHostAddress(quillon::GetU32BE(written, 0)), moved);
    EXPECT_EQ((std::vector<uint8_t>(written.begin() + 4, written.end())), (std::vector<uint8_t>{255, 255, 255, 0}));
    const auto packets = Requests(20);
    ASSERT_GE(packets.size(), 1u);
    EXPECT_EQ(packets[0].Raw.size(), 71);
    EXPECT_EQ(packets[0].Address, TQLGComPort::AddressLoc);
    EXPECT_EQ(packets[0].Length, 8);
}

// Block 2 comes as 16 blocks with its words turned round; its update date is shown.
TEST_F(QLGLink, Block2AndItsUpdateDate)
{
    Open(QStringLiteral("127.25.1.8"));
    struct Label : TCaptionTarget
    {
        QString text;
        void SetCaption(const QString &t) override { text = t; }
        QString Caption() const override { return text; }
    } label;
    port.UpdateLable = &label;
    std::vector<uint8_t> block(1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i + 5);
    const uint8_t date[] = {0x07, 0xE8, 6, 15, 14, 30}; // 2024 as the logger keeps it, then 15/06 14:30
    std::copy(std::begin(date), std::end(date), block.begin() + 224);
    sim->Sim().WriteBytes(Space::OnChip, TQLGComPort::Block2Address, block);

    port.GetOnChipBlk2();
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(label.text, "15/06/2024  14:30");
    EXPECT_EQ(quillon::GetU16LE(port.QLGBlock2Image, 224), 2024);
    EXPECT_EQ(port.QLGBlock2Image[2], block[3]); // a listed word, turned round
    EXPECT_EQ(port.QLGBlock2Image[14], block[14]); // not listed

    // Written back, the logger's bytes are what they were.
    sim->Sim().WriteBytes(Space::OnChip, TQLGComPort::Block2Address, std::vector<uint8_t>(1024, 0));
    port.SetOnChipBlk2();
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(sim->Sim().ReadBytes(Space::OnChip, TQLGComPort::Block2Address, 1024), block);

    sim->Sim().WriteByte(Space::OnChip, TQLGComPort::Block2Address + 226, 13);
    port.GetOnChipBlk2();
    EXPECT_EQ(label.text, "Not Recorded");
}

namespace {

// Takes the keys posted to it, noting for each whether the operation it was posted
// during was still running when it came.
class TKeyWitness : public QObject
{
public:
    bool Running = false;
    bool PostedWhileRunning = false;
    std::vector<bool> RunningWhenTaken;
    // Posts a key at the first turn of whatever event loop runs next.
    void PostAtFirstTurn()
    {
        QTimer::singleShot(0, this, [this] {
            PostedWhileRunning = Running;
            QCoreApplication::postEvent(this, new QEvent(QEvent::KeyPress));
        });
    }

protected:
    bool event(QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress) return QObject::event(Event);
        RunningWhenTaken.push_back(Running);
        return true;
    }
};

} // namespace

// A key the tuner gives while the logger link waits (for a reply, in a pause between
// request and reply, in the pauses of a card backup's removal) acts after the wait, as
// every wait of the program holds it.
TEST_F(QLGLink, InputGivenDuringAWaitActsAfterIt)
{
    Open(QStringLiteral("127.25.1.9"));
    ExpectLoggerDiffers("raw protocol: reads only");
    const QLGLinkConfig fast = port.LinkConfig();
    QTemporaryDir backup;
    ASSERT_TRUE(backup.isValid());
    struct TCase
    {
        const char *Name;
        int ReplyDelayMs; // the link's pause before its receive
        int EcuDelayMs;   // the logger's answer comes this much later
        std::function<void()> Run;
    };
    const auto readValue = [this] {
        uint32_t v = 0;
        EXPECT_TRUE(port.ReadMem(3100, 2, QStringLiteral("ON16"), v));
    };
    const TCase cases[] = {
        {"a receive", 0, 40, readValue},
        {"a pause before the receive", 60, 0, readValue},
        {"removing a card's backup", 0, 0,
         [&] {
             TQLG_Data data;
             data.QLGCardIDBackup = backup.path();
             data.RemoveBackup();
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QLGLinkConfig cfg = fast;
        cfg.ReplyDelayMs = c.ReplyDelayMs;
        port.SetLinkConfig(cfg);
        Faults f;
        f.DelayMs = c.EcuDelayMs;
        sim->Sim().SetFaults(f);
        TKeyWitness witness;
        witness.PostAtFirstTurn();
        witness.Running = true;
        c.Run();
        witness.Running = false;
        ASSERT_TRUE(witness.PostedWhileRunning) << "the operation did not wait";
        ASSERT_TRUE(WaitFor([&] { return !witness.RunningWhenTaken.empty(); }));
        EXPECT_EQ(witness.RunningWhenTaken, std::vector<bool>{false}) << "taken in the middle of the operation";
        sim->Sim().ClearFaults();
    }
    port.SetLinkConfig(fast);
}
