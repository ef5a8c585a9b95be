// The link's ledger of unsent work: a value a setter put into the image that the ECU
// was not seen to take (no ECU attached, the write lost, a block commit not made yet)
// stays in the ledger until a write of it is confirmed; SendUnsent sends the blocks that
// hold it, past the write rule, and nothing else; a whole read or ForgetUnsent drops it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EcuImagesFixture.h"
#include "ParamImage.h"
#include "accessors/AccessorRegistry.h"

namespace unsent_ledger_test {

using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using namespace quillon::accessors;

class UnsentLedger : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        sim.WriteWordBE(Space::OnChip, EcuAddress(row_EngCapacity), 1600);
        sim.WriteByte(Space::OnChip, EcuAddress(row_CamP), 40);
        // The cells and points the cases change hold values inside their records, and
        // the ignition speed axis rises to its end marker.
        for (uint32_t at : {3u * 48 + 5, 12288u + 31 * 48 + 47, 36352u}) sim.WriteByte(Space::OffChip, at, 100);
        for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15680 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_EQ(port.UnsentBytes(), 0u);
        sim.ClearLog();
    }
    // One value of each place the ledger keeps, set through its accessor.
    struct Value
    {
        const char *Name;
        std::function<void(TVykComPort &)> Set;
        bool OnChip;
        uint32_t Address; // as the ECU's commands name it
        size_t Bytes;
        uint32_t Location; // as the setter names it
        std::function<uint16_t(quillon::ecusim::EcuSim &)> Ecu;
        uint16_t Wanted;
    };
    std::vector<Value> Values()
    {
        const uint32_t cap = RowOf(row_EngCapacity).Location, camp = RowOf(row_CamP).Location;
        return {
            {"a parameter word", [](TVykComPort &p) { p.SetEngCapacity(1998); }, true, EcuAddress(row_EngCapacity), 2, cap,
             [](quillon::ecusim::EcuSim &s) { return s.ReadWordBE(Space::OnChip, EcuAddress(row_EngCapacity)); }, 1998},
            {"a block 3 byte", [](TVykComPort &p) { p.SetCamP(77); }, true, camp, 1, camp,
             [](quillon::ecusim::EcuSim &s) { return uint16_t(s.ReadByte(Space::OnChip, RowOf(row_CamP).Location)); }, 77},
            {"a map cell sent at once", [](TVykComPort &p) { p.SetFuelMap1(5, 3, 123, true); }, false, 3 * 48 + 5, 1,
             3 * 48 + 5, [](quillon::ecusim::EcuSim &s) { return uint16_t(s.ReadByte(Space::OffChip, 3 * 48 + 5)); }, 123},
            {"a map cell left to a commit", [](TVykComPort &p) { p.SetIgnMap1(47, 31, 99, false); }, false,
             12288 + 31 * 48 + 47, 1, 12288 + 31 * 48 + 47,
             [](quillon::ecusim::EcuSim &s) { return uint16_t(s.ReadByte(Space::OffChip, 12288 + 31 * 48 + 47)); }, 99},
            {"an axis point", [](TVykComPort &p) { p.SetIgnRPM(0, 650, true); }, false, 15680, 2, 15680,
             [](quillon::ecusim::EcuSim &s) { return s.ReadWordBE(Space::OffChip, 15680); }, 650},
        };
    }
};

TEST_F(UnsentLedger, AValueTheEcuDidNotTakeStaysUntilSent)
{
    for (const Value &v : Values()) {
        SCOPED_TRACE(v.Name);
        ASSERT_NE(v.Ecu(sim), v.Wanted);
        SetReceiveTimeout(5);
        sim.SetFaults({.Silent = true});
        v.Set(port);
        sim.ClearFaults();
        SetReceiveTimeout(40);
        EXPECT_EQ(port.UnsentBytes(), v.Bytes);
        EXPECT_TRUE(port.LocationUnsent(v.Location, v.OnChip, v.Bytes == 2));
        // Its neighbours, one byte on each side, are not in it.
        EXPECT_FALSE(port.LocationUnsent(v.Location - 1, v.OnChip, false));
        EXPECT_FALSE(port.LocationUnsent(v.Location + uint32_t(v.Bytes), v.OnChip, false));
        // (The silent ECU may have taken it without a word: unknown, so still unsent.)

        sim.ClearLog();
        EXPECT_TRUE(port.SendUnsent());
        EXPECT_FALSE(port.WriteError);
        EXPECT_EQ(port.UnsentBytes(), 0u);
        EXPECT_FALSE(port.LocationUnsent(v.Location, v.OnChip, v.Bytes == 2));
        EXPECT_EQ(v.Ecu(sim), v.Wanted);
        // One block: the one that holds it.
        EXPECT_EQ(sim.CountRequests(v.OnChip ? 20 : 22), 1);
        // Nothing left: nothing is sent.
        sim.ClearLog();
        EXPECT_TRUE(port.SendUnsent());
        EXPECT_TRUE(sim.RequestLog().empty());
    }
}

// A plug-and-play ECU (model 100) keeps its on-chip block 3 too: a value of it stored
// while the ECU heard nothing goes with the pending work once it answers.
TEST_F(UnsentLedger, APlugAndPlayEcuGetsItsBlock3Value)
{
    port.SetUnitType(100);
    const uint32_t camp = RowOf(row_CamP).Location;
    SetReceiveTimeout(5);
    sim.SetFaults({.LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    port.SetCamP(77);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(port.UnsentBytes(), 1u);
    ASSERT_EQ(sim.ReadByte(Space::OnChip, camp), 40);
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, camp), 77);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_FALSE(port.LocationUnsent(camp, true, false));
}

TEST_F(UnsentLedger, TheEcuSilentAgainKeepsTheRestForLater)
{
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    for (const Value &v : Values()) v.Set(port);
    const size_t all = port.UnsentBytes();
    EXPECT_EQ(all, 7u);
    // Still silent: nothing leaves the ledger, and the sending says it failed.
    EXPECT_FALSE(port.SendUnsent());
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(port.UnsentBytes(), all);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_TRUE(port.SendUnsent());
    for (const Value &v : Values()) EXPECT_EQ(v.Ecu(sim), v.Wanted) << v.Name;
}

TEST_F(UnsentLedger, AConfirmedWriteOrAReadEndsIt)
{
    // Set without an ECU attached: kept; the same value written again once it answers: gone.
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    port.SetEngCapacity(1998);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(port.UnsentBytes(), 2u);
    port.SetEngCapacity(1998);
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(port.UnsentBytes(), 0u);

    // A value put back as the ECU holds it is no longer behind.
    port.SetIgnMap1(47, 31, 99, false);
    ASSERT_EQ(port.UnsentBytes(), 1u);
    port.SetIgnMap1(47, 31, 100, false);
    EXPECT_EQ(port.UnsentBytes(), 0u);

    // A whole read puts the ECU's value in the image: nothing of the ledger stays.
    port.SetIgnMap1(47, 31, 99, false);
    ASSERT_EQ(port.UnsentBytes(), 1u);
    ASSERT_TRUE(port.GetECUMem(false));
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_NE(port.MapImage[12288 + 31 * 48 + 47], 99);

    // An image never read from an ECU has no ECU to be behind.
    TVykComPort fresh;
    fresh.SetEngCapacity(1998);
    EXPECT_EQ(fresh.UnsentBytes(), 0u);
}

// Stored as the image holds it, a value puts nothing behind the ECU, even with no
// copy of the ECU's memory to compare (the ECU lost and back); a word changed in one
// byte alone is behind it whole.
TEST_F(UnsentLedger, OnlyAChangedValueIsNoted)
{
    SetReplyHorizon(); // the whole tune is read again and again
    port.ForgetEcuHeld();
    port.SetIgnMap1(47, 31, 100, false);
    port.SetEngCapacity(1600);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    port.SetIgnMap1(47, 31, 99, false);
    EXPECT_EQ(port.UnsentBytes(), 1u);
    port.SetIgnMap1(47, 31, 100, false);
    EXPECT_EQ(port.UnsentBytes(), 1u) << "the ECU's value is not known: put back, it is still behind";
    ASSERT_TRUE(port.GetECUMem(false));
    // 1600 is 0x0640; 1856 (0x0740) differs in the high byte alone, 1601 in the low.
    for (const uint16_t v : {1856, 1601}) {
        SetReceiveTimeout(5);
        sim.SetFaults({.LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
        port.SetEngCapacity(v);
        sim.ClearFaults();
        SetReceiveTimeout(40);
        EXPECT_EQ(port.UnsentBytes(), 2u) << v;
        ASSERT_TRUE(port.GetECUMem(false));
    }
}

// A word is compared with what the ECU holds high byte first, as the ECU keeps it: put
// back as the ECU holds it, it is no longer behind; stored with the ECU's two bytes
// swapped, it is behind and, sent, reaches the ECU.
TEST_F(UnsentLedger, AWordIsJudgedAgainstTheEcusBytesInTheirOrder)
{
    // The ignition speed axis's last point, 0x1A1B; its bytes swapped, 0x1B1A, still rises.
    const uint32_t at = 15680 + 2 * 11;
    sim.WriteWordBE(Space::OffChip, at, 0x1A1B);
    ASSERT_TRUE(port.GetECUMem(false));
    ASSERT_EQ(port.UnsentBytes(), 0u);
    const struct
    {
        const char *Name;
        uint16_t Stored;
        size_t Unsent;
    } steps[] = {
        {"another value", 7000, 2},
        {"the ECU's value again", 0x1A1B, 0},
        {"the ECU's bytes swapped", 0x1B1A, 2},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.Name);
        port.SetIgnRPM(11, s.Stored, false);
        EXPECT_EQ(port.UnsentBytes(), s.Unsent);
        EXPECT_EQ(port.LocationUnsent(at, false, true), s.Unsent != 0);
    }
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, at), 0x1B1A);
}

// A whole write that stops in the parameter block leaves behind the ECU only the bytes
// it does not hold: a word changed in its low byte alone (as an opened tune holds it) is
// shown as not in the ECU, and goes with the pending work.
TEST_F(UnsentLedger, AWordWhoseLowByteAloneDidNotGoIsShownUnsent)
{
    const uint32_t cap = RowOf(row_EngCapacity).Location;
    // 1600 is 0x0640; 1601 differs in the low byte alone.
    quillon::SetU16LE(port.ParameterImage, cap - TVykComPort::ParameterFirstLoc, 1601);
    SetReceiveTimeout(5);
    sim.SetFaults({.OnlyCommand = 20, .LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    EXPECT_FALSE(port.SetECUMem(false));
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngCapacity)), 1600);
    // Its high byte, the same in the ECU, is not behind it.
    EXPECT_FALSE(port.LocationUnsent(cap, true, false));
    EXPECT_TRUE(port.LocationUnsent(cap, true, true));
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(row_EngCapacity)), 1601);
    EXPECT_FALSE(port.LocationUnsent(cap, true, true));
}

// A whole write that stops at its last part, the translation records, leaves the
// record's change behind the ECU: shown, and sent with the pending work.
TEST_F(UnsentLedger, AWholeWriteStoppedAtTheTranslationRecordsLeavesThemUnsent)
{
    // The writes before the records: the maps' blocks.
    sim.ClearLog();
    ASSERT_TRUE(port.SetECUMem(false));
    int before = 0;
    for (const quillon::ecusim::LogEntry &e : sim.RequestLog())
        before += e.Req.Command == 22 && e.Req.Address < TVykComPort::TranslationFirstLoc ? 1 : 0;
    // A byte of the first record changed as an opened tune holds it; the records'
    // writes lost.
    const uint32_t at = TVykComPort::TranslationFirstLoc + 5;
    const uint8_t held = sim.ReadByte(Space::OffChip, at);
    port.TranslationData[5] = uint8_t(held ^ 0x21);
    std::vector<int> lost;
    for (int n = 1; n <= 12; ++n) lost.push_back(before + n);
    SetReceiveTimeout(5);
    sim.SetFaults({.OnlyCommand = 22, .LoseRequests = lost});
    EXPECT_FALSE(port.SetECUMem(false));
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(sim.ReadByte(Space::OffChip, at), held);
    EXPECT_TRUE(port.LocationUnsent(at, false, false));
    EXPECT_GT(port.UnsentBytes(), 0u);
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(sim.ReadByte(Space::OffChip, at), uint8_t(held ^ 0x21));
    EXPECT_EQ(port.UnsentBytes(), 0u);
}

TEST_F(UnsentLedger, TheWriteRuleRefusesTheSendingWhole)
{
    port.SetWriteRuleForTransportTests(true);
    std::vector<std::vector<quillon::gate::TBreach>> told;
    port.OnWriteRefused = [&](const std::vector<quillon::gate::TBreach> &Refused) { told.push_back(Refused); };
    // A map cell left to a commit, and in the same send an anti-lag cell outside its
    // record (2 to 190) the ECU does not hold: nothing goes.
    port.SetFuelMap1(5, 3, 123, false);
    port.SetAntiLagMap(0, 0, 191, false);
    ASSERT_EQ(port.UnsentBytes(), 2u);
    sim.ClearLog();
    EXPECT_FALSE(port.SendUnsent());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(sim.CountRequests(20) + sim.CountRequests(22), 0) << "nothing written";
    EXPECT_EQ(port.UnsentBytes(), 2u);
    // Mended: both go.
    port.SetAntiLagMap(0, 0, 190, false);
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 3 * 48 + 5), 123);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 36352), 190);
}

TEST_F(UnsentLedger, ABlockCarriesItsChangeAndWhatTheEcuHoldsAroundIt)
{
    // A cell changed, and beside it in the same block a byte put in the image behind
    // the setters' back (as an opened tune does): the block goes with the change and,
    // around it, the ECU's own byte; the image keeps its own. The block the link only
    // read is read once more before it goes (another tool may have written it since).
    const uint8_t ecuHeld = sim.ReadByte(Space::OffChip, 3 * 48 + 9);
    port.SetFuelMap1(5, 3, 123, false);
    port.MapImage[3 * 48 + 9] = uint8_t(port.MapImage[3 * 48 + 9] ^ 0x11);
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(sim.CountRequests(22), 1);
    EXPECT_EQ(sim.CountRequests(21), 1) << "the block the link only read is read once before the write";
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 3 * 48 + 5), 123);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 3 * 48 + 9), ecuHeld);
    port.MapImage[3 * 48 + 9] = uint8_t(port.MapImage[3 * 48 + 9] ^ 0x11);
}

// Dropping puts back what the ECU holds, value by value: from the held copy where the
// link knows it (no read), else from a read of the block that holds it; nothing is
// written, and a byte of the image the ledger does not hold (an opened tune's) stays.
TEST_F(UnsentLedger, DroppingPutsBackWhatTheEcuHoldsAndWritesNothing)
{
    const auto same = [](const ImageSet &A, const ImageSet &B) {
        return A.param == B.param && A.b2 == B.b2 && A.b3 == B.b3 && A.map == B.map && A.trans == B.trans;
    };
    ASSERT_TRUE(same(Images(), EcuImagesPC()));
    for (const Value &v : Values()) {
        SCOPED_TRACE(v.Name);
        const uint16_t held = v.Ecu(sim);
        // Set while the ECU hears nothing: a write lost leaves the ECU's value unknown.
        SetReceiveTimeout(5);
        sim.SetFaults({.LoseRequests = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
        v.Set(port);
        sim.ClearFaults();
        SetReceiveTimeout(40);
        ASSERT_EQ(port.UnsentBytes(), v.Bytes);
        ASSERT_EQ(v.Ecu(sim), held);
        // Beside it, a byte put in the image behind the setters' back.
        const size_t stranger = 3 * 48 + 9;
        port.MapImage[stranger] ^= 0x11;
        sim.ClearLog();
        EXPECT_TRUE(port.DropUnsent());
        EXPECT_EQ(port.UnsentBytes(), 0u);
        EXPECT_EQ(sim.CountRequests(20) + sim.CountRequests(22) + sim.CountRequests(8) + sim.CountRequests(6), 0)
            << "nothing written";
        EXPECT_EQ(v.Ecu(sim), held);
        port.MapImage[stranger] ^= 0x11;
        EXPECT_TRUE(same(Images(), EcuImagesPC())) << "the image holds the ECU's value again";
    }

    // The last byte of a block (fuel map 1 row 5, column 15: location 255), written to
    // an ECU that takes it without a word: unknown, the block that holds it is read.
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    port.SetFuelMap1(15, 5, 123, true);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_TRUE(port.LocationUnsent(255, false, false));
    ASSERT_FALSE(port.EcuHoldsKnown(false, 255, 1));
    // (No earlier read moves the block's start: the read asks for the block itself.)
    SetReplyHorizon(0);
    sim.ClearLog();
    EXPECT_TRUE(port.DropUnsent());
    ASSERT_EQ(sim.CountRequests(21), 1);
    EXPECT_EQ(sim.RequestLog().front().Req.Address, 0u);
    EXPECT_EQ(port.MapImage[255], sim.ReadByte(Space::OffChip, 255));
    EXPECT_EQ(port.UnsentBytes(), 0u);

    // Values stored for a later commit: the ECU's values are known, so nothing is read.
    port.SetIgnMap1(47, 31, 99, false);
    port.SetFuelMap1(5, 3, 123, false);
    ASSERT_EQ(port.UnsentBytes(), 2u);
    sim.ClearLog();
    EXPECT_TRUE(port.DropUnsent());
    EXPECT_TRUE(sim.RequestLog().empty());
    EXPECT_TRUE(same(Images(), EcuImagesPC()));
}

TEST_F(UnsentLedger, ARefusedValueCanBeDroppedBackToTheEcus)
{
    port.SetWriteRuleForTransportTests(true);
    port.OnWriteRefused = [](const std::vector<quillon::gate::TBreach> &) {};
    port.SetAntiLagMap(0, 0, 191, false); // outside its record (2 to 190)
    EXPECT_FALSE(port.SendUnsent());
    ASSERT_EQ(port.UnsentBytes(), 1u);
    sim.ClearLog();
    EXPECT_TRUE(port.DropUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(port.MapImage[36352], 100);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 36352), 100);
    EXPECT_TRUE(sim.RequestLog().empty()) << "the ECU's value was known";
}

TEST_F(UnsentLedger, DroppingWhatNoReadBringsKeepsIt)
{
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    port.SetFuelMap1(5, 3, 123, true);  // no answer: unknown, to be read
    port.SetIgnMap1(47, 31, 99, false); // known
    ASSERT_EQ(port.UnsentBytes(), 2u);
    // The read is asked again within a second: it waits less for its first form to age.
    SetReplyHorizon();
    // Still silent: the known one goes back, the other stays, shown as it is.
    EXPECT_FALSE(port.DropUnsent());
    EXPECT_EQ(port.UnsentBytes(), 1u);
    EXPECT_TRUE(port.LocationUnsent(3 * 48 + 5, false, false));
    EXPECT_EQ(port.MapImage[3 * 48 + 5], 123);
    EXPECT_EQ(port.MapImage[12288 + 31 * 48 + 47], 100);
    // Answering again: the ECU took the lost write without a word, and the image says so.
    sim.ClearFaults();
    SetReceiveTimeout(40);
    EXPECT_TRUE(port.DropUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(port.MapImage[3 * 48 + 5], sim.ReadByte(Space::OffChip, 3 * 48 + 5));
}

} // namespace unsent_ledger_test
