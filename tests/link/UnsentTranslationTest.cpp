// The sensor translation records in the ledger of unsent work: what each translation
// writer stores in the image while the ECU does not take it stays in the ledger, byte
// by byte, until the ECU holds it; SendUnsent sends each record that holds such bytes
// as one 256-byte block past the write rule (a refused record stays and is told), only
// records the ECU's model has, and never a record that would carry bytes the tuner did
// not change and the ECU is known not to hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "ByteCodec.h"
#include "EcuImagesFixture.h"

namespace unsent_translation_test {

using quillon::ecusim::Space;

constexpr uint32_t kFirst = 71680; // the first record's ECU address
constexpr uint32_t kRecord = 256;

// A record the rule takes as it is: off, no points in use, counts rising, resolution 4.
std::vector<uint8_t> SaneRecord(uint8_t Channel)
{
    std::vector<uint8_t> rec(kRecord, 0);
    rec[0] = Channel;
    for (size_t q = 0; q < 20; ++q) quillon::SetU16LE(rec, 58 + 2 * q, uint16_t(100 + 100 * q));
    rec[178] = 4;
    return rec;
}

class TranslationEcu : public EcuImages
{
protected:
    // An ECU of Model whose 16 records are sane, read whole; the write rule on.
    void Start(uint8_t Model)
    {
        SetVersionBlock(sim, Model, 20, 3, 7);
        Prepare(Model, 0, 2);
        for (uint8_t r = 0; r < 16; ++r) sim.WriteBytes(Space::OffChip, kFirst + kRecord * r, SaneRecord(r));
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_EQ(port.UnsentBytes(), 0u);
        port.SetWriteRuleForTransportTests(true);
        port.TranslationPause = [](int) {};
        port.OnWriteRefused = [this](const std::vector<quillon::gate::TBreach> &Refused) { told.push_back(Refused); };
        sim.ClearLog();
    }
    // The ECU away: it neither sees nor answers a request.
    void Silent()
    {
        SetReceiveTimeout(5);
        sim.SetFaults({.Silent = true, .LoseRequestFraction = 1.0});
    }
    void Back()
    {
        sim.ClearFaults();
        SetReceiveTimeout(40);
    }
    std::set<uint32_t> Unsent() const
    {
        std::set<uint32_t> out;
        for (const auto &[onChip, address] : port.UnsentAddresses(4096))
            if (!onChip) out.insert(address);
        return out;
    }
    bool EcuHoldsImage(uint32_t Records = 16)
    {
        const std::vector<uint8_t> ecu = sim.ReadBytes(Space::OffChip, kFirst, kRecord * Records);
        return std::equal(ecu.begin(), ecu.end(), port.TranslationData.begin());
    }
    // The addresses of the off-chip blocks (command 22) sent since the log was cleared.
    std::vector<uint32_t> BlocksSent() const
    {
        std::vector<uint32_t> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command == 22) out.push_back(e.Req.Address);
        return out;
    }
    std::vector<std::vector<quillon::gate::TBreach>> told;
};

// Each writer, the bytes of the record it changes (offsets) on the sane record.
struct Writer
{
    const char *Name;
    uint8_t Record;
    std::function<void(TVykComPort &)> Write;
    std::vector<size_t> Bytes;
};

std::vector<Writer> Writers()
{
    const auto range = [](size_t From, size_t N) {
        std::vector<size_t> v;
        for (size_t i = 0; i < N; ++i) v.push_back(From + i);
        return v;
    };
    return {
        // The first record.
        {"the mode", 0, [](TVykComPort &p) { p.SetTranslationMode(0, 2, true); }, {2}},
        {"the point count", 3, [](TVykComPort &p) { p.SetTranslationColCount(3, 11, true); }, {45}},
        // "Oil" over an empty name: the length byte and three characters.
        {"the name", 4, [](TVykComPort &p) { p.SetTranslationName(4, QStringLiteral("Oil"), true); }, range(3, 4)},
        {"the unit", 5, [](TVykComPort &p) { p.SetTranslationUOM(5, QStringLiteral("kPa"), true); }, range(29, 4)},
        // Point 3's count 0x1234 over 400 (0x0190): both bytes.
        {"a point's count", 6, [](TVykComPort &p) { p.SetTranslationDigital(3, 0, 6, 0x1234, true); }, range(58 + 6, 2)},
        // The last point the record holds (20th); 12.34 has no zero byte.
        {"a point's value", 7, [](TVykComPort &p) { p.SetTranslationAnalogue(19, 1, 7, 12.34f, true); },
         range(98 + 76, 4)},
        // A record built in the image and sent whole (a table built or loaded): the last
        // byte of the last record.
        {"a whole record", 15,
         [](TVykComPort &p) {
             p.TranslationData[15 * kRecord + 255] = 9;
             p.SetTranslationCh(15, {{255, 1}});
         },
         {255}},
    };
}

TEST_F(TranslationEcu, EachWriterMadeWhileTheEcuIsSilentIsPendingUntilSent)
{
    Start(161);
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.Name);
        Silent();
        w.Write(port);
        Back();
        std::set<uint32_t> wanted;
        for (size_t b : w.Bytes) wanted.insert(kFirst + kRecord * w.Record + uint32_t(b));
        EXPECT_EQ(Unsent(), wanted) << "the bytes the writer changed, and none beside them";
        EXPECT_FALSE(EcuHoldsImage());

        sim.ClearLog();
        EXPECT_TRUE(port.SendUnsent());
        EXPECT_FALSE(port.WriteError);
        EXPECT_EQ(port.UnsentBytes(), 0u);
        EXPECT_TRUE(EcuHoldsImage()) << "the ECU's translation memory is the image";
        EXPECT_EQ(BlocksSent(), std::vector<uint32_t>{kFirst + kRecord * w.Record}) << "the one record, whole";
    }
}

TEST_F(TranslationEcu, AWriteTheEcuTakesLeavesNothingPending)
{
    Start(161);
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.Name);
        w.Write(port);
        EXPECT_FALSE(port.WriteError);
        EXPECT_EQ(port.UnsentBytes(), 0u);
    }
    EXPECT_TRUE(EcuHoldsImage());
    // The resolution the point writers set, the ECU holding another: pending until the
    // resolution write is taken.
    sim.WriteByte(Space::OffChip, kFirst + 9 * kRecord + 178, 0);
    port.NoteEcuHolds(false, kFirst + 9 * kRecord + 178, std::vector<uint8_t>{0});
    Silent();
    port.SetTranslationResolution(9);
    Back();
    EXPECT_EQ(Unsent(), std::set<uint32_t>{kFirst + 9 * kRecord + 178});
    port.SetTranslationResolution(9);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_TRUE(EcuHoldsImage());
}

TEST_F(TranslationEcu, AnEcuOffLineIsBehindButAnImageNeverGivenAnEcuIsNot)
{
    Start(161);
    // Taken off line: the writers send nothing, and what they store is behind the ECU.
    port.Attach(false);
    port.SetTranslationName(10, QStringLiteral("Oil"), true);
    port.TranslationData[11 * kRecord + 2] = 1;
    port.SetTranslationCh(11, {{2, 1}});
    EXPECT_TRUE(sim.RequestLog().empty());
    EXPECT_EQ(Unsent(), (std::set<uint32_t>{kFirst + 10 * kRecord + 3, kFirst + 10 * kRecord + 4, kFirst + 10 * kRecord + 5,
                                            kFirst + 10 * kRecord + 6, kFirst + 11 * kRecord + 2}));
    EXPECT_FALSE(port.SendUnsent()) << "nothing goes off line";
    port.Attach(true);
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_TRUE(EcuHoldsImage());
    EXPECT_EQ(BlocksSent(), (std::vector<uint32_t>{kFirst + 10 * kRecord, kFirst + 11 * kRecord}));

    // A tune edited on a link that never met an ECU has no ECU to be behind.
    TVykComPort fresh;
    fresh.TranslationPause = [](int) {};
    fresh.SetTranslationName(10, QStringLiteral("Oil"), true);
    fresh.TranslationData[11 * kRecord + 2] = 1;
    fresh.SetTranslationCh(11, {{2, 1}});
    EXPECT_EQ(fresh.UnsentBytes(), 0u);
}

TEST_F(TranslationEcu, TheEcuSilentAgainKeepsEveryRecordForLater)
{
    Start(161);
    Silent();
    for (const Writer &w : Writers()) w.Write(port);
    const std::set<uint32_t> all = Unsent();
    EXPECT_EQ(all.size(), 17u);
    // Still silent: nothing leaves the ledger, and the sending says it failed.
    EXPECT_FALSE(port.SendUnsent());
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(Unsent(), all);
    Back();
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_TRUE(EcuHoldsImage());
    EXPECT_EQ(BlocksSent().size(), 7u);
}

TEST_F(TranslationEcu, ARefusedRecordStaysPendingAndIsTold)
{
    Start(161);
    // Switched on with no points: the rule refuses it (3 to 20 points), at once and
    // from the ledger, together with a map cell, of which nothing goes either.
    port.SetTranslationActive(8, true, true);
    EXPECT_TRUE(port.WriteError);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(Unsent(), std::set<uint32_t>{kFirst + 8 * kRecord + 1});
    port.SetFuelMap1(5, 3, 123, false);
    told.clear();
    sim.ClearLog();
    EXPECT_FALSE(port.SendUnsent());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(std::any_of(told[0].begin(), told[0].end(),
                            [](const quillon::gate::TBreach &b) { return b.Part == quillon::gate::TPart::Translations; }));
    EXPECT_TRUE(BlocksSent().empty()) << "nothing written";
    EXPECT_EQ(port.UnsentBytes(), 2u);
    // Mended (eleven points, stored and left to the ledger): both go.
    port.SetTranslationColCount(8, 11, false);
    EXPECT_EQ(port.UnsentBytes(), 3u);
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 8 * kRecord + 1), 1);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 8 * kRecord + 45), 11);
    EXPECT_TRUE(EcuHoldsImage());
}

TEST_F(TranslationEcu, ARecordCarriesItsChangesAndWhatTheEcuHoldsAroundThem)
{
    Start(161);
    port.SetTranslationColCount(12, 5, false);
    // Beside it in the same record, a byte put in the image behind the writers' back
    // (as an opened tune does): the record goes with the change and, around it, what
    // the ECU holds; the image keeps its own byte.
    const uint8_t ecuHeld = sim.ReadByte(Space::OffChip, kFirst + 12 * kRecord + 200);
    port.TranslationData[12 * kRecord + 200] ^= 0x11;
    port.SetTranslationColCount(13, 5, false);
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_EQ(BlocksSent(), (std::vector<uint32_t>{kFirst + 12 * kRecord, kFirst + 13 * kRecord}));
    EXPECT_TRUE(Unsent().empty());
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 12 * kRecord + 45), 5);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFirst + 12 * kRecord + 200), ecuHeld);
    EXPECT_NE(port.TranslationData[12 * kRecord + 200], ecuHeld);
    port.TranslationData[12 * kRecord + 200] ^= 0x11;
    EXPECT_TRUE(EcuHoldsImage());
}

TEST_F(TranslationEcu, AnOldModelGetsNoRecordPastItsSixth)
{
    Start(81);
    Silent();
    // The last record it has (6th, index 5) and the first it has not (7th).
    port.SetTranslationColCount(5, 7, true);
    port.SetTranslationColCount(6, 7, true);
    Back();
    ASSERT_EQ(port.UnsentBytes(), 2u);
    sim.ClearLog();
    EXPECT_FALSE(port.SendUnsent());
    EXPECT_EQ(BlocksSent(), std::vector<uint32_t>{kFirst + 5 * kRecord});
    EXPECT_TRUE(EcuHoldsImage(6));
    EXPECT_EQ(Unsent(), std::set<uint32_t>{kFirst + 6 * kRecord + 45}) << "the 7th waits, shown as not sent";
    ecuCheck.AllowEcuDifference(Space::OffChip, kFirst + 6 * kRecord + 45, 1,
                                "the 7th record of an old model is the image's alone");
}

} // namespace unsent_translation_test
