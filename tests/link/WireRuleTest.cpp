// The rule at the wire: every write the link sends (a single value, a block, an area,
// the whole tune, an axis, a translation record, the on-chip bytes of a table) is
// checked against the records of the locations it covers before anything goes. One
// value outside its record that the ECU does not hold stops the write with nothing
// sent; the same value the ECU already holds goes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "ImageGate.h"
#include "ParamImage.h"
#include "TranslationRecord.h"
#include "accessors/AccessorRecord.h"
#include "PendingChanges.h"

namespace wire_rule_test {

namespace qa = quillon::accessors;
namespace tr = quillon::translation;
using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using quillon::test::Param;
using namespace quillon::accessors;

// The ECU filled at random (so it holds values outside their records all over, which
// a read makes known), with a rising fuel load axis and one clean translation record,
// read into the images.
class WireRule : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        port.SetWriteRuleForTransportTests(true);
        for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, Loc(row_FuelLoad) + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
        std::vector<uint8_t> rec(tr::RecordSize, 0);
        rec[tr::OffActive] = 1;
        rec[tr::OffColumnCount] = 3;
        rec[178] = 4; // the resolution the read keeps
        for (size_t q = 0; q < 3; ++q) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * q, uint16_t(100 * (q + 1)));
        sim.WriteBytes(Space::OffChip, TVykComPort::TranslationFirstLoc, rec);
        sim.WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 4);
        ReadAll();
        port.OnWriteRefused = [this](const std::vector<quillon::gate::TBreach> &Refused) { told.push_back(Refused); };
    }
    static constexpr uint32_t Loc(RowId Row) { return qa::RowOf(Row).Location; }
    void ReadAll()
    {
        ASSERT_TRUE(port.GetECUMem(false));
        sim.ClearLog();
    }
    int Writes() const
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    // The image's byte at Address made the tuner's change, as a setter storing it would
    // (a setter refuses a value outside its record: the rule is tested beneath it). A
    // partial write carries only changes and what the ECU is known to hold.
    void Changed(bool OnChip, uint32_t Address) { port.PendingChanges().NoteChange(OnChip, Address, 1, true); }
    std::vector<std::vector<quillon::gate::TBreach>> told;
};

// One value outside its record, planted in the image (and, for the second half, in the
// ECU, then read there); its record's limit as a literal.
struct Plant
{
    const char *Name;                         // the breach the refusal names
    std::function<void(TVykComPort &)> Image; // puts the value in the image
    std::function<void(quillon::ecusim::EcuSim &)> Ecu; // puts the same value in the ECU
    bool OnChip;                              // where the ECU keeps it
    uint32_t Address;                         // its first byte, as the ECU numbers it
};

struct Path
{
    const char *Name;
    int Planted; // index into Plants()
    std::function<bool(TVykComPort &)> Write; // false when the write failed
};

uint8_t &MapByte(TVykComPort &P, uint32_t Loc) { return P.MapImage.at(Loc); }

constexpr uint32_t kAntiLag = qa::RowOf(row_AntiLagMap).Location + 5;     // [5, 0]
constexpr uint32_t kICam1 = qa::RowOf(row_ICam1TempComp).Location + 8;    // [8, 0], on-chip block 3
constexpr uint32_t kFuelLoad5 = qa::RowOf(row_FuelLoad).Location + 2 * 5; // point 5, after 220
constexpr uint32_t kCount3 = TVykComPort::TranslationFirstLoc + tr::OffDigitalValue + 2 * 2;

enum PlantId { AntiLag191, ICam201, IgnDelay26, FallingLoad, EqualCounts, BlankCylinders };

const std::vector<Plant> &Plants()
{
    static const std::vector<Plant> plants = {
        {"AntiLagMap [5, 0]", [](TVykComPort &P) { MapByte(P, kAntiLag) = 191; },
         [](quillon::ecusim::EcuSim &S) { S.WriteByte(Space::OffChip, kAntiLag, 191); }, false, kAntiLag},
        {"ICam1TempComp [8, 0]", [](TVykComPort &P) { P.OnChipBlock3Image.at(kICam1 - TVykComPort::Block3Base) = 201; },
         [](quillon::ecusim::EcuSim &S) { S.WriteByte(Space::OnChip, kICam1, 201); }, true, kICam1},
        {"IgnitionDelay", [](TVykComPort &P) { Param(P, row_IgnitionDelay) = 26; },
         [](quillon::ecusim::EcuSim &S) { S.WriteByte(Space::OnChip, EcuAddress(row_IgnitionDelay), 26); }, true,
         EcuAddress(row_IgnitionDelay)},
        {"FuelLoad [5]", [](TVykComPort &P) { quillon::SetU16LE(P.MapImage, kFuelLoad5, 10); },
         [](quillon::ecusim::EcuSim &S) { S.WriteWordBE(Space::OffChip, kFuelLoad5, 10); }, false, kFuelLoad5},
        // Two equal counts: point 3 at 200 after point 2 at 200.
        {"Translation 1 point 3 count",
         [](TVykComPort &P) { quillon::SetU16LE(P.TranslationData, kCount3 - TVykComPort::TranslationFirstLoc, 200); },
         [](quillon::ecusim::EcuSim &S) {
             S.WriteByte(Space::OffChip, kCount3, 200);
             S.WriteByte(Space::OffChip, kCount3 + 1, 0);
         },
         false, kCount3},
        // A blank the control cannot show, over an ECU holding four cylinders.
        {"NumberOfCylinders", [](TVykComPort &P) { Param(P, row_NumberOfCylinders) = 0; },
         [](quillon::ecusim::EcuSim &S) { S.WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 0); }, true,
         EcuAddress(row_NumberOfCylinders)},
    };
    return plants;
}

bool OffBlockAround(TVykComPort &P, uint32_t Loc)
{
    std::vector<uint8_t> wire(P.MapImage.begin(), P.MapImage.end());
    TVykComPort::SwapOffChipArea1(std::span<uint8_t>(wire).first(16384));
    const uint32_t first = Loc / 256 * 256;
    std::copy_n(wire.begin() + first, 256, P.TransferBuffer.begin());
    return P.WriteOffBlock(first, 2, QStringLiteral("OFF"));
}

const Path kPaths[] = {
    {"SingleValue", IgnDelay26, [](TVykComPort &P) {
         uint32_t v = 26;
         return P.WriteMem(qa::RowOf(row_IgnitionDelay).Location, 2, QStringLiteral("ON8"), v);
     }},
    {"OffChipBlock", AntiLag191, [](TVykComPort &P) { return OffBlockAround(P, kAntiLag); }},
    {"MapBlocksOfAGridCommit", AntiLag191, [](TVykComPort &P) {
         P.SetOffChipMemBlock(1, kAntiLag / 256 * 256);
         return !P.ReadError;
     }},
    {"OnChipBytesOfAGridCommit", ICam201, [](TVykComPort &P) {
         P.SetOnChipMemBlock(13, qa::RowOf(row_ICam1TempComp).Location);
         return !P.ReadError;
     }},
    {"OnChipArea", ICam201, [](TVykComPort &P) { return P.SetOnChipBlk3(); }},
    {"ParameterArea", IgnDelay26, [](TVykComPort &P) { return P.SetOnChipMem(); }},
    {"OffChipMapsTheErase", AntiLag191, [](TVykComPort &P) { return P.SetOffChipMem(); }},
    {"AxisBlock", FallingLoad, [](TVykComPort &P) {
         P.SetOffChipMemBlock(1, kFuelLoad5 / 256 * 256);
         return !P.ReadError;
     }},
    {"TranslationRecord", EqualCounts, [](TVykComPort &P) {
         P.SetTranslationCh(0, {}); // the planted value is noted already
         return !P.ReadError;
     }},
    {"TranslationRecords", EqualCounts, [](TVykComPort &P) { return P.SetTransMem(); }},
    {"WholeTune", AntiLag191, [](TVykComPort &P) { return P.SetECUMem(false); }},
    {"WholeTuneASetting", IgnDelay26, [](TVykComPort &P) { return P.SetECUMem(false); }},
    {"WholeTuneABlank", BlankCylinders, [](TVykComPort &P) { return P.SetECUMem(false); }},
};

class WireRulePath : public WireRule, public ::testing::WithParamInterface<Path>
{
};

TEST_P(WireRulePath, RefusesOneValueOutsideItsRecordAndSendsWhatTheEcuHolds)
{
    // The records the plants stand on, as literals, one past their edges.
    EXPECT_EQ(qa::RangeOf(row_AntiLagMap), (qa::RawRange{2, 190}));
    EXPECT_EQ(qa::RangeOf(row_ICam1TempComp), (qa::RawRange{0, 200}));
    EXPECT_EQ(qa::RangeOf(row_IgnitionDelay), (qa::RawRange{0, 25}));
    const Path &p = GetParam();
    const Plant &plant = Plants()[size_t(p.Planted)];
    // The ECU holds something else there: refused, nothing sent, the one value told.
    // The planted value is the tuner's change (a partial write carries no other).
    plant.Image(port);
    Changed(plant.OnChip, plant.Address);
    if (p.Planted == FallingLoad || p.Planted == EqualCounts) Changed(plant.OnChip, plant.Address + 1);
    const auto onChip = sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const auto offChip = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    told.clear();
    EXPECT_FALSE(p.Write(port));
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onChip);
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offChip);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 1u) << told[0][0].Text().toStdString();
    EXPECT_EQ(told[0][0].Name, QLatin1String(plant.Name));
    ASSERT_EQ(port.LastRefusal().size(), 1u);

    // The ECU already holds that value, and a read says so: the write goes, and the ECU
    // ends holding the image (the fixture's check).
    plant.Ecu(sim);
    ASSERT_TRUE(plant.OnChip ? port.ReadOnBlock(plant.Address, 2, QStringLiteral("ON"))
                             : port.ReadOffBlock(plant.Address, 2, QStringLiteral("OFF")));
    sim.ClearLog();
    told.clear();
    EXPECT_TRUE(p.Write(port));
    EXPECT_GT(Writes(), 0);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(port.LastRefusal().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryWritePath, WireRulePath, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path> &I) { return std::string(I.param.Name); });

// The cylinder set-up is worked out from the cylinder count: from a count outside its
// list it is not worked out at all, even where the ECU holds that count, and the count
// is named; from one of the list it is written.
TEST_F(WireRule, TheCylinderSetUpIsNotWorkedOutFromACountOutsideItsRecord)
{
    EXPECT_TRUE(std::equal(std::begin(qa::kCylinderCounts), std::end(qa::kCylinderCounts),
                           std::begin({uint16_t(3), uint16_t(4), uint16_t(6), uint16_t(8)})));
    // Every other input of the set-up inside its record, in the ECU and the image.
    KeepEcuToRecords();
    const uint32_t count = EcuAddress(row_NumberOfCylinders);
    const uint32_t setUp = EcuAddress(3499); // the five bytes the set-up derives
    QStringList refused;
    port.OnDerivedRefused = [&](const QString &Text) { refused << Text; };
    struct Case { uint8_t Count; bool Worked; };
    for (const Case c : {Case{5, false}, Case{7, false}, Case{6, true}, Case{8, true}}) {
        SCOPED_TRACE(int(c.Count));
        // The ECU and the image hold the count (read back), so only the derivation decides.
        sim.WriteByte(Space::OnChip, count, c.Count);
        Param(port, row_NumberOfCylinders) = c.Count;
        ASSERT_TRUE(port.ReadOnBlock(count, 2, QStringLiteral("ON")));
        const auto before = sim.ReadBytes(Space::OnChip, setUp, 5);
        refused.clear();
        sim.ClearLog();
        port.WriteError = false;
        port.SetCylindersInitialisation();
        EXPECT_EQ(port.WriteError, !c.Worked);
        EXPECT_EQ(Writes() > 0, c.Worked);
        if (!c.Worked) {
            EXPECT_EQ(sim.ReadBytes(Space::OnChip, setUp, 5), before);
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused[0].contains("NumberOfCylinders")) << refused[0].toStdString();
        } else {
            EXPECT_TRUE(refused.isEmpty()) << refused.join('|').toStdString();
        }
    }
}

// What the ECU is known to hold comes from reads and confirmed writes; a write the ECU
// did not confirm makes the bytes it covered unknown again.
TEST_F(WireRule, AWriteTheEcuDidNotConfirmLeavesItsBytesUnknown)
{
    const uint32_t antiLag = Loc(row_AntiLagMap) + 5;
    sim.WriteByte(Space::OffChip, antiLag, 191);
    ReadAll();
    const std::array<uint8_t, 1> held{191};
    EXPECT_TRUE(port.EcuKnownToHold(false, antiLag, held));
    SetReceiveTimeout(5);
    // The block writes go unanswered; the ECU's identity is read as ever (a write that
    // leans on the copy reads it first).
    sim.SetFaults({.OnlyCommand = 22, .Silent = true});
    // An unconfirmed write of the bytes the ECU holds leaves them known: old or new,
    // the ECU holds them.
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    EXPECT_TRUE(port.ReadError);
    EXPECT_TRUE(port.EcuKnownToHold(false, antiLag, held));
    // One that would change a byte leaves it unknown.
    port.MapImage[antiLag] = 100;
    Changed(false, antiLag);
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    EXPECT_TRUE(port.ReadError);
    sim.ClearFaults();
    EXPECT_FALSE(port.EcuKnownToHold(false, antiLag, held));
    EXPECT_FALSE(port.EcuKnownToHold(false, antiLag, std::array<uint8_t, 1>{100}));
    // So the next write of that block with 191 again is refused until the ECU is read again.
    port.MapImage[antiLag] = 191;
    told.clear();
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    EXPECT_TRUE(port.ReadError);
    ASSERT_EQ(told.size(), 1u);
    SetReceiveTimeout(40);
    ReadAll();
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    EXPECT_FALSE(port.ReadError);
}

// The copy belongs to one ECU session. The ECU holds AntiLagMap [5, 0] at 191 (its
// record 2 to 190) and was read; then whatever may put another ECU, or this one
// changed, behind the link empties the copy, and the block holding 191 is refused with
// nothing sent and the tuner told to read the ECU first. The link's own writes of the
// calibration block, and of the tune lock and layout flag in it, keep the session.
TEST_F(WireRule, EverythingThatMayChangeTheEcuBehindTheLinkEndsItsSession)
{
    namespace ecusim = quillon::ecusim;
    const uint32_t antiLag = Loc(row_AntiLagMap) + 5;
    EXPECT_EQ(qa::RangeOf(qa::RowOf(row_AntiLagMap)), (qa::RawRange{2, 190}));
    struct Case
    {
        const char *What;
        std::function<void()> Change;
        bool Ends;
    };
    // Where the change itself emptied the copy, the write reads the block again first
    // and carries what the ECU holds (the 191 it holds, no change of it); where only
    // the write's own identity read finds the session ended, it is refused.
    const auto calByte = [this](uint32_t Offset, uint8_t Value) {
        sim.WriteByte(Space::OnChip, ecusim::kCalBlockAddress + Offset, Value);
    };
    const auto versionByte = [this](uint32_t Offset, uint8_t Value) {
        sim.WriteByte(Space::OnChip, ecusim::kVersionBlockAddress + Offset, Value);
    };
    // The ECU is read again for every case: no copy or late reply is forged here.
    SetReplyHorizon();
    // Each case's change comes within a second of the last case's write.
    quillon::LinkConfig c = port.LinkConfig();
    c.SessionConfirmHoldMs = 0;
    port.SetLinkConfig(c);
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the link started over (lost)",
         [this] {
             port.ResetConnection();
             port.ReconnectTimer()->stop();
             port.Attach(true);
         },
         true},
        {"off line and back", [this] { port.SetComPortOpen(false); port.SetComPortOpen(true); port.Attach(true); }, true},
        {"another destination", [this] { port.SetDestIPAddress("127.0.0.9"); port.SetDestIPAddress(sim.AddressText()); }, true},
        // Read when the link identifies the ECU, with no loss seen.
        {"another serial, read", [&] { calByte(21, 0x5A); port.GetCalMem(); }, true},
        {"another MAC address, read", [&] { calByte(19, 0x77); port.GetCalMem(); }, true},
        {"another firmware, probed", [&] { versionByte(1, 16); port.GetJOTVersion(); }, true},
        {"another model, probed", [&] { versionByte(0, 81); port.GetJOTVersion(); port.Attach(true); }, true},
        {"another release, probed", [&] { versionByte(2, 4); port.GetJOTVersion(); }, true},
        {"another build, probed", [&] { versionByte(3, 8); port.GetJOTVersion(); }, true},
        // Not read at all: the write that leans on the copy reads the identity itself.
        {"another serial, unseen", [&] { calByte(22, 0x33); }, true},
        {"another MAC address, unseen", [&] { calByte(14, 0x02); }, true},
        {"another name, unseen", [&] { calByte(47, 'Q'); }, true},
        {"another firmware, unseen", [&] { versionByte(1, 16); }, true},
        {"another build, unseen", [&] { versionByte(3, 9); }, true},
        // The tune lock and the layout flag are the link's own writes.
        {"the tune lock, unseen", [&] { calByte(23, 5); }, false},
        {"the layout flag, read", [&] { calByte(27, 255); port.GetCalMem(); calByte(27, 2); }, false},
        {"the block written by the link", [this] { port.CalBlock.Name[0] = 'Z'; ASSERT_TRUE(port.SetCalMem()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        SetVersionBlock(sim, 161, 20, 3, 7);
        sim.WriteByte(Space::OffChip, antiLag, 191);
        ReadAll();
        ASSERT_TRUE(port.EcuKnownToHold(false, antiLag, std::array<uint8_t, 1>{191}));
        ASSERT_TRUE(port.EcuSessionKnown());
        c.Change();
        const bool emptied = !port.EcuKnownToHold(false, antiLag, std::array<uint8_t, 1>{191});
        // The last case's write of the block, where nothing emptied the copy since.
        const bool ownWriteLast = port.EcuHeldCurrent(false, antiLag);
        EXPECT_TRUE(!emptied || !ownWriteLast);
        EXPECT_TRUE(!emptied || c.Ends);
        sim.ClearLog();
        told.clear();
        port.SetOffChipMemBlock(1, antiLag / 256 * 256);
        EXPECT_EQ(Writes(), c.Ends && !emptied ? 0 : 1);
        EXPECT_EQ(sim.ReadByte(Space::OffChip, antiLag), 191);
        // Before the write (a read after it confirms the write): its block, or (a request
        // within the reply horizon) one that covers the value.
        int blockReads = 0;
        for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
            if (e.Req.Command == 22) break;
            blockReads += e.Req.Command == 21 && e.Req.Address <= antiLag && antiLag < e.Req.Address + 256 ? 1 : 0;
        }
        // What a whole read brought may be old by the write (another tool may have
        // written it): the block is read again unless the link's own write touched it last.
        EXPECT_EQ(blockReads > 0, !ownWriteLast) << "a block the link only read is read again before it is written";
        if (!c.Ends || emptied) {
            EXPECT_FALSE(port.ReadError);
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_TRUE(port.ReadError);
        ASSERT_EQ(told.size(), 1u);
        const QString text = TVykComPort::RefusalText(told[0]);
        EXPECT_TRUE(text.contains("AntiLagMap [5, 0] holds 191")) << text.toStdString();
        EXPECT_TRUE(text.contains("read the ECU first")) << text.toStdString();
        EXPECT_FALSE(port.EcuKnownToHold(false, antiLag, std::array<uint8_t, 1>{191}));
    }
    // The fixture's check: the ECU holds the image once read.
    SetVersionBlock(sim, 161, 20, 3, 7);
    ReadAll();
}

// A value outside its record the ECU is known to hold, and another it is not, in one
// write: only the second is named, and where the ECU's bytes are known the tuner is not
// told to read it.
TEST_F(WireRule, OnlyAValueWhereTheEcuIsUnknownAsksForARead)
{
    const uint32_t antiLag = Loc(row_AntiLagMap) + 5;
    sim.WriteByte(Space::OffChip, antiLag, 191);
    ReadAll();
    port.MapImage[antiLag + 1] = 192;
    Changed(false, antiLag + 1);
    told.clear();
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 1u);
    EXPECT_EQ(told[0][0].Text(), QStringLiteral("AntiLagMap [6, 0] holds 192, outside 2 to 190"));
    // Known to hold another value there: refused, but no read is asked for.
    EXPECT_FALSE(told[0][0].EcuUnknown);
    EXPECT_FALSE(TVykComPort::RefusalText(told[0]).contains("read the ECU first"));
    port.MapImage[antiLag + 1] = sim.ReadByte(Space::OffChip, antiLag + 1);
    port.PendingChanges().Clear(false, antiLag + 1, 1);
}

// A write of the translation records the ECU never confirmed is counted as lost: the
// image may hold what the ECU lacks.
TEST_F(WireRule, ALostWriteOfATranslationRecordIsCounted)
{
    // Written once with the ECU answering, and again in the same command (the event
    // loop does not turn between): the link's own write of the record is current for
    // the command, so the second write reads nothing first and goes.
    port.SetTranslationCh(0, {});
    ASSERT_FALSE(port.ReadError);
    const int before = port.TuneWritesLost();
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    port.SetTranslationCh(0, {});
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_TRUE(port.ReadError);
    EXPECT_EQ(port.TuneWritesLost(), before + 1);
}

// The whole-tune write caps the soft rev limits at the ECU's level and names each
// setting it changed; the image holds what went.
TEST_F(WireRule, TheWholeWriteNamesTheRevLimitsItCapped)
{
    SetCalibration(sim, 230, 2); // "Lvl 3. BA": 6000
    // Another level is another calibration block: the ECU is read again.
    ReadAll();
    quillon::test::SetParamWord(port, row_SoftRevlimit, 6800);
    quillon::test::SetParamWord(port, row_SoftRevlimitA, 6000);
    quillon::test::SetParamWord(port, row_TCRevLimit, 0);
    ASSERT_TRUE(port.SetECUMem(false));
    EXPECT_EQ(port.RevLimitsCapped(), QStringList{QStringLiteral("Engine Warm Rev Limit: 6800 to 6000")});
    EXPECT_EQ(quillon::test::ParamWord(port, row_SoftRevlimit), 6000);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit)), 6000);
}

// ---------------------------------------------------------------- the ECU after the write

// The rule judges the ECU's memory as it will be after the write: what the ECU is
// known to hold with the written bytes over it, not the PC's image. A tune opened over
// an ECU whose rpm axis is 1000, 2000, 3000, 4000 (the tune's 500, 900, 1300, 1700):
// a breakpoint is held to the ECU's neighbours, and where the link does not know them
// the tuner is told to read the ECU first.
TEST_F(WireRule, ABreakpointIsJudgedWithTheAxisTheEcuHolds)
{
    const uint32_t rpm = Loc(row_FuelRPM), load = Loc(row_FuelLoad);
    const uint16_t ecuAxis[] = {1000, 2000, 3000, 4000};
    const uint16_t tuneAxis[] = {500, 900, 1300, 1700};
    for (uint32_t r = 0; r < 48; ++r) sim.WriteWordBE(Space::OffChip, rpm + 2 * r, r < 4 ? ecuAxis[r] : 0xFFFF);
    // The ECU's axes read (the load axis 60, 100, 140, ... from the fixture), then the tune's.
    ASSERT_TRUE(port.ReadOffBlock(rpm / 256 * 256, 2, QStringLiteral("OFF")));
    const auto tune = [&] {
        for (uint32_t r = 0; r < 48; ++r) quillon::SetU16LE(port.MapImage, rpm + 2 * r, r < 4 ? tuneAxis[r] : 0xFFFF);
        for (uint32_t r = 0; r < 32; ++r) quillon::SetU16LE(port.MapImage, load + 2 * r, r < 9 ? uint16_t(200 + 100 * r) : 0xFFFF);
    };
    const auto ecuWord = [&](uint32_t Loc) { return sim.ReadWordBE(Space::OffChip, Loc); };
    struct Case
    {
        const char *What;
        bool Read;          // the ECU's axes known
        RowId Axis;
        uint8_t Point;
        uint16_t Value;
        const char *Refused; // the value named, or nullptr: sent
    };
    const Case cases[] = {
        // Inside the tune's 900..1700, below the ECU's 2000: the ECU's axis would fall.
        {"1600 at point 2", true, row_FuelRPM, 2, 1600, "FuelRPM [2]"},
        // The ECU's 2000 is the point before it: equal points keep the order.
        {"2000 at point 2", true, row_FuelRPM, 2, 2000, nullptr},
        // Above the tune's 1700, inside the ECU's 2000..4000: sent.
        {"2500 at point 2", true, row_FuelRPM, 2, 2500, nullptr},
        // One past the ECU's next point (4000).
        {"4001 at point 2", true, row_FuelRPM, 2, 4001, "FuelRPM [3]"},
        // The heading entry's load point 0: the tune's 200 over the ECU's 100 at point 1.
        {"load point 0 at 200", true, row_FuelLoad, 0, 200, "FuelLoad [1]"},
        {"load point 0 at 100", true, row_FuelLoad, 0, 100, nullptr},
        // Nothing of the ECU's axis known: not judged with the image, but refused.
        {"2500 at point 2 unread", false, row_FuelRPM, 2, 2500, "FuelRPM [0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // (Forgetting the copy forgets the ECU's session too: the unread cases come last.)
        if (!c.Read) port.ForgetEcuHeld();
        if (c.Read) {
            ASSERT_TRUE(port.ReadOffBlock(rpm / 256 * 256, 2, QStringLiteral("OFF")));
        }
        tune();
        const uint32_t at = Loc(c.Axis) + 2 * c.Point;
        const uint16_t was = ecuWord(at);
        sim.ClearLog();
        told.clear();
        if (c.Axis == row_FuelRPM) port.SetFuelRPM(c.Point, c.Value, true);
        else port.SetFuelLoad(c.Point, c.Value, true);
        if (c.Refused) {
            EXPECT_TRUE(port.WriteError);
            EXPECT_EQ(Writes(), 0);
            EXPECT_EQ(ecuWord(at), was);
            ASSERT_EQ(told.size(), 1u);
            ASSERT_FALSE(told[0].empty());
            EXPECT_EQ(told[0][0].Name, QLatin1String(c.Refused)) << told[0][0].Text().toStdString();
            EXPECT_EQ(told[0][0].Unknown, !c.Read);
            if (!c.Read) {
                EXPECT_TRUE(TVykComPort::RefusalText(told[0]).contains(QLatin1String("read the ECU first")))
                    << TVykComPort::RefusalText(told[0]).toStdString();
            }
        } else {
            EXPECT_FALSE(port.WriteError);
            EXPECT_TRUE(told.empty()) << told[0][0].Text().toStdString();
            EXPECT_EQ(ecuWord(at), c.Value);
            // Put back for the next case.
            sim.WriteWordBE(Space::OffChip, at, was);
        }
    }
    // The image ends holding the ECU's axes.
    for (uint32_t r = 0; r < 48; ++r) quillon::SetU16LE(port.MapImage, rpm + 2 * r, ecuWord(rpm + 2 * r));
    for (uint32_t r = 0; r < 32; ++r) quillon::SetU16LE(port.MapImage, load + 2 * r, ecuWord(load + 2 * r));
}

// Translation counts likewise: a point entered is held to the counts the ECU holds
// around it (500 600 700 800 must not become 500 250 700 800), and to nothing the link
// does not know.
TEST_F(WireRule, ATranslationCountIsJudgedWithTheCountsTheEcuHolds)
{
    constexpr uint8_t kIndex = 1; // Translation 2
    const uint32_t first = TVykComPort::TranslationFirstLoc + 256 * kIndex;
    const auto record = [](std::initializer_list<uint16_t> Counts) {
        std::vector<uint8_t> rec(tr::RecordSize, 0);
        rec[tr::OffActive] = 1;
        rec[tr::OffColumnCount] = uint8_t(Counts.size());
        rec[178] = 4;
        size_t q = 0;
        for (const uint16_t c : Counts) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * q++, c);
        return rec;
    };
    sim.WriteBytes(Space::OffChip, first, record({500, 600, 700, 800}));
    const auto ecuCount = [&](int Q) {
        const auto b = sim.ReadBytes(Space::OffChip, first + tr::OffDigitalValue + 2 * uint32_t(Q), 2);
        return uint16_t(b[0] | b[1] << 8);
    };
    struct Case
    {
        const char *What;
        bool Read;
        uint8_t Point;
        uint16_t Value;
        const char *Refused;
    };
    const Case cases[] = {
        {"250 at point 2", true, 1, 250, "Translation 2 point 2 count"},
        {"500 at point 2 (equal to point 1)", true, 1, 500, "Translation 2 point 2 count"},
        {"501 at point 2", true, 1, 501, nullptr},
        {"650 at point 2", true, 1, 650, nullptr},
        {"700 at point 2 (equal to point 3)", true, 1, 700, "Translation 2 point 3 count"},
        {"650 at point 2 unread", false, 1, 650, "Translation 2 points"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.Read) port.ForgetEcuHeld();
        if (c.Read) {
            ASSERT_TRUE(port.ReadOffBlock(first, 2, QStringLiteral("OFF")));
        }
        // The tune's record: 100 200 300 400.
        const auto tune = record({100, 200, 300, 400});
        std::copy(tune.begin(), tune.end(), port.TranslationData.begin() + 256 * kIndex);
        const uint16_t was = ecuCount(c.Point);
        sim.ClearLog();
        told.clear();
        port.SetTranslationDigital(c.Point, 0, kIndex, c.Value, true);
        if (c.Refused) {
            EXPECT_TRUE(port.WriteError);
            EXPECT_EQ(Writes(), 0);
            EXPECT_EQ(ecuCount(c.Point), was);
            ASSERT_EQ(told.size(), 1u);
            ASSERT_FALSE(told[0].empty());
            EXPECT_EQ(told[0][0].Name, QLatin1String(c.Refused)) << told[0][0].Text().toStdString();
            EXPECT_EQ(told[0][0].Unknown, !c.Read);
        } else {
            EXPECT_FALSE(port.WriteError);
            EXPECT_TRUE(told.empty()) << told[0][0].Text().toStdString();
            EXPECT_EQ(ecuCount(c.Point), c.Value);
            sim.WriteBytes(Space::OffChip, first, record({500, 600, 700, 800}));
        }
    }
    const auto ecu = sim.ReadBytes(Space::OffChip, first, 256);
    std::copy(ecu.begin(), ecu.end(), port.TranslationData.begin() + 256 * kIndex);
}

// A confirmed single write is what the ECU is known to hold: a value outside its
// record the ECU held before it is no longer excused.
TEST_F(WireRule, AConfirmedSingleWriteIsWhatTheEcuIsKnownToHold)
{
    sim.WriteByte(Space::OffChip, kAntiLag, 191);
    ASSERT_TRUE(port.ReadOffBlock(kAntiLag / 256 * 256, 2, QStringLiteral("OFF")));
    MapByte(port, kAntiLag) = 191;
    // The ECU holds 191 (one past AntiLagMap's 190): its block goes as it is.
    port.SetOffChipMemBlock(1, kAntiLag / 256 * 256);
    EXPECT_FALSE(port.ReadError);
    // The cell made 100, confirmed: the ECU holds 100 now.
    port.SetAntiLagMap(5, 0, 100, true);
    ASSERT_FALSE(port.WriteError);
    ASSERT_EQ(sim.ReadBytes(Space::OffChip, kAntiLag, 1)[0], 100);
    EXPECT_TRUE(port.EcuKnownToHold(false, kAntiLag, std::array<uint8_t, 1>{100}));
    // 191 in the image again (a tune opened): not the tuner's change, the block carries
    // the 100 the ECU holds.
    MapByte(port, kAntiLag) = 191;
    sim.ClearLog();
    told.clear();
    port.SetOffChipMemBlock(1, kAntiLag / 256 * 256);
    EXPECT_FALSE(port.ReadError);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, kAntiLag, 1)[0], 100);
    // As the tuner's change, the block carrying 191 is refused.
    Changed(false, kAntiLag);
    sim.ClearLog();
    told.clear();
    port.SetOffChipMemBlock(1, kAntiLag / 256 * 256);
    EXPECT_TRUE(port.ReadError);
    EXPECT_EQ(Writes(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0].Name, QLatin1String("AntiLagMap [5, 0]"));
    EXPECT_EQ(sim.ReadBytes(Space::OffChip, kAntiLag, 1)[0], 100);
    MapByte(port, kAntiLag) = 100;
    port.PendingChanges().Clear(false, kAntiLag, 1);
}

// An idle-control field is held to its record only while its output is in idle mode:
// a change of the mode to idle control is judged with the fields the ECU holds, and a
// field changed while the ECU's mode is not known is held to its record as if it were.
TEST_F(WireRule, AnAuxModeChangeIsJudgedWithTheIdleFieldsTheEcuHolds)
{
    EXPECT_EQ(qa::RangeOf(row_AuxOut1ContMotor), (qa::RawRange{0, 1}));
    const uint32_t mode = EcuAddress(row_AuxOut1Mode), motor = EcuAddress(row_AuxOut1ContMotor);
    const auto ecuByte = [&](uint32_t Address) { return sim.ReadBytes(Space::OnChip, Address, 1)[0]; };
    struct Case
    {
        const char *What;
        bool Read;      // the record known
        RowId Row;      // the byte written
        uint8_t Value;
        const char *Refused;
        bool Unknown;
    };
    const Case cases[] = {
        // The ECU's motor byte 2 means nothing in mode 0, and is outside 0 to 1 in mode 12.
        {"mode 12", true, row_AuxOut1Mode, 12, "AuxOut1ContMotor", false},
        {"mode 9", true, row_AuxOut1Mode, 9, nullptr, false},
        {"mode 12 unread", false, row_AuxOut1Mode, 12, "AuxOut1StepperSpeed", true},
        {"motor 2 unread", false, row_AuxOut1ContMotor, 2, "AuxOut1ContMotor", true},
        {"motor 1 unread", false, row_AuxOut1ContMotor, 1, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        sim.WriteByte(Space::OnChip, mode, 0);
        sim.WriteByte(Space::OnChip, motor, 2);
        sim.WriteByte(Space::OnChip, EcuAddress(row_AuxOut1StepperSpeed), 12);
        if (!c.Read) port.ForgetEcuHeld();
        if (c.Read) {
            ASSERT_TRUE(port.ReadOnBlock(mode, 2, QStringLiteral("ON")));
        }
        const uint32_t at = EcuAddress(c.Row);
        const uint8_t was = ecuByte(at);
        sim.ClearLog();
        told.clear();
        uint32_t v = c.Value;
        const bool sent = port.WriteMem(Loc(c.Row), 2, QStringLiteral("ON8"), v);
        EXPECT_EQ(sent, c.Refused == nullptr);
        if (c.Refused) {
            EXPECT_EQ(Writes(), 0);
            EXPECT_EQ(ecuByte(at), was);
            ASSERT_EQ(told.size(), 1u);
            const auto named = std::find_if(told[0].begin(), told[0].end(),
                                            [&](const auto &b) { return b.Name == QLatin1String(c.Refused); });
            ASSERT_NE(named, told[0].end()) << TVykComPort::RefusalText(told[0]).toStdString();
            EXPECT_EQ(named->Unknown, c.Unknown);
        } else {
            EXPECT_TRUE(told.empty()) << TVykComPort::RefusalText(told[0]).toStdString();
            EXPECT_EQ(ecuByte(at), c.Value);
        }
    }
    // The image ends holding the ECU's record.
    auto record = sim.ReadBytes(Space::OnChip, mode, 48);
    std::vector<uint8_t> block(port.ParameterImage.begin(), port.ParameterImage.end());
    TVykComPort::SwapOnChipBlock(1, block);
    std::copy(record.begin(), record.end(), block.begin() + (Loc(row_AuxOut1Mode) - TVykComPort::ParameterFirstLoc));
    TVykComPort::SwapOnChipBlock(1, block);
    std::copy(block.begin(), block.end(), port.ParameterImage.begin());
}

// ---------------------------------------------------------------- the last block

// Each write path that sends several blocks judges all of them before the first goes:
// a value outside its record in the LAST block stops the write with no request sent.

// The whole-tune write sends 6 translation records below model 100 and 16 from it: a
// value outside its record in record 16 stops it from model 100 on, before anything
// goes, and below it is not sent at all.
TEST_F(WireRule, TheWholeTuneJudgesTheLastTranslationRecordItSendsFirst)
{
    constexpr size_t kLast = 15;
    const uint8_t model = port.VersionBlockImage[0];
    const auto ecuRecords = sim.ReadBytes(Space::OffChip, TVykComPort::TranslationFirstLoc, 4096);
    for (const uint8_t versionModel : {uint8_t(99), uint8_t(100), uint8_t(101)}) {
        SCOPED_TRACE(int(versionModel));
        port.VersionBlockImage[0] = versionModel;
        // Record 16 active, three points, the third equal to the second.
        const auto image = std::vector<uint8_t>(port.TranslationData.begin(), port.TranslationData.end());
        std::vector<uint8_t> rec(tr::RecordSize, 0);
        rec[tr::OffActive] = 1;
        rec[tr::OffColumnCount] = 3;
        rec[178] = 4;
        for (const auto &[q, c] : {std::pair{0, 100}, std::pair{1, 200}, std::pair{2, 200}})
            quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * size_t(q), uint16_t(c));
        std::copy(rec.begin(), rec.end(), port.TranslationData.begin() + std::ptrdiff_t(kLast * 256));
        sim.ClearLog();
        told.clear();
        const bool ok = port.SetECUMem(false);
        if (versionModel < 100) {
            EXPECT_TRUE(ok);
            EXPECT_GT(Writes(), 0);
            EXPECT_TRUE(told.empty());
            // Record 16 never went.
            EXPECT_EQ(sim.ReadBytes(Space::OffChip, TVykComPort::TranslationFirstLoc + kLast * 256, 256),
                      std::vector<uint8_t>(ecuRecords.begin() + kLast * 256, ecuRecords.begin() + (kLast + 1) * 256));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Writes(), 0);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0][0].Name, QLatin1String("Translation 16 point 3 count"));
        }
        std::copy(image.begin(), image.end(), port.TranslationData.begin());
    }
    port.VersionBlockImage[0] = model;
}

// An on-chip range over 64 bytes goes in chunks of 64: a value outside its record in
// the last chunk stops the first. ICam1TempComp: 13 x 9 cells, 0 to 200.
TEST_F(WireRule, AnOnChipRangeJudgesItsLastChunkBeforeItsFirst)
{
    EXPECT_EQ(qa::RangeOf(row_ICam1TempComp), (qa::RawRange{0, 200}));
    const uint32_t base = Loc(row_ICam1TempComp);
    for (const uint32_t cell : {0u, 63u, 64u, 116u}) {
        SCOPED_TRACE(cell);
        uint8_t &byte = port.OnChipBlock3Image.at(base + cell - TVykComPort::Block3Base);
        const uint8_t was = byte;
        byte = 201;
        Changed(true, base + cell);
        sim.ClearLog();
        told.clear();
        port.SetOnChipMemBlock(117, base);
        EXPECT_TRUE(port.ReadError);
        EXPECT_EQ(Writes(), 0);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0][0].Name, QStringLiteral("ICam1TempComp [%1, %2]").arg(cell % 13).arg(cell / 13));
        byte = was;
        port.PendingChanges().Clear(true, base + cell, 1);
    }
}

// A parameter range over 64 bytes is judged whole before its first chunk, and no chunk
// is refused for the ECU as it stands between two of them: aux output 4 put into idle
// control, its mode in the first chunk, its motor field (which only idle control holds
// to 0 or 1, and the ECU holds at 5) in the second.
TEST_F(WireRule, AParameterRangeIsJudgedWholeAndNoChunkForTheStateBetween)
{
    const uint32_t mode = Loc(row_AuxOut4Mode), motor = Loc(row_AuxOut4ContMotor);
    const uint32_t start = motor - 64 - 4;
    ASSERT_LT(mode, start + 64);
    ASSERT_GE(motor, start + 64);
    sim.WriteByte(Space::OnChip, EcuAddress(row_AuxOut4Mode), 0);
    sim.WriteByte(Space::OnChip, EcuAddress(row_AuxOut4ContMotor), 5);
    sim.WriteByte(Space::OnChip, EcuAddress(row_AuxOut4StepperSpeed), 6);
    sim.WriteByte(Space::OnChip, EcuAddress(row_AuxOut3Mode), 0);
    // A range goes as the image holds it, words unturned: the words it covers read
    // the same either way.
    for (const RowId w : {row_AuxOut3TargetIdle, row_AuxOut3MaxSteps, row_AuxOut3IdleVac, row_AuxOut4TargetIdle,
                          row_AuxOut4MaxSteps, row_AuxOut4IdleVac})
        sim.WriteWordBE(Space::OnChip, EcuAddress(w), 0);
    sim.WriteWordBE(Space::OnChip, EcuAddress(row_ColdIdleSpeed4), 0x0303);
    ReadAll();
    Param(port, row_AuxOut4Mode) = 12;
    Param(port, row_AuxOut4ContMotor) = 1;
    // Both are the tuner's changes (a partial write carries no other).
    Changed(true, EcuAddress(row_AuxOut4Mode));
    Changed(true, EcuAddress(row_AuxOut4ContMotor));
    told.clear();
    port.SetOnChipMemBlock(80, start);
    EXPECT_FALSE(port.ReadError);
    EXPECT_TRUE(told.empty()) << (told.empty() ? std::string() : TVykComPort::RefusalText(told[0]).toStdString());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_AuxOut4Mode)), 12);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_AuxOut4ContMotor)), 1);
}

// The parameter block refused in its last block: nothing of it goes, and neither does
// the cylinder set-up that follows it (its inputs all inside their records).
TEST_F(WireRule, AParameterBlockRefusedInItsLastBlockSendsNoCylinderSetUp)
{
    EXPECT_EQ(qa::RangeOf(row_RevLimitTemp), (qa::RawRange{0, 170}));
    KeepEcuToRecords();
    sim.ClearLog();
    // RevLimitTemp lies in the parameter block's last 64 bytes.
    const uint32_t loc = Loc(row_RevLimitTemp);
    ASSERT_GE(loc, TVykComPort::ParameterFirstLoc + 14 * 64);
    Param(port, row_RevLimitTemp) = 171;
    told.clear();
    EXPECT_FALSE(port.SetOnChipMem());
    EXPECT_EQ(Writes(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0].Name, QLatin1String("RevLimitTemp"));
    // At the record's end it goes, with the set-up.
    Param(port, row_RevLimitTemp) = 170;
    sim.ClearLog();
    EXPECT_TRUE(port.SetOnChipMem());
    EXPECT_GT(Writes(), 15);
}

// A setting one past its record's end refused at the wire, at its end sent: Boost Level
// takes 50 to 127 (or a blank when a tune is opened).
TEST_F(WireRule, BoostLevelAtItsEdgesAtTheWire)
{
    EXPECT_EQ(qa::RangeOf(row_BoostLevel), (qa::RawRange{50, 127}));
    const uint32_t address = EcuAddress(row_BoostLevel);
    sim.WriteByte(Space::OnChip, address, 60);
    ASSERT_TRUE(port.ReadOnBlock(address, 2, QStringLiteral("ON")));
    for (const auto &[value, sent] : {std::pair{49, false}, std::pair{50, true}, std::pair{127, true},
                                     std::pair{128, false}, std::pair{0, false}}) {
        SCOPED_TRACE(value);
        const uint8_t was = sim.ReadBytes(Space::OnChip, address, 1)[0];
        sim.ClearLog();
        told.clear();
        uint32_t v = uint32_t(value);
        EXPECT_EQ(port.WriteMem(Loc(row_BoostLevel), 2, QStringLiteral("ON8"), v), sent);
        EXPECT_EQ(Writes(), sent ? 1 : 0);
        EXPECT_EQ(sim.ReadBytes(Space::OnChip, address, 1)[0], sent ? uint8_t(value) : was);
        EXPECT_EQ(told.size(), sent ? 0u : 1u);
    }
    Param(port, row_BoostLevel) = 127;
}

// Every level's cap against the tuner's limits at it, one under it, one over it and
// blank: the cap lowers a limit above it and fills a blank one, and never raises one
// the tuner set lower. The ECU receives what the image then holds, and each setting
// changed is named by its label with its old and new value.
TEST_F(WireRule, TheWholeWriteCapsRevLimitsAndNeverRaisesThem)
{
    struct Level
    {
        uint8_t Code;
        uint16_t Cap;
    };
    // A level without a cap of its own is held at 5600 rpm.
    const Level levels[] = {{210, 5600}, {211, 5600}, {220, 5800}, {221, 6250}, {230, 6000}, {231, 6250}, {0, 5600}};
    // The same blocks go again and again to a simulator that forges nothing.
    SetReplyHorizon(100);
    // Each level read ends the ECU's session (the copy is emptied): the tune written is
    // inside its records, so nothing of it leans on the copy.
    KeepEcuToRecords();
    for (uint32_t r = 1; r < 16; ++r) {
        std::vector<uint8_t> off(tr::RecordSize, 0);
        off[178] = 4;
        sim.WriteBytes(Space::OffChip, TVykComPort::TranslationFirstLoc + 256 * r, off);
        std::copy(off.begin(), off.end(), port.TranslationData.begin() + 256 * r);
    }
    for (const Level &l : levels) {
        // Another level is another calibration block: the ECU is read again first.
        SetCalibration(sim, l.Code, 2);
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_EQ(port.ECUPELLAM(), l.Code);
        const uint16_t limits[] = {l.Cap, uint16_t(l.Cap - 1), uint16_t(l.Cap + 1), 0};
        for (size_t k = 0; k < 4; ++k) {
            // Each limit meets every value once, the two never the same one.
            const uint16_t warm = limits[k], cold = limits[(k + 1) % 4];
            SCOPED_TRACE(testing::Message() << "level " << int(l.Code) << ", warm " << warm << ", cold " << cold);
            quillon::test::SetParamWord(port, row_SoftRevlimit, warm);
            quillon::test::SetParamWord(port, row_SoftRevlimitA, cold);
            quillon::test::SetParamWord(port, row_TCRevLimit, 0);
            told.clear();
            ASSERT_TRUE(port.SetECUMem(false)) << (told.empty() ? std::string() : TVykComPort::RefusalText(told[0]).toStdString());
            const auto held = [&](uint16_t v) { return v == 0 || v > l.Cap ? l.Cap : v; };
            EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit)), held(warm));
            EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA)), held(cold));
            EXPECT_EQ(quillon::test::ParamWord(port, row_SoftRevlimit), held(warm));
            EXPECT_EQ(quillon::test::ParamWord(port, row_SoftRevlimitA), held(cold));
            QStringList told;
            if (held(warm) != warm) told << QStringLiteral("Engine Warm Rev Limit: %1 to %2").arg(warm).arg(held(warm));
            if (held(cold) != cold) told << QStringLiteral("Engine Cold Rev Limit: %1 to %2").arg(cold).arg(held(cold));
            EXPECT_EQ(port.RevLimitsCapped(), told);
        }
    }
    // Traction control's rev limit is cleared, and said so.
    quillon::test::SetParamWord(port, row_TCRevLimit, 3000);
    ASSERT_TRUE(port.SetECUMem(false));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_TCRevLimit)), 0);
    EXPECT_EQ(port.RevLimitsCapped(), QStringList{QStringLiteral("Rev Limit (Traction Control Set Up): 3000 to 0")});
}

// The gate's lists follow the model, one past each edge: the aux-output modes above 16
// are taken from model 100 on, and refused below it.
TEST(WireRuleRecords, AuxModesFollowTheModelAndABlankIsAValueAtTheWire)
{
    std::array<uint8_t, 1024> param{};
    const size_t mode = qa::RowOf(row_AuxOut1Mode).Location - TVykComPort::ParameterFirstLoc;
    const size_t cylinders = qa::RowOf(row_NumberOfCylinders).Location - TVykComPort::ParameterFirstLoc;
    param[cylinders] = 4;
    struct Case { uint16_t Model; uint8_t Mode; bool Taken; };
    // (Model 100 takes no aux-output mode at all: its setter does nothing there.)
    for (const Case c : {Case{99, 16, true}, Case{99, 17, false}, Case{101, 17, true}, Case{161, 24, true}, Case{161, 25, false}}) {
        SCOPED_TRACE(std::to_string(c.Model) + " " + std::to_string(c.Mode));
        param[mode] = c.Mode;
        quillon::gate::TImageParts parts;
        parts.Parameter = param;
        parts.Model = c.Model;
        const auto found = quillon::gate::CheckImage(parts);
        const bool refused = std::any_of(found.begin(), found.end(), [](const auto &b) { return b.Name == "AuxOut1Mode"; });
        EXPECT_EQ(refused, !c.Taken);
    }
    // Outputs 9 to 16 take modes 0 to 7, mode 7 from firmware 20 on.
    {
        std::array<uint8_t, 1024> block3{};
        const size_t at = qa::RowOf(row_Aux9Mode).Location - TVykComPort::Block3Base;
        struct VersionCase { uint16_t Version; uint8_t Mode; bool Taken; };
        for (const VersionCase c : {VersionCase{19, 6, true}, VersionCase{19, 7, false}, VersionCase{20, 7, true},
                                    VersionCase{20, 8, false}}) {
            SCOPED_TRACE("firmware " + std::to_string(c.Version) + " mode " + std::to_string(c.Mode));
            block3[at] = c.Mode;
            quillon::gate::TImageParts parts;
            parts.Block3 = block3;
            parts.Model = 161;
            parts.Version = c.Version;
            const auto found = quillon::gate::CheckImage(parts);
            const bool refused = std::any_of(found.begin(), found.end(), [](const auto &b) { return b.Name == "Aux9Mode"; });
            EXPECT_EQ(refused, !c.Taken);
        }
    }
    // A blank cylinder count opens (a tune saved before any read), but at the wire it
    // is a value like any other; a count of 4 passes both.
    param[mode] = 0;
    for (const uint8_t count : {uint8_t(0), uint8_t(4)}) {
        param[cylinders] = count;
        quillon::gate::TImageParts parts;
        parts.Parameter = param;
        parts.Model = 161;
        const auto named = [](const std::vector<quillon::gate::TBreach> &B) {
            return std::any_of(B.begin(), B.end(), [](const auto &b) { return b.Name == "NumberOfCylinders"; });
        };
        EXPECT_FALSE(named(quillon::gate::CheckImage(parts)));
        parts.BlankIsValue = true;
        EXPECT_EQ(named(quillon::gate::CheckImage(parts)), count == 0);
    }
}

} // namespace wire_rule_test
