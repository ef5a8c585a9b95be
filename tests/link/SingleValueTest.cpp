// Single-value transactions against the simulator on loopback.
#include <gtest/gtest.h>

#include <QDate>
#include <QTimer>

#include "LinkFixture.h"
#include "ParamImage.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace single_value_test_cases {

using namespace quillon::ecusim;
using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;

namespace {
const QString ON8 = QStringLiteral("ON8"), ON16 = QStringLiteral("ON16");
const QString OFF8 = QStringLiteral("OFF8"), OFF16 = QStringLiteral("OFF16");

class CaptionSpy : public TCaptionTarget
{
public:
    void SetCaption(const QString &t) override { text = t; ++sets; }
    QString Caption() const override { return text; }
    QString text;
    int sets = 0;
};
} // namespace

class SingleValue : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ExpectEcuDiffers("raw protocol: the test sends the transfer buffer and values of its own, not the images, and changes the ECU behind the link");
    }
};

TEST_F(SingleValue, AddressOffsetsOnTheWire)
{
    struct Case { const char *kind; uint32_t loc; bool write; uint8_t cmd; uint32_t address; };
    const Case cases[] = {
        {"ON16", 3500, false, 3, 0x13FDAC},  // parameter block
        {"ON16", 9000, false, 3, 0xFE328},   // RAM
        {"OFF16", 9000, false, 4, 0x2328},   // off-chip: unchanged
        {"ON8", 100, false, 1, 100},         // other on-chip location: unchanged
        {"ON8", 0x13F805, false, 1, 0x13F805}, // already absolute (block 2)
        {"OFF8", 3500, false, 2, 3500},
        {"ON16", 4095, true, 7, 0x13FFFF},
        {"ON8", 8192, true, 5, 0xFE000},
        {"OFF16", 8192, true, 8, 8192},
        {"BOOT", 3500, true, 9, 3500},       // boot: location unchanged
    };
    for (const auto &c : cases) {
        sim.ClearLog();
        uint32_t v = 0x12;
        bool ok = c.write ? port.WriteMem(c.loc, 4, QString::fromLatin1(c.kind), v)
                          : port.ReadMem(c.loc, 4, QString::fromLatin1(c.kind), v);
        EXPECT_TRUE(ok) << c.kind << " " << c.loc;
        auto log = sim.RequestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].Req.Command, c.cmd) << c.kind << " " << c.loc;
        EXPECT_EQ(log[0].Req.Address, c.address) << c.kind << " " << c.loc;
        EXPECT_EQ(log[0].Req.Raw.size(), 9);
        if (c.write) {
            EXPECT_EQ(log[0].Req.Value, 0x12u);
        }
    }
}

TEST_F(SingleValue, ReadsValuesAndFiresTheEvent)
{
    sim.WriteWordBE(Space::OnChip, 0x13FDAC, 0xABCD);
    sim.WriteByte(Space::OffChip, 77, 0x5E);
    std::vector<std::pair<int32_t, bool>> events;
    port.OnAfterReadFromECU = [&](int32_t v, bool ok) { events.emplace_back(v, ok); };
    uint32_t v = 0;
    EXPECT_TRUE(port.ReadMem(3500, 2, ON16, v));
    EXPECT_EQ(v, 0xABCDu);
    EXPECT_TRUE(port.ReadMem(77, 2, OFF8, v));
    EXPECT_EQ(v, 0x5Eu);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(int32_t(0xABCD), true));
    EXPECT_FALSE(port.Bussy());
    EXPECT_TRUE(port.WatchDogTimer()->isActive()); // the hold restarts the watchdog
    EXPECT_EQ(port.WatchDogCount(), 0);
}

TEST_F(SingleValue, InvalidKindRaisesAndLeavesNothingBusy)
{
    uint32_t v = 0;
    struct Case { int op; const char *kind; };
    const Case cases[] = {{0, "BOOT"}, {0, "ON32"}, {1, "ON"}, {2, "BOOT"}, {2, "on8"}, {3, ""}};
    for (const auto &c : cases) {
        try {
            const QString k = QString::fromLatin1(c.kind);
            switch (c.op) {
            case 0: port.ReadMem(3500, 1, k, v); break;
            case 1: port.WriteMem(3500, 1, k, v); break;
            case 2: port.WriteMem_NoEndianSwap(3500, 1, k, v); break;
            default: port.ReadMem_A(3500, 1, k, v); break;
            }
            ADD_FAILURE() << "no exception for " << c.kind;
        } catch (const ELinkError &e) {
            EXPECT_STREQ(e.what(), "Invalid Command issued to ECU");
        }
        EXPECT_FALSE(port.Bussy());
    }
    EXPECT_TRUE(sim.RequestLog().empty());
}

TEST_F(SingleValue, WritesStoreEchoAndMarkTheEcuUpdated)
{
    std::vector<std::pair<int32_t, bool>> events;
    port.OnAfterWriteToECU = [&](int32_t v, bool ok) { events.emplace_back(v, ok); };
    uint32_t v = 0x1234;
    EXPECT_TRUE(port.WriteMem(3500, 4, ON16, v));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, 0x13FDAC), 0x1234);
    EXPECT_TRUE(port.ECUUpdated());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(int32_t(0x1234), true));

    // The translation-point write: the word travels low byte first.
    events.clear();
    v = 0x1234;
    EXPECT_TRUE(port.WriteMem_NoEndianSwap(71690, 4, OFF16, v));
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 71690), 0x34);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 71691), 0x12);
    auto req = Requests(8);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Raw.mid(5), QByteArray::fromHex("00003412"));
    EXPECT_EQ(v, 0x12340000u); // the echoed field read least significant byte first
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, int32_t(0x12340000));
    EXPECT_FALSE(port.Bussy());
}

// A reply with another command, address or value answers some other request: it is
// dropped, and nothing of it reaches the caller's value.
TEST_F(SingleValue, WrongEchoFailsAndLeavesTheValue)
{
    Faults f;
    f.WrongEcho = true;
    sim.SetFaults(f);
    bool fired = false;
    port.OnAfterWriteToECU = [&](int32_t, bool) { fired = true; };
    uint32_t v = 0x0100;
    EXPECT_FALSE(port.WriteMem(3500, 4, ON16, v));
    EXPECT_EQ(v, 0x0100u);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(port.ECUUpdated());
    EXPECT_EQ(sim.CountRequests(7), 1); // a write request is never repeated

    // A read whose echo carries another address fails after ten attempts.
    sim.WriteByte(Space::OffChip, 10, 7);
    sim.SetFaults(f);
    v = 0x33;
    EXPECT_FALSE(port.ReadMem(10, 4, OFF8, v));
    EXPECT_EQ(sim.CountRequests(2), 10);
    EXPECT_EQ(v, 0x33u);
}

// A silent ECU costs a read its ten attempts. (On a link that has measured no reply
// yet: one that has seen slow replies listens longer to each attempt and makes fewer.)
TEST_F(SingleValue, AReadOfASilentEcuFailsAfterTenAttempts)
{
    Faults f;
    f.Silent = true;
    sim.SetFaults(f);
    bool lastOk = true;
    port.OnAfterReadFromECU = [&](int32_t, bool ok) { lastOk = ok; };
    uint32_t v = 0;
    EXPECT_FALSE(port.ReadMem(3501, 1, ON8, v));
    EXPECT_FALSE(lastOk);
    EXPECT_EQ(sim.CountRequests(1), 10);
}

TEST_F(SingleValue, ReadsRetryUnderDroppedReplies)
{
    sim.WriteByte(Space::OnChip, 0x13FDAC, 9);
    Faults f;
    f.DropFirst = 3;
    sim.SetFaults(f);
    uint32_t v = 0;
    EXPECT_TRUE(port.ReadMem(3500, 1, ON8, v));
    EXPECT_EQ(v, 9u);
    // Three lost replies cost three attempts; a reply that is merely late may cost
    // more, and is taken by a later attempt (its echo matches).
    EXPECT_GE(sim.CountRequests(1), 4);
    EXPECT_LE(sim.CountRequests(1), 10);

    // A write gets one request; its lost reply means failure.
    sim.ClearLog();
    f = Faults{};
    f.DropFirst = 1;
    sim.SetFaults(f);
    v = 3;
    EXPECT_FALSE(port.WriteMem(3500, 1, ON8, v));
    EXPECT_EQ(sim.CountRequests(5), 1);
}

TEST_F(SingleValue, RepliesPastTheTimeOutAreNotTaken)
{
    Faults f;
    f.DelayMs = 2000;
    sim.SetFaults(f);
    uint32_t v = 0;
    EXPECT_FALSE(port.ReadMem(3500, 1, ON8, v));
    EXPECT_EQ(sim.CountRequests(1), 10);
}

class RogueSender : public LinkFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    static SimConfig Cfg(const char *rogue)
    {
        SimConfig c;
        c.RogueAddress = QHostAddress(QString::fromLatin1(rogue));
        return c;
    }
    RogueSender() : LinkFixture(Cfg(GetParam())) {}
};

TEST_P(RogueSender, RepliesFromAnyoneButTheEcuAreIgnored)
{
    ExpectEcuDiffers("raw protocol: values of the test's own go to the ECU, not from the images");
    sim.WriteWordBE(Space::OffChip, 500, 0x4242);
    Faults f;
    f.Rogue = RogueMode::Before; // a forged reply arrives first
    sim.SetFaults(f);
    uint32_t v = 0;
    // The forged copy echoes the request and carries another value: taking it
    // would end the read with that value.
    EXPECT_TRUE(port.ReadMem(500, 1, OFF16, v));
    EXPECT_EQ(v, 0x4242u);
    EXPECT_GE(sim.CountRequests(4), 1);

    f.Rogue = RogueMode::Instead;
    sim.SetFaults(f);
    v = 0;
    EXPECT_FALSE(port.ReadMem(500, 1, OFF16, v));
    EXPECT_EQ(v, 0u);
    v = 5;
    EXPECT_FALSE(port.WriteMem(500, 1, OFF16, v));
}

// Another loopback address. (The ECU's own address answering from another port is
// the ECU: see ReplyFaults.RepliesFromAnyPortOfTheEcuAreTaken.)
INSTANTIATE_TEST_SUITE_P(Link, RogueSender, ::testing::Values("127.0.0.3"));

TEST_F(SingleValue, ClosedLinkAndDetachedEcu)
{
    port.SetComPortOpen(false);
    uint32_t v = 1;
    bool fired = false;
    port.OnAfterReadFromECU = [&](int32_t, bool) { fired = true; };
    port.StopWatchDog();
    EXPECT_FALSE(port.ReadMem(3500, 1, ON8, v));
    EXPECT_FALSE(fired);
    EXPECT_FALSE(port.WatchDogTimer()->isActive()); // a closed read leaves the watchdog alone
    EXPECT_FALSE(port.Bussy());

    EXPECT_FALSE(port.WriteMem(3500, 1, ON8, v));
    EXPECT_TRUE(port.WatchDogTimer()->isActive()); // a closed write re-enables it

    port.SetComPortOpen(true);
    port.Attach(false);
    EXPECT_FALSE(port.WriteMem(3500, 1, ON8, v));
    EXPECT_FALSE(port.WriteMem_NoEndianSwap(3500, 1, ON16, v));
    EXPECT_FALSE(port.Bussy());
    port.SetBootLoaderMode();
    EXPECT_FALSE(port.WriteError);
    EXPECT_TRUE(port.ReadMem(3500, 1, ON8, v)); // reads do not look at UnitAttached
    EXPECT_EQ(sim.CountRequests(5) + sim.CountRequests(7) + sim.CountRequests(9), 0);
}

TEST_F(SingleValue, UpdateDateIsStampedOncePerConnection)
{
    CaptionSpy label;
    port.UpdateLable = &label;
    std::vector<uint32_t> memEvents;
    port.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool ok) {
        EXPECT_TRUE(ok);
        memEvents.push_back(loc);
    };
    port.WriteDate = true;
    const QDate today = QDate::currentDate();
    uint32_t v = 1;
    ASSERT_TRUE(port.WriteMem(3500, 1, ON8, v));
    EXPECT_FALSE(port.WriteDate);
    v = 2;
    ASSERT_TRUE(port.WriteMem(3501, 1, ON8, v));

    auto log = sim.RequestLog();
    ASSERT_EQ(log.size(), 7u); // the write, five stamp writes, the second write
    const uint32_t expected[] = {0x13FDAC,
                                 EcuAddress(row_UpdateYr),
                                 EcuAddress(row_UpdateMth),
                                 EcuAddress(row_UpdateDay),
                                 EcuAddress(row_UpdateHr),
                                 EcuAddress(row_UpdateMin),
                                 0x13FDAD};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(log[i].Req.Address, expected[i]) << i;
    EXPECT_EQ(log[1].Req.Command, 7); // the year is a word
    EXPECT_EQ(log[2].Req.Command, 5);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_UpdateYr)), today.year());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_UpdateMth)), today.month());
    EXPECT_EQ(port.OnChipBlock2Image[0xE0] | (port.OnChipBlock2Image[0xE1] << 8), today.year());
    EXPECT_EQ(port.OnChipBlock2Image[0xE3], today.day());
    EXPECT_EQ(memEvents.size(), 5u);
    EXPECT_EQ(label.sets, 1);
    EXPECT_TRUE(label.text.startsWith(today.toString(QStringLiteral("dd/MM/yyyy  "))));
}

TEST_F(SingleValue, ResetAndBootLoader)
{
    port.ForceECUReset();
    auto req = Requests(5);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Address, 0xFE238u);
    EXPECT_EQ(req[0].Value, 255u);
    EXPECT_EQ(sim.ResetCount(), 1);
    EXPECT_TRUE(sim.Restarting());

    port.SetBootLoaderMode();
    EXPECT_FALSE(port.WriteError);
    req = Requests(9);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Address, 0u);
    EXPECT_EQ(req[0].Value, 0u);

    Faults f;
    f.Silent = true;
    sim.SetFaults(f);
    port.SetBootLoaderMode();
    EXPECT_TRUE(port.WriteError);
}

TEST_F(SingleValue, IdentityReadOffsets)
{
    sim.WriteByte(Space::OnChip, 0x13FDA2, 4);  // lock digit at 3490
    sim.WriteByte(Space::OnChip, 0xFE29E, 0xFE); // feature byte at 8862
    uint32_t v = 0;
    EXPECT_TRUE(port.ReadMem_A(3490, 1, ON8, v));
    EXPECT_EQ(v, 4u);
    EXPECT_TRUE(port.ReadMem_A(8862, 1, ON8, v));
    EXPECT_EQ(v, 0xFEu);
    // One read after the other (a late reply may cost a read another attempt).
    auto req = Requests(1);
    ASSERT_GE(req.size(), 2u);
    EXPECT_EQ(req.front().Address, 0x13FDA2u);
    EXPECT_EQ(req.back().Address, 0xFE29Eu);
    bool second = false;
    for (const Request &r : req) {
        second = second || r.Address == 0xFE29Eu;
        EXPECT_EQ(r.Address, second ? 0xFE29Eu : 0x13FDA2u);
    }
    EXPECT_FALSE(port.Bussy());
}

TEST_F(SingleValue, TimersAndInputRunDuringAWait)
{
    // The anti-freeze: a timer due during a transaction fires inside it.
    Faults f;
    f.DelayMs = 10;
    sim.SetFaults(f);
    bool fired = false, busyWhenFired = false;
    QTimer::singleShot(2, [&] { fired = true; busyWhenFired = port.Bussy(); });
    uint32_t v = 0;
    port.ReadMem(3500, 1, ON8, v);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(busyWhenFired);
}

TEST(ChannelArray, IndexRange)
{
    TVykComPort port;
    port.SetGaugeData(0, 12);
    port.SetGaugeData(130, -7);
    port.SetGaugeData(131, 99);
    port.SetGaugeData(-1, 99);
    port.RawAtoD[5] = -2;
    port.RawAtoD[131] = 77;
    struct Case { int index; double gauge; uint16_t raw; };
    const Case cases[] = {{0, 12, 0}, {5, 0, 0xFFFE}, {130, -7, 0}, {131, 0, 0}, {-1, 0, 0}, {1000, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(port.ReadGaugeData(c.index), c.gauge) << c.index;
        EXPECT_EQ(port.ReadAuxOutputData(c.index), c.gauge) << c.index;
        EXPECT_EQ(port.ReadRawData(c.index), c.raw) << c.index;
    }
}

TEST(Construction, DefaultsAndTimers)
{
    TVykComPort port;
    EXPECT_FALSE(port.ComPortOpen());
    EXPECT_FALSE(port.UnitAttached());
    EXPECT_EQ(port.ECUModel(), 180);
    EXPECT_EQ(port.ECUVersion(), 16);
    EXPECT_FLOAT_EQ(port.MilliVoltCalc, 0.8192f);
    EXPECT_TRUE(port.GaugesActive());
    EXPECT_EQ(port.IniFileName(), QStringLiteral("VYKFenwick.INI"));
    EXPECT_TRUE(port.ReconnectTimer()->isActive());
    EXPECT_EQ(port.ReconnectTimer()->interval(), 3000);
    EXPECT_FALSE(port.WatchDogTimer()->isActive());
    EXPECT_EQ(port.WatchDogTimer()->interval(), 750);
    const quillon::LinkConfig c;
    EXPECT_EQ(c.LocalCommandPort, 65278);
    EXPECT_EQ(c.EcuCommandPort, 65278);
    EXPECT_EQ(c.BroadcastTarget, QHostAddress(QStringLiteral("255.255.255.255")));
}

// One case at the protocol's own timings.
class RealTimings : public LinkFixture
{
protected:
    void SetUp() override
    {
        Connect(quillon::LinkConfig());
        ExpectEcuDiffers("raw protocol: the test sends the transfer buffer and values of its own, not the images, and changes the ECU behind the link");
    }
};

TEST_F(RealTimings, ReadAndWriteAtProductionTimings)
{
    uint32_t v = 0x77;
    EXPECT_TRUE(port.WriteMem(3500, 1, ON8, v));
    v = 0;
    EXPECT_TRUE(port.ReadMem(3500, 1, ON8, v));
    EXPECT_EQ(v, 0x77u);
    v = 0x0203;
    EXPECT_TRUE(port.WriteMem_NoEndianSwap(71700, 1, OFF16, v));
}

} // namespace single_value_test_cases
