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
         P.SetTranslationCh(0);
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
    plant.Image(port);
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
        sim.ClearLog();
        told.clear();
        port.SetOffChipMemBlock(1, antiLag / 256 * 256);
        EXPECT_EQ(Writes(), c.Ends ? 0 : 1);
        EXPECT_EQ(sim.ReadByte(Space::OffChip, antiLag), 191);
        if (!c.Ends) {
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
    told.clear();
    port.SetOffChipMemBlock(1, antiLag / 256 * 256);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 1u);
    EXPECT_EQ(told[0][0].Text(), QStringLiteral("AntiLagMap [6, 0] holds 192, outside 2 to 190"));
    // Known to hold another value there: refused, but no read is asked for.
    EXPECT_FALSE(told[0][0].EcuUnknown);
    EXPECT_FALSE(TVykComPort::RefusalText(told[0]).contains("read the ECU first"));
    port.MapImage[antiLag + 1] = sim.ReadByte(Space::OffChip, antiLag + 1);
}

// A write of the translation records the ECU never confirmed is counted as lost: the
// image may hold what the ECU lacks.
TEST_F(WireRule, ALostWriteOfATranslationRecordIsCounted)
{
    const int before = port.TuneWritesLost();
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    port.SetTranslationCh(0);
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
    for (const Level &l : levels) {
        SetCalibration(sim, l.Code, 2);
        // Another level is another calibration block: the ECU is read again.
        ReadAll();
        ASSERT_EQ(port.ECUPELLAM(), l.Code);
        const uint16_t limits[] = {l.Cap, uint16_t(l.Cap - 1), uint16_t(l.Cap + 1), 0};
        for (size_t k = 0; k < 4; ++k) {
            // Each limit meets every value once, the two never the same one.
            const uint16_t warm = limits[k], cold = limits[(k + 1) % 4];
            SCOPED_TRACE(testing::Message() << "level " << int(l.Code) << ", warm " << warm << ", cold " << cold);
            quillon::test::SetParamWord(port, row_SoftRevlimit, warm);
            quillon::test::SetParamWord(port, row_SoftRevlimitA, cold);
            quillon::test::SetParamWord(port, row_TCRevLimit, 0);
            ASSERT_TRUE(port.SetECUMem(false));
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
