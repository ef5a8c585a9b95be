// What a partial write carries: the tuner's changes and, around them, only what the
// link knows the ECU holds. The ECU changes behind the link with values inside their
// records (rewritten while the link lost it, taken off line and back, re-flashed with
// the same identity); a "+1" on two cells of a map, a range of on-chip cells, or the
// pending work sent then changes only the tuner's bytes in the ECU, reading the block
// first where the link does not know it; a read that fails sends nothing and the change
// stays shown; after a whole read nothing more is read. And the ledger's own keeping:
// a change stored before any ECU was seen is still the tuner's.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EcuImagesFixture.h"
#include "PendingChanges.h"
#include "accessors/AccessorRecord.h"
#include "accessors/AccessorRegistry.h"

namespace pending_changes_test {

using quillon::ecusim::Space;
namespace qa = quillon::accessors;
using namespace quillon::accessors;

// How the ECU changes behind the link before the tuner's "+1".
enum class Away { Nothing, OffAndOnLine, Lost, Reflashed };
const char *NameOf(Away A)
{
    static const char *const names[] = {"read from the ECU, nothing changed", "off line and on line", "lost and back",
                                        "re-flashed, the same identity"};
    return names[int(A)];
}

struct CellMap
{
    const char *Name;
    RowId Row;
    bool OnChip;
    uint32_t Width;
    std::function<void(TVykComPort &, uint8_t Col, uint8_t Row, uint16_t Value)> Store; // not sent
};

const CellMap kMaps[] = {
    {"fuel map 1", row_FuelMap1, false, 48, [](TVykComPort &P, uint8_t C, uint8_t R, uint16_t V) { P.SetFuelMap1(C, R, V, false); }},
    {"ignition map 1", row_IgnMap1, false, 48, [](TVykComPort &P, uint8_t C, uint8_t R, uint16_t V) { P.SetIgnMap1(C, R, V, false); }},
    {"anti-lag map", row_AntiLagMap, false, 48, [](TVykComPort &P, uint8_t C, uint8_t R, uint16_t V) { P.SetAntiLagMap(C, R, V, false); }},
    {"inlet cam temperature table", row_ICam1TempComp, true, 13,
     [](TVykComPort &P, uint8_t C, uint8_t R, uint16_t V) { P.SetICam1TempComp(C, R, V, false); }},
};

class ChangesOnly : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        SetReplyHorizon(); // the tune is read again and again
        KeepEcuToRecords();
        ReadAll();
    }
    void ReadAll()
    {
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_EQ(port.UnsentBytes(), 0u);
        sim.ClearLog();
    }
    // The link leaves the ECU (its copy of what the ECU holds empties) and finds it again.
    void LeaveAndComeBack(Away A)
    {
        switch (A) {
        case Away::Nothing: break;
        case Away::OffAndOnLine:
            port.SetComPortOpen(false);
            port.SetComPortOpen(true);
            port.Attach(true);
            break;
        case Away::Lost:
        case Away::Reflashed:
            port.ResetConnection();
            port.ReconnectTimer()->stop();
            port.Attach(true);
            break;
        }
    }
    // A value inside Row's record other than Was.
    static uint8_t OtherInside(RowId Row, uint8_t Was)
    {
        const qa::RawRange r = qa::RangeOf(qa::RowOf(Row));
        const uint8_t mid = uint8_t((r.low + std::min<uint32_t>(r.high, 255)) / 2);
        return mid != Was ? mid : uint8_t(mid + 1);
    }
    // The ECU's cells of a map rewritten behind the link (inside their record): a few
    // of row 0 beside the tuner's, or (re-flashed) every other cell of rows 0 and 1.
    void RewriteBehind(const CellMap &M, Away A)
    {
        if (A == Away::Nothing) return;
        const Space space = M.OnChip ? Space::OnChip : Space::OffChip;
        const uint32_t first = qa::RowOf(M.Row).Location;
        for (uint32_t i = 0; i < 2 * M.Width; ++i) {
            if (i == 6 || i == 6 + M.Width) continue;
            if (A != Away::Reflashed && (i < 2 || i > 11)) continue;
            sim.WriteByte(space, first + i, OtherInside(M.Row, sim.ReadByte(space, first + i)));
        }
    }
    // Whether the log's writes covered the tuner's cells of M and nothing else.
    bool WroteOnlyTheCells(const CellMap &M) const
    {
        const std::vector<uint32_t> cells = Cells(M);
        int writes = 0;
        for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
            if (e.Req.Command != 20 && e.Req.Command != 22) continue;
            ++writes;
            for (uint32_t a = e.Req.Address; a < e.Req.Address + e.Req.Length; ++a)
                if (std::find(cells.begin(), cells.end(), a) == cells.end()) return false;
        }
        return writes > 0;
    }
    // Requests before the first write that read ECU memory at Address.
    int ReadsOf(bool OnChip, uint32_t Address) const
    {
        int n = 0;
        for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
            if (e.Req.Command == 20 || e.Req.Command == 22) break;
            const uint32_t size = e.Req.Command == 21 ? 256 : e.Req.Command == 19 ? 64 : 2;
            const bool read = OnChip ? e.Req.Command == 19 || e.Req.Command == 1 || e.Req.Command == 3
                                     : e.Req.Command == 21 || e.Req.Command == 2 || e.Req.Command == 4;
            if (read && e.Req.Address <= Address && Address < e.Req.Address + size) ++n;
        }
        return n;
    }
    // The ECU's memory of a kind, whole.
    std::vector<uint8_t> Memory(bool OnChip) const
    {
        return sim.ReadBytes(OnChip ? Space::OnChip : Space::OffChip, 0,
                             OnChip ? quillon::ecusim::kOnChipSize : quillon::ecusim::kOffChipSize);
    }
    // The addresses where Before and After differ.
    static std::vector<uint32_t> Differ(const std::vector<uint8_t> &Before, const std::vector<uint8_t> &After)
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < Before.size(); ++i)
            if (Before[i] != After[i]) out.push_back(uint32_t(i));
        return out;
    }
    // The tuner's cells [6, 0] and [6, 1], and a value for each the image does not hold.
    static std::vector<uint32_t> Cells(const CellMap &M)
    {
        const uint32_t first = qa::RowOf(M.Row).Location;
        return {first + 6, first + 6 + M.Width};
    }
    uint8_t &ImageByte(const CellMap &M, uint32_t At)
    {
        return M.OnChip ? port.OnChipBlock3Image.at(At - TVykComPort::Block3Base) : port.MapImage.at(At);
    }
    void StoreCells(const CellMap &M)
    {
        for (uint8_t r : {0, 1}) {
            const uint8_t was = ImageByte(M, Cells(M)[r]);
            M.Store(port, 6, r, uint16_t(was == 150 ? 151 : 150));
        }
    }
    // The tuner's "+1" on the cells, stored and then committed as the grid commits them:
    // the off-chip block, or the on-chip bytes from the first cell to the last.
    void PlusOneAndCommit(const CellMap &M)
    {
        StoreCells(M);
        const std::vector<uint32_t> cells = Cells(M);
        if (M.OnChip) port.SetOnChipMemBlock(uint16_t(cells[1] - cells[0] + 1), cells[0]);
        else port.SetOffChipMemBlock(1, cells[0] / 256 * 256);
    }
};

TEST_F(ChangesOnly, APlusOneChangesOnlyTheTunersBytesInTheEcu)
{
    for (const CellMap &m : kMaps)
        for (const Away a : {Away::Nothing, Away::OffAndOnLine, Away::Lost, Away::Reflashed}) {
            SCOPED_TRACE(std::string(m.Name) + ", " + NameOf(a));
            ReadAll();
            LeaveAndComeBack(a);
            RewriteBehind(m, a);
            const std::vector<uint8_t> before = Memory(m.OnChip), other = Memory(!m.OnChip);
            sim.ClearLog();
            PlusOneAndCommit(m);
            EXPECT_FALSE(port.ReadError);
            EXPECT_EQ(port.UnsentBytes(), 0u);
            const uint32_t first = qa::RowOf(m.Row).Location;
            const std::vector<uint32_t> changed = Differ(before, Memory(m.OnChip));
            EXPECT_EQ(changed, Cells(m)) << "the tuner's bytes, and nothing else";
            EXPECT_EQ(Memory(!m.OnChip), other);
            // Read again before the write: what a whole read brought may be old by now
            // (another tool may have written it), and where the link lost what the ECU
            // holds it knows nothing. Or, where that read would wait out the reply
            // horizon (fuel map 1's block is the first of map memory, whose first byte
            // has three ways of being asked, and the tune is read again and again),
            // the change goes alone and carries nothing of the ECU's.
            EXPECT_TRUE(ReadsOf(m.OnChip, first + 8) > 0 || WroteOnlyTheCells(m));
            // The same cells once more, in a command of their own: the program's own
            // write touched them and the bytes around them last, but another tool may
            // have written them since, so they are read again.
            // (The event loop turns until the command ends; no step check: the ECU holds
            // bytes rewritten behind the program on purpose.)
            for (int turns = 0; turns < 10000 && port.CommandEndDue(); ++turns)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_FALSE(port.CommandEndDue());
            sim.ClearLog();
            const std::vector<uint8_t> written = Memory(m.OnChip);
            PlusOneAndCommit(m);
            EXPECT_TRUE(ReadsOf(m.OnChip, first + 8) > 0 || WroteOnlyTheCells(m)) << "read again after the program's own write";
            EXPECT_EQ(Differ(written, Memory(m.OnChip)), Cells(m));
        }
    ReadAll();
}

TEST_F(ChangesOnly, AFailedReadOfTheBlockSendsNothingAndKeepsTheChangeShown)
{
    // Every read is asked afresh: the requests the silent ECU left unanswered would
    // otherwise hold the next reads off for the reply horizon.
    SetReplyHorizon(0);
    for (const CellMap &m : kMaps) {
        SCOPED_TRACE(m.Name);
        ReadAll();
        LeaveAndComeBack(Away::Lost);
        RewriteBehind(m, Away::Lost);
        const std::vector<uint8_t> before = Memory(m.OnChip);
        // The ECU takes writes but answers no block read.
        SetReceiveTimeout(5);
        sim.SetFaults({.OnlyCommand = uint8_t(m.OnChip ? 19 : 21), .Silent = true});
        sim.ClearLog();
        PlusOneAndCommit(m);
        sim.ClearFaults();
        SetReceiveTimeout(40);
        EXPECT_TRUE(port.ReadError);
        EXPECT_EQ(sim.CountRequests(20) + sim.CountRequests(22), 0) << "nothing written";
        EXPECT_EQ(Memory(m.OnChip), before);
        EXPECT_EQ(port.UnsentBytes(), 2u);
        for (const uint32_t c : Cells(m)) EXPECT_TRUE(port.LocationUnsent(c, m.OnChip, false)) << c;
        // The ECU answers again: the pending work goes, the tuner's two bytes alone.
        EXPECT_TRUE(port.SendUnsent());
        EXPECT_EQ(Differ(before, Memory(m.OnChip)), Cells(m));
    }
    ReadAll();
}

// The pending work sent when the ECU answers again: each block carries its changes and
// what the ECU holds around them.
TEST_F(ChangesOnly, PendingWorkSentAfterALossChangesOnlyTheTunersBytes)
{
    ReadAll();
    LeaveAndComeBack(Away::Lost);
    for (const CellMap &m : kMaps) RewriteBehind(m, Away::Reflashed);
    const std::vector<uint8_t> on = Memory(true), off = Memory(false);
    std::vector<uint32_t> wantOn, wantOff;
    for (const CellMap &m : kMaps) {
        StoreCells(m);
        for (const uint32_t c : Cells(m)) (m.OnChip ? wantOn : wantOff).push_back(c);
    }
    // Nothing of the ECU is known: every cell is pending.
    EXPECT_EQ(port.UnsentBytes(), 2 * std::size(kMaps));
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    // One block a map; or, for a block whose read would wait out the reply horizon
    // (fuel map 1's, the first of map memory, read every way since the tune was read),
    // each of its changes alone.
    int blocks = 0, alone = 0;
    for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
        if (e.Req.Command != 22) continue;
        if (e.Req.Length == 256 && e.Req.Address % 256 == 0) {
            ++blocks;
            continue;
        }
        ++alone;
        for (uint32_t a = e.Req.Address; a < e.Req.Address + e.Req.Length; ++a)
            EXPECT_NE(std::find(wantOff.begin(), wantOff.end(), a), wantOff.end()) << "carried " << a;
    }
    EXPECT_EQ(blocks + (alone > 0 ? 1 : 0), 3) << blocks << " blocks, " << alone << " changes alone";
    std::sort(wantOff.begin(), wantOff.end());
    const auto changed = [&](const std::vector<uint8_t> &Before, bool OnChip, const std::vector<uint32_t> &Cells) {
        // A cell the ECU already held so does not change.
        std::vector<uint32_t> want;
        for (uint32_t c : Cells)
            if (Before[c] != (OnChip ? port.OnChipBlock3Image.at(c - TVykComPort::Block3Base) : port.MapImage.at(c)))
                want.push_back(c);
        EXPECT_EQ(Differ(Before, Memory(OnChip)), want);
    };
    changed(on, true, wantOn);
    changed(off, false, wantOff);
    ReadAll();
}

// A run of pending on-chip bytes longer than one request goes in requests of at most
// 64 bytes, each taken by the ECU.
TEST_F(ChangesOnly, ALongRunOfOnChipChangesGoesInRequestsTheEcuTakes)
{
    // The inlet cam temperature table changed whole: 13 by 9 bytes side by side.
    const uint32_t first = qa::RowOf(row_ICam1TempComp).Location;
    const uint32_t cells = 13 * 9;
    const std::vector<uint8_t> before = Memory(true);
    std::vector<uint32_t> want;
    for (uint8_t r = 0; r < 9; ++r)
        for (uint8_t c = 0; c < 13; ++c) {
            const uint32_t at = first + r * 13u + c;
            port.SetICam1TempComp(c, r, uint16_t(before[at] == 100 ? 101 : 100), false);
            want.push_back(at);
        }
    ASSERT_EQ(port.UnsentBytes(), cells);
    sim.ClearLog();
    EXPECT_TRUE(port.SendUnsent());
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_EQ(Differ(before, Memory(true)), want);
    int writes = 0;
    for (const quillon::ecusim::LogEntry &e : sim.RequestLog())
        if (e.Req.Command == 20) {
            ++writes;
            EXPECT_LE(e.Req.Length, 64) << "at " << e.Req.Address;
        }
    EXPECT_EQ(writes, 2);
    ReadAll();
}

// A translation record written whole (a table built or loaded) where the ECU's record
// is not known, the ECU having rewritten three bytes of it behind the link: only the
// bytes the action wrote are the tuner's, also one it wrote as the image held it. Known again by a read, the change is laid
// over the ECU's record; where that read fails, or the link is off line, nothing goes,
// the change stays shown, and sending it later leaves the ECU's other bytes as they are.
TEST_F(ChangesOnly, ATranslationRecordCarriesOnlyTheActionsChangeOverTheEcusRecord)
{
    enum class Then { ReadsFine, ReadFails, OffLine };
    const uint32_t at = TVykComPort::TranslationFirstLoc;
    for (const Then then : {Then::ReadsFine, Then::ReadFails, Then::OffLine}) {
        SCOPED_TRACE(int(then));
        SetReplyHorizon(0);
        ReadAll();
        LeaveAndComeBack(Away::Lost);
        // Behind the link: the byte the action writes again, the name's last letter and
        // a point's high byte.
        for (const uint32_t i : {6u, 12u, 59u}) sim.WriteByte(Space::OffChip, at + i, uint8_t(sim.ReadByte(Space::OffChip, at + i) ^ 0x10));
        std::vector<uint8_t> wanted = Memory(false);
        // The tuner's change at byte 5, and byte 6 written as it was.
        port.TranslationData[5] ^= 0x21;
        wanted[at + 5] = port.TranslationData[5];
        wanted[at + 6] = port.TranslationData[6];
        const std::vector<uint8_t> untouched = Memory(false);
        sim.ClearLog();
        if (then == Then::OffLine) {
            port.Attach(false);
            port.SetTranslationCh(0, {{5, 2}});
            EXPECT_FALSE(port.ReadError);
            EXPECT_TRUE(sim.RequestLog().empty());
            port.Attach(true);
        } else if (then == Then::ReadFails) {
            SetReceiveTimeout(5);
            sim.SetFaults({.OnlyCommand = 21, .Silent = true});
            port.SetTranslationCh(0, {{5, 2}});
            sim.ClearFaults();
            SetReceiveTimeout(40);
            EXPECT_TRUE(port.ReadError);
            EXPECT_EQ(sim.CountRequests(22), 0) << "nothing written";
        } else {
            port.SetTranslationCh(0, {{5, 2}});
            EXPECT_FALSE(port.ReadError);
            EXPECT_GT(ReadsOf(false, at), 0) << "the record is read before it is written";
            EXPECT_EQ(Differ(wanted, Memory(false)), std::vector<uint32_t>{});
            EXPECT_EQ(port.UnsentBytes(), 0u);
            ReadAll();
            continue;
        }
        EXPECT_EQ(Differ(untouched, Memory(false)), std::vector<uint32_t>{});
        EXPECT_TRUE(port.LocationUnsent(at + 5, false, false));
        EXPECT_TRUE(port.LocationUnsent(at + 6, false, false));
        EXPECT_EQ(port.UnsentBytes(), 2u) << "the tuner's bytes alone";
        // The ECU answers again: the change goes, laid over what the ECU holds.
        EXPECT_TRUE(port.SendUnsent());
        EXPECT_EQ(Differ(wanted, Memory(false)), std::vector<uint32_t>{});
        ReadAll();
    }
}

// A map's blocks put back as the ECU holds them (the drop of a change of rows or
// columns): a block the link knows whole comes from that knowledge, nothing read; a
// block with one byte whose write went unanswered (the ECU took it, its reply was lost)
// is read from the ECU, and the image shows what the ECU took.
TEST_F(ChangesOnly, APutBackReadsABlockWithAByteTheEcuIsNotKnownToHold)
{
    const uint32_t b = qa::RowOf(row_AntiLagMap).Location / 256 * 256, other = b + 256;
    const uint8_t was = sim.ReadByte(Space::OffChip, b + 10);
    const uint8_t taken = OtherInside(row_AntiLagMap, was);
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    uint32_t v = taken;
    EXPECT_FALSE(port.WriteMem(b + 10, 1, QStringLiteral("OFF8"), v));
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ASSERT_EQ(sim.ReadByte(Space::OffChip, b + 10), taken) << "the ECU took it";
    ASSERT_FALSE(port.EcuHeldByte(false, b + 10).has_value());
    ASSERT_TRUE(port.EcuHeldByte(false, b + 255).has_value());
    sim.ClearLog();
    EXPECT_TRUE(port.PutBackMapBlocks({b, other}));
    EXPECT_GE(ReadsOf(false, b + 10), 1) << "the block not known whole is read";
    EXPECT_EQ(ReadsOf(false, other + 255), 0) << "the block known whole is not";
    EXPECT_EQ(port.MapImage[b + 10], taken);

    // Not known again (another unanswered write) and the ECU silent: the block cannot
    // be put back, and the put-back says so.
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    v = was;
    EXPECT_FALSE(port.WriteMem(b + 10, 1, QStringLiteral("OFF8"), v));
    EXPECT_FALSE(port.PutBackMapBlocks({b, other}));
    EXPECT_TRUE(port.ReadError);
    sim.ClearFaults();
    SetReceiveTimeout(40);
    ReadAll();
}

// ---------------------------------------------------------------- the ledger itself

// A change stored before any ECU was seen is the tuner's: not shown (no ECU to be
// behind), but carried by a write of its block; it becomes shown when that write
// cannot go.
TEST(PendingChangesLedger, AChangeBeforeAnyEcuIsTheTunersButNotShown)
{
    TVykComPort port;
    TPendingChanges &p = port.PendingChanges();
    port.SetFuelMap1(5, 3, 123, false);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    EXPECT_FALSE(port.LocationUnsent(3 * 48 + 5, false, false));
    EXPECT_TRUE(p.IsChange(false, 3 * 48 + 5));
    EXPECT_FALSE(p.IsChange(false, 3 * 48 + 4));
    // Carried: the change from the image, the rest as held (here: nothing known).
    std::vector<uint8_t> image(4, 7);
    const auto held = [](bool, uint32_t A) -> std::optional<uint8_t> {
        if (A == 3 * 48 + 4) return uint8_t(9);
        return std::nullopt;
    };
    const TPendingChanges::TCarried c = p.Carry(false, 3 * 48 + 4, image, held);
    EXPECT_EQ(c.Bytes, (std::vector<uint8_t>{9, 7, 7, 7}));
    EXPECT_EQ(c.Unknown, (std::vector<uint32_t>{3 * 48 + 6, 3 * 48 + 7}));
    // Shown once its write cannot go; cleared by the ECU taking it; gone with a read.
    int told = 0;
    const int id = p.AddListener([&] { ++told; });
    p.Show(false, 3 * 48, 48);
    EXPECT_EQ(p.Count(), 1u);
    EXPECT_TRUE(port.LocationUnsent(3 * 48 + 5, false, false));
    EXPECT_EQ(told, 1);
    p.NoteChange(true, quillon::tune::HeldFirst(true) + 4, 2, true);
    EXPECT_EQ(p.Addresses(8), (std::vector<std::pair<bool, uint32_t>>{
                                  {true, quillon::tune::HeldFirst(true) + 4}, {true, quillon::tune::HeldFirst(true) + 5}, {false, 3 * 48 + 5}}));
    p.Clear(false, 3 * 48 + 5, 1);
    EXPECT_FALSE(p.IsChange(false, 3 * 48 + 5));
    EXPECT_EQ(p.Count(), 2u);
    p.RemoveListener(id);
    p.Forget();
    EXPECT_EQ(p.Count(), 0u);
    EXPECT_EQ(told, 3);
    // Outside the tune's memory nothing is kept.
    p.NoteChange(false, quillon::tune::HeldEnd(false), 4, true);
    p.NoteChange(true, quillon::tune::HeldFirst(true) - 1, 1, true);
    EXPECT_EQ(p.Count(), 0u);
}

} // namespace pending_changes_test
