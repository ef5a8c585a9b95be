// The pending changes on their own, behind an ECU of the test's own (no link, no
// simulator): what they keep, what a write around a change carries, and what they read
// first, at the edges of every part of the tune. The ECU here holds a byte pattern of
// its own, the held copy says what the program last read of it and how current that
// is, and the images start as the ECU's bytes in the program's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EcuAccess.h"
#include "PendingChanges.h"
#include "TuneParts.h"
#include "TuneWords.h"
#include "accessors/AccessorTable.h"

namespace pending_alone_test {

namespace qt = quillon::tune;
using TWire = TEcuAccess::TWire;

constexpr uint32_t kOnFirst = qt::HeldFirst(true), kOnEnd = qt::HeldEnd(true);
constexpr uint32_t kOffFirst = qt::HeldFirst(false), kOffEnd = qt::HeldEnd(false);
constexpr uint32_t kParams = qt::PartOf(qt::TPartId::Parameter).Address;

class TFakeEcu final : public TEcuAccess
{
public:
    TFakeEcu()
    {
        for (const bool on : {false, true}) {
            std::vector<uint8_t> &m = Mem(on);
            m.resize(qt::HeldSize(on));
            for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(i * 7 + (on ? 3 : 5));
            HeldOf(on).assign(m.size(), -1);
            FreshOf(on).assign(m.size(), 0);
        }
        // The images as a read of the ECU leaves them: each part's bytes in the
        // program's order.
        for (const qt::TPartEntry &p : qt::kParts) {
            std::vector<uint8_t> &image = Images[p.Id];
            image.resize(p.ImageBytes);
            for (size_t i = 0; i < image.size(); ++i) image[i] = Ecu(p.OnChip, p.Address + uint32_t(i));
            qt::TurnWords(p.Blk, image);
        }
    }

    // ----- the test's handles -----
    uint8_t &Ecu(bool OnChip, uint32_t Address) { return Mem(OnChip).at(Index(OnChip, Address)); }
    const std::vector<uint8_t> &Memory(bool OnChip) const { return OnChip ? FMemOn : FMemOff; }
    // The program read [Address, Address + Size) of the ECU; Current: for the command
    // under way.
    void Know(bool OnChip, uint32_t Address, size_t Size, bool Current)
    {
        for (size_t i = 0; i < Size; ++i) {
            const size_t at = Index(OnChip, Address + uint32_t(i));
            HeldOf(OnChip)[at] = Mem(OnChip)[at];
            FreshOf(OnChip)[at] = Current;
        }
    }
    // The image's byte at an ECU address, as the ECU keeps it (a word's bytes turned).
    uint8_t ImageAsEcu(bool OnChip, uint32_t Address) const
    {
        const qt::TPartEntry &p = *PartHolding(OnChip, Address);
        std::vector<uint8_t> wire = Images.at(p.Id);
        qt::TurnWords(p.Blk, wire);
        return wire[Address - p.Address];
    }
    void SetImageAsEcu(bool OnChip, uint32_t Address, uint8_t Value)
    {
        const qt::TPartEntry &p = *PartHolding(OnChip, Address);
        std::vector<uint8_t> &image = Images.at(p.Id);
        qt::TurnWords(p.Blk, image);
        image[Address - p.Address] = Value;
        qt::TurnWords(p.Blk, image);
    }

    bool IsAttached = true, Seen = true, Known = true, Own = true, Confirms = true;
    bool ReadsFail = false, Refuses = false;
    std::vector<std::pair<bool, uint32_t>> Deaf; // blocks whose reads go unanswered
    // Blocks whose every way of asking the link used within its reply horizon: a read
    // of them would wait.
    std::vector<std::pair<bool, uint32_t>> AskedOut;
    uint8_t ImageModel = 161;
    int WritesFailing = 0; // the next writes that the ECU does not take
    std::vector<std::pair<bool, uint32_t>> Reads, Taken;
    std::vector<TWire> Writes;
    std::optional<bool> Errors;
    int Told = 0, Restarts = 0, Together = 0, Judged = 0;
    std::map<qt::TPartId, std::vector<uint8_t>> Images;
    TPendingChanges *Ledger = nullptr; // cleared and shown by the writes, as the link does

    // ----- TEcuAccess -----
    bool Attached() const override { return IsAttached; }
    bool EcuSeen() const override { return Seen; }
    bool IdentityKnown() const override { return Known; }
    bool TunesOwn() const override { return Own; }
    bool ConfirmIdentity() override { return Confirms; }
    int64_t NowMs() const override { return 0; }
    bool ReadBlock(bool OnChip, uint32_t Address, std::span<uint8_t> Into) override
    {
        Reads.emplace_back(OnChip, Address);
        // Past the tune's memory the ECU answers nothing the program keeps.
        if (ReadsFail || std::find(Deaf.begin(), Deaf.end(), std::pair{OnChip, Address}) != Deaf.end() ||
            !qt::HeldIndex(OnChip, Address) || !qt::HeldIndex(OnChip, Address + uint32_t(Into.size()) - 1))
            return false;
        for (size_t i = 0; i < Into.size(); ++i) Into[i] = Ecu(OnChip, Address + uint32_t(i));
        // Noted on its way, as a read of the link's own is; current only once noted so.
        for (size_t i = 0; i < Into.size(); ++i) HeldOf(OnChip)[Index(OnChip, Address + uint32_t(i))] = Into[i];
        return true;
    }
    bool ReadableNow(bool OnChip, const std::vector<std::pair<uint32_t, size_t>> &Ranges) const override
    {
        return std::none_of(Ranges.begin(), Ranges.end(), [&](const std::pair<uint32_t, size_t> &R) {
            return std::find(AskedOut.begin(), AskedOut.end(), std::pair{OnChip, R.first}) != AskedOut.end();
        });
    }
    bool WriteReadBack(bool, uint32_t) const override { return false; }
    bool WriteBlock(const TWire &Block) override
    {
        Writes.push_back(Block);
        const bool takes = WritesFailing == 0 && (Together > 0 || !Refuses);
        if (WritesFailing > 0) --WritesFailing;
        if (takes) {
            for (size_t i = 0; i < Block.Bytes.size(); ++i) Ecu(Block.OnChip, Block.Address + uint32_t(i)) = Block.Bytes[i];
            Know(Block.OnChip, Block.Address, Block.Bytes.size(), true);
        }
        if (Ledger && takes) Ledger->Clear(Block.OnChip, Block.Address, Block.Bytes.size());
        if (Ledger && !takes) Ledger->Show(Block.OnChip, Block.Address, Block.Bytes.size());
        return takes;
    }
    void Restart() override { ++Restarts; }
    std::optional<uint8_t> HeldByte(bool OnChip, uint32_t Address) const override
    {
        const std::optional<size_t> at = qt::HeldIndex(OnChip, Address);
        if (!at || HeldOf(OnChip)[*at] < 0) return std::nullopt;
        return uint8_t(HeldOf(OnChip)[*at]);
    }
    bool HeldCurrent(bool OnChip, uint32_t Address) const override
    {
        const std::optional<size_t> at = qt::HeldIndex(OnChip, Address);
        return at && HeldOf(OnChip)[*at] >= 0 && FreshOf(OnChip)[*at];
    }
    void NoteReadNow(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) override
    {
        for (size_t i = 0; i < Bytes.size(); ++i) {
            const size_t at = Index(OnChip, Address + uint32_t(i));
            HeldOf(OnChip)[at] = Bytes[i];
            FreshOf(OnChip)[at] = 1;
        }
    }
    void NoteTakenFromEcu(bool OnChip, uint32_t Address) override { Taken.emplace_back(OnChip, Address); }
    std::span<uint8_t> PartImage(qt::TPartId Part) override { return Images.at(Part); }
    qt::TWriteModels WriteModels() const override { return {161, 161, ImageModel}; }
    bool Refused(const std::vector<TWire> &Writes) override
    {
        ++Judged;
        return Refuses && !Writes.empty();
    }
    void OpenWriteTogether() override { ++Together; }
    void CloseWriteTogether() override { --Together; }
    void SetErrors(bool Failed) override { Errors = Failed; }
    void TellReadAroundFailed() override { ++Told; }

private:
    std::vector<uint8_t> FMemOn, FMemOff, FFreshOn, FFreshOff;
    std::vector<int16_t> FHeldOn, FHeldOff;
    std::vector<uint8_t> &Mem(bool On) { return On ? FMemOn : FMemOff; }
    std::vector<int16_t> &HeldOf(bool On) { return On ? FHeldOn : FHeldOff; }
    const std::vector<int16_t> &HeldOf(bool On) const { return On ? FHeldOn : FHeldOff; }
    std::vector<uint8_t> &FreshOf(bool On) { return On ? FFreshOn : FFreshOff; }
    const std::vector<uint8_t> &FreshOf(bool On) const { return On ? FFreshOn : FFreshOff; }
    static size_t Index(bool OnChip, uint32_t Address)
    {
        const std::optional<size_t> at = qt::HeldIndex(OnChip, Address);
        EXPECT_TRUE(at.has_value()) << "the test's ECU holds nothing at " << Address;
        return at.value_or(0);
    }
    // The part whose image holds Address (the part proper first: block 2's image runs
    // into the parameter block).
    static const qt::TPartEntry *PartHolding(bool OnChip, uint32_t Address)
    {
        if (const qt::TPartEntry *p = qt::PartAt(OnChip, Address)) return p;
        for (const qt::TPartEntry &p : qt::kParts)
            if (p.OnChip == OnChip && Address >= p.Address && Address - p.Address < p.ImageBytes) return &p;
        ADD_FAILURE() << "no part holds " << Address;
        return &qt::kParts[0];
    }
};

struct TAlone
{
    TFakeEcu Ecu;
    TPendingChanges Ledger{Ecu};
    TAlone() { Ecu.Ledger = &Ledger; }
};

// ---------------------------------------------------------------- the bookkeeping

// Every part keeps a change at its first and last byte (on and off chip); the memory
// just outside what the program holds keeps none; the listeners hear each change of the
// count and nothing else; a listener may take itself off while it is told.
TEST(PendingAlone, EachPartKeepsItsFirstAndLastByteAndTheCountIsHeard)
{
    TAlone t;
    TPendingChanges &p = t.Ledger;
    int told = 0;
    std::vector<size_t> counts;
    const int id = p.AddListener([&] {
        ++told;
        counts.push_back(p.Count());
    });
    int once = 0;
    int onceId = 0;
    onceId = p.AddListener([&] {
        ++once;
        p.RemoveListener(onceId);
    });

    std::vector<std::pair<bool, uint32_t>> edges;
    for (const qt::TPartEntry &part : qt::kParts)
        for (const uint32_t at : {part.Address, part.Address + uint32_t(part.Bytes) - 1}) edges.emplace_back(part.OnChip, at);
    for (const auto &[on, at] : edges) {
        SCOPED_TRACE(std::string(on ? "on chip " : "off chip ") + std::to_string(at));
        const size_t before = p.Count();
        p.NoteChange(on, at, 1, true);
        EXPECT_TRUE(p.IsPending(on, at));
        EXPECT_EQ(p.Count(), before + 1);
        // A byte already pending is not counted twice.
        p.NoteChange(on, at, 1, true);
        EXPECT_EQ(p.Count(), before + 1);
    }
    EXPECT_EQ(p.Count(), edges.size());
    EXPECT_EQ(told, int(edges.size()));
    EXPECT_EQ(once, 1);
    // Listed on chip first, each space from its start.
    std::vector<std::pair<bool, uint32_t>> sorted = edges;
    std::sort(sorted.begin(), sorted.end(), [](const auto &A, const auto &B) {
        return A.first != B.first ? A.first : A.second < B.second;
    });
    EXPECT_EQ(p.Addresses(SIZE_MAX), sorted);
    EXPECT_EQ(p.Addresses(2), std::vector(sorted.begin(), sorted.begin() + 2));

    // Outside the memory the program holds of either space nothing is kept or heard.
    for (const auto &[on, at] : {std::pair{true, kOnFirst - 1}, std::pair{true, kOnEnd}, std::pair{false, kOffEnd},
                                 std::pair{false, kOffEnd + 255}}) {
        p.NoteChange(on, at, 1, true);
        EXPECT_FALSE(p.IsChange(on, at));
    }
    EXPECT_EQ(p.Count(), edges.size());
    EXPECT_EQ(told, int(edges.size()));

    // A run that starts before the held memory keeps its bytes inside it.
    p.NoteChange(true, kOnFirst - 2, 4, true);
    EXPECT_EQ(p.Count(), edges.size() + 1); // kOnFirst was pending already
    EXPECT_TRUE(p.IsPending(true, kOnFirst + 1));

    // Cleared at the first byte of each part: the next byte's state is its own.
    for (const qt::TPartEntry &part : qt::kParts) p.Clear(part.OnChip, part.Address, 1);
    EXPECT_EQ(p.Count(), edges.size() + 1 - std::size(qt::kParts));
    EXPECT_TRUE(p.IsPending(true, kOnFirst + 1));

    // Forgotten: heard once, and nothing is left.
    const int toldBefore = told;
    p.Forget();
    EXPECT_EQ(p.Count(), 0u);
    EXPECT_EQ(told, toldBefore + 1);
    EXPECT_TRUE(p.Addresses(SIZE_MAX).empty());
    p.Forget();
    EXPECT_EQ(told, toldBefore + 1);
    p.RemoveListener(id);
    p.NoteChange(false, 0, 1, true);
    EXPECT_EQ(told, toldBefore + 1);
}

// A change stored before any ECU was seen is the tuner's but not shown; Show turns only
// such changes into pending ones (never a byte that is no change), and a stored value
// the ECU is known to hold is no change.
TEST(PendingAlone, UnshownChangesBecomePendingOnlyWhereTheyAre)
{
    TAlone t;
    TPendingChanges &p = t.Ledger;
    int told = 0;
    p.AddListener([&] { ++told; });
    const qt::TPartEntry &maps = qt::PartOf(qt::TPartId::Map);
    const uint32_t last = maps.Address + uint32_t(maps.Bytes) - 1; // the maps' last byte, the records' first after it
    // The parameter block's first location as the setters name it, and its ECU address.
    const uint32_t first = qt::PartOf(qt::TPartId::Parameter).Location, params = qt::PartOf(qt::TPartId::Parameter).Address;

    t.Ecu.Seen = false;
    p.NoteStored(last, false, false, 0x42);
    p.NoteStored(first, true, true, 0x1234); // the parameter block's first location, a word
    EXPECT_EQ(p.Count(), 0u);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(p.IsChange(false, last));
    EXPECT_TRUE(p.IsChange(true, params));
    EXPECT_TRUE(p.IsChange(true, params + 1));
    EXPECT_FALSE(p.LocationPending(first, true, true));

    // Shown over a span from the maps into the records: the one unshown change there.
    p.Show(false, last - 10, 20);
    EXPECT_EQ(p.Count(), 1u);
    EXPECT_TRUE(p.IsPending(false, last));
    EXPECT_FALSE(p.IsChange(false, last + 1));
    EXPECT_FALSE(p.IsChange(false, last - 1));
    EXPECT_EQ(told, 1);
    // The word's two bytes, shown.
    p.Show(true, params, 2);
    EXPECT_TRUE(p.LocationPending(first, true, true));
    EXPECT_EQ(p.Count(), 3u);

    // With an ECU seen, a value stored as the ECU is known to hold it is no change; any
    // other is pending at once.
    t.Ecu.Seen = true;
    t.Ecu.Know(true, params, 2, false);
    const uint16_t held = uint16_t(t.Ecu.Ecu(true, params) << 8 | t.Ecu.Ecu(true, params + 1));
    p.NoteStored(first, true, true, held);
    EXPECT_FALSE(p.IsChange(true, params));
    EXPECT_FALSE(p.IsChange(true, params + 1));
    p.NoteStored(first, true, true, uint16_t(held ^ 0x0100)); // the high byte alone differs
    EXPECT_TRUE(p.IsPending(true, params));
    EXPECT_TRUE(p.IsPending(true, params + 1)); // stored as one value: both bytes go
    // A translation record's bytes are judged one by one.
    const uint32_t record = qt::PartOf(qt::TPartId::Translations).Address;
    t.Ecu.Know(false, record, 2, false);
    p.NoteChange(false, record, 1, true);
    const std::vector<uint8_t> bytes{t.Ecu.Ecu(false, record), uint8_t(t.Ecu.Ecu(false, record + 1) + 1)};
    p.NoteTranslationStored(record, bytes);
    EXPECT_FALSE(p.IsChange(false, record));
    EXPECT_TRUE(p.IsPending(false, record + 1));
}

// ---------------------------------------------------------------- what a write carries

// Each byte of a write goes from the image where it is a change (shown or not), as the
// ECU is known to hold it elsewhere, and from the image where that is not known (listed);
// past the memory the program holds, as the image has it and not listed.
TEST(PendingAlone, CarryTakesChangesFromTheImageAndTheRestAsHeld)
{
    struct TCase
    {
        const char *Name;
        bool OnChip;
        uint32_t Address;
        std::vector<uint32_t> Pending, Unshown, NotHeld;
        std::vector<uint8_t> Bytes;   // image i: 0xA0 + i; held: 0x50 + i
        std::vector<uint32_t> Unknown;
    };
    const TCase cases[] = {
        {"the maps' first bytes", false, 0, {1}, {}, {3}, {0x50, 0xA1, 0x52, 0xA3}, {3}},
        {"an unshown change goes as a pending one", false, 0, {}, {0, 2}, {}, {0xA0, 0x51, 0xA2, 0x53}, {}},
        {"the maps' end into the first record", false, 71678, {71679}, {}, {71680}, {0x50, 0xA1, 0xA2, 0x53}, {71680}},
        {"the held memory's end off chip", false, kOffEnd - 2, {kOffEnd - 2}, {}, {}, {0xA0, 0x51, 0xA2, 0xA3}, {}},
        {"the held memory's start on chip", true, kOnFirst - 2, {}, {}, {kOnFirst}, {0xA0, 0xA1, 0xA2, 0x53}, {kOnFirst}},
        {"block 2's last byte into the parameter block", true, kParams - 1, {kParams}, {}, {}, {0x50, 0xA1, 0x52, 0x53}, {}},
        {"the held memory's end on chip", true, kOnEnd - 1, {}, {}, {}, {0x50, 0xA1, 0xA2, 0xA3}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAlone t;
        for (const uint32_t a : c.Pending) t.Ledger.NoteChange(c.OnChip, a, 1, true);
        for (const uint32_t a : c.Unshown) t.Ledger.NoteChange(c.OnChip, a, 1, false);
        const std::vector<uint8_t> image{0xA0, 0xA1, 0xA2, 0xA3};
        const auto held = [&](bool On, uint32_t A) -> std::optional<uint8_t> {
            EXPECT_EQ(On, c.OnChip);
            if (std::find(c.NotHeld.begin(), c.NotHeld.end(), A) != c.NotHeld.end()) return std::nullopt;
            return uint8_t(0x50 + (A - c.Address));
        };
        const TPendingChanges::TCarried carried = t.Ledger.Carry(c.OnChip, c.Address, image, held);
        EXPECT_EQ(carried.Bytes, c.Bytes);
        EXPECT_EQ(carried.Unknown, c.Unknown);
    }
}

// ---------------------------------------------------------------- what is read first

// A write around a change reads first each block with a byte that is neither a change
// nor current: from that byte on, kept inside the memory the program holds. A current
// byte is not read again; a read that fails leaves every change of the write pending,
// sets the errors and tells the tuner; bytes another writer changed since the program
// read them are taken into the image (in the program's order) where the tuner made no
// change and the image still shows what was read, and only from the tune's own ECU.
TEST(PendingAlone, ReadAroundReadsWhatIsNotCurrentAndTakesWhatAnotherWriterChanged)
{
    struct TRange
    {
        uint32_t From;
        uint32_t Bytes;
    };
    struct TCase
    {
        const char *Name;
        bool OnChip;
        TRange Write;                     // the write around the changes
        std::vector<uint32_t> Changes;    // the tuner's (pending)
        std::vector<TRange> Current;      // read for the command under way (the rest: read before it)
        std::vector<uint32_t> OtherWriter; // changed in the ECU since they were read
        std::vector<uint32_t> ImagesOwn;  // the image differs from what was read (a tune opened)
        bool ReadFails = false;
        bool OwnEcu = true; // the ECU confirms it is the tune's
        std::vector<uint32_t> Reads;      // blocks read, by their first address
        std::vector<uint32_t> Taken;      // bytes the image takes from the ECU
        std::vector<uint32_t> ChangesAsRead = {}; // the tuner's, the image holding what was last read there
    };
    const qt::TPartEntry &maps = qt::PartOf(qt::TPartId::Map);
    const uint32_t records = qt::PartOf(qt::TPartId::Translations).Address;
    const uint32_t params = qt::PartOf(qt::TPartId::Parameter).Address;
    const uint32_t block2 = qt::PartOf(qt::TPartId::Block2).Address;
    const uint32_t paramsEnd = params + uint32_t(qt::PartOf(qt::TPartId::Parameter).Bytes);
    const TCase cases[] = {
        {"the parameter block's first byte, its block current", true, {params, 64}, {params}, {{params, 64}}, {}, {}, false, true, {}, {}},
        {"the parameter block's first byte, its block read before", true, {params, 64}, {params}, {}, {}, {}, false, true, {params + 1}, {}},
        {"the held memory's first byte on chip, a write from below it", true, {kOnFirst - 16, 32}, {kOnFirst + 8}, {}, {}, {}, false, true, {kOnFirst}, {}},
        // The parameter block's image ends with the calibration block, which is no part
        // of the tune: what another writer changed there is not taken.
        {"the parameter block's last byte", true, {paramsEnd - 64, 64}, {paramsEnd - 1}, {{paramsEnd - 64, 32}},
         {paramsEnd - 2, paramsEnd + 5}, {}, false, true, {paramsEnd - 32}, {paramsEnd - 2}},
        {"the held memory's last block on chip, half of it current", true, {kOnEnd - 64, 64}, {kOnEnd - 1},
         {{kOnEnd - 64, 32}}, {kOnEnd - 2}, {}, false, true, {kOnEnd - 64}, {}},
        {"the maps' first byte", false, {0, 256}, {0}, {}, {1, 255}, {}, false, true, {1}, {1, 255}},
        {"a stale byte in a current block", false, {512, 256}, {600}, {{512, 100}, {613, 155}}, {612}, {}, false, true, {612}, {612}},
        {"a block across the maps' end and the first record", false, {records - 128, 256}, {records - 1, records},
         {}, {records - 2, records + 1, records}, {}, false, true, {records - 128}, {records - 2, records + 1}},
        {"the held memory's last block off chip, clamped to it", false, {kOffEnd - 256, 256}, {kOffEnd - 1},
         {{kOffEnd - 256, 200}}, {kOffEnd - 3}, {}, false, true, {kOffEnd - 256}, {kOffEnd - 3}},
        {"a write of two blocks reads both", false, {maps.Address + 1024, 512}, {maps.Address + 1024}, {}, {}, {}, false, true,
         {maps.Address + 1025, maps.Address + 1281}, {}},
        {"the image's own byte stays", false, {0, 256}, {0}, {}, {5, 6}, {5}, false, true, {1}, {6}},
        {"another ECU: nothing taken", false, {0, 256}, {0}, {}, {5}, {}, false, false, {1}, {}},
        // Made while the ECU's byte was not known, the same value read there since.
        {"a change the image holds as last read stays the tuner's", false, {0, 256}, {}, {}, {5, 6}, {}, false, true, {0},
         {6}, {5}},
        {"a word of block 2 taken in the program's order", true, {block2, 64}, {block2 + 4}, {}, {block2 + 2, block2 + 4}, {}, false, true,
         {block2}, {block2 + 2}},
        {"a failed read on chip", true, {params + 64, 64}, {params + 70}, {}, {params + 71}, {}, true, true, {params + 64}, {}},
        {"a failed read off chip", false, {records, 256}, {records + 10}, {}, {}, {}, true, true, {records}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAlone t;
        TFakeEcu &ecu = t.Ecu;
        const bool on = c.OnChip;
        // Everything read before the command; some of it for the command under way.
        ecu.Know(on, qt::HeldFirst(on), qt::HeldSize(on), false);
        for (const TRange &r : c.Current) ecu.Know(on, r.From, r.Bytes, true);
        for (const uint32_t a : c.Changes) {
            ecu.SetImageAsEcu(on, a, uint8_t(ecu.ImageAsEcu(on, a) ^ 0x5A));
            t.Ledger.NoteChange(on, a, 1, false); // not shown yet: a failed read shows it
        }
        for (const uint32_t a : c.ChangesAsRead) t.Ledger.NoteChange(on, a, 1, false);
        for (const uint32_t a : c.ImagesOwn) ecu.SetImageAsEcu(on, a, uint8_t(ecu.ImageAsEcu(on, a) ^ 0x0F));
        for (const uint32_t a : c.OtherWriter) ecu.Ecu(on, a) = uint8_t(ecu.Ecu(on, a) ^ 0xF0);
        ecu.ReadsFail = c.ReadFails;
        ecu.Confirms = ecu.Own = c.OwnEcu;
        // The image before, as the ECU keeps it, over the write and a block either side.
        const uint32_t lo = std::max(qt::HeldFirst(on), c.Write.From > 256 ? c.Write.From - 256 : 0);
        const uint32_t hi = std::min(qt::HeldEnd(on), c.Write.From + c.Write.Bytes + 256);
        std::vector<uint8_t> before;
        for (uint32_t a = lo; a < hi; ++a) before.push_back(ecu.ImageAsEcu(on, a));

        const bool ok = t.Ledger.ReadAround(on, c.Write.From, c.Write.Bytes);

        EXPECT_EQ(ok, !c.ReadFails);
        std::vector<uint32_t> reads;
        for (const auto &[o, a] : ecu.Reads) {
            EXPECT_EQ(o, on);
            reads.push_back(a);
        }
        EXPECT_EQ(reads, c.Reads);
        std::vector<uint32_t> taken;
        for (const auto &[o, a] : ecu.Taken) taken.push_back(a);
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(taken, c.Taken);
        for (uint32_t a = lo; a < hi; ++a) {
            const bool took = std::find(c.Taken.begin(), c.Taken.end(), a) != c.Taken.end();
            EXPECT_EQ(ecu.ImageAsEcu(on, a), took ? ecu.Ecu(on, a) : before[a - lo]) << "image at " << a;
        }
        std::vector<uint32_t> changes = c.Changes;
        changes.insert(changes.end(), c.ChangesAsRead.begin(), c.ChangesAsRead.end());
        for (const uint32_t a : changes) {
            EXPECT_TRUE(t.Ledger.IsChange(on, a));
            EXPECT_EQ(t.Ledger.IsPending(on, a), c.ReadFails) << a;
        }
        if (c.ReadFails) {
            EXPECT_EQ(ecu.Errors, std::optional<bool>(true));
            EXPECT_EQ(ecu.Told, 1);
        } else {
            EXPECT_EQ(ecu.Errors, std::nullopt);
            EXPECT_EQ(ecu.Told, 0);
            // Every byte the write carries around its changes is known and current now.
            for (uint32_t a = std::max(c.Write.From, qt::HeldFirst(on)); a < c.Write.From + c.Write.Bytes; ++a)
                EXPECT_TRUE(t.Ledger.IsChange(on, a) || ecu.HeldCurrent(on, a)) << a;
        }
        EXPECT_TRUE(ecu.Writes.empty());
    }
}

// A failed read with nothing of the ECU's answered: no further block is asked for in
// the same write, and a change outside the write stays as it was.
TEST(PendingAlone, AFailedReadAsksNoMoreAndShowsOnlyTheWritesChanges)
{
    TAlone t;
    t.Ecu.Know(false, kOffFirst, qt::HeldSize(false), false);
    t.Ledger.NoteChange(false, 300, 1, false);
    t.Ledger.NoteChange(false, 900, 1, false); // outside the write
    t.Ecu.ReadsFail = true;
    EXPECT_FALSE(t.Ledger.ReadAround(false, 256, 512));
    ASSERT_EQ(t.Ecu.Reads.size(), 1u);
    EXPECT_EQ(t.Ecu.Reads.front().second, 256u);
    EXPECT_TRUE(t.Ledger.IsPending(false, 300));
    EXPECT_FALSE(t.Ledger.IsPending(false, 900));
    EXPECT_EQ(t.Ledger.Count(), 1u);
    // Off line nothing is asked of the ECU at all, and the same is said.
    TAlone off;
    off.Ecu.IsAttached = false;
    const uint32_t params = qt::PartOf(qt::TPartId::Parameter).Address;
    off.Ledger.NoteChange(true, params + 16, 1, false);
    EXPECT_FALSE(off.Ledger.ReadAround(true, params, 64));
    EXPECT_TRUE(off.Ecu.Reads.empty());
    EXPECT_TRUE(off.Ledger.IsPending(true, params + 16));
}

// ---------------------------------------------------------------- sending and dropping

// Sending the pending changes through the ECU's access alone: on chip each run of
// pending bytes (at most 64 a request, in the ECU's order), off chip each block that
// holds one, read first and carrying the ECU's own bytes around the change; all of it
// judged together before the first block; a block the ECU does not take twice stops the
// rest; a record the image's model does not have waits; nothing goes to another ECU.
TEST(PendingAlone, SendWritesOnlyThePendingRunsAndTheBlocksAroundThemOnce)
{
    struct TCase
    {
        const char *Name;
        std::vector<std::pair<bool, uint32_t>> Pending;
        std::vector<std::pair<bool, uint32_t>> OtherWriter; // changed in the ECU since read
        uint8_t ImageModel = 161;
        int WritesFailing = 0;
        bool Refuses = false;
        bool OwnEcu = true;
        std::vector<std::tuple<bool, uint32_t, size_t>> Writes; // on chip, address, bytes
        size_t Left = 0;                                        // pending afterwards
        int Restarts = 0;
        bool Failed = false;
        std::vector<std::pair<bool, uint32_t>> ImagesOwn = {}; // the image differs from the ECU (a tune opened)
        std::vector<std::pair<bool, uint32_t>> AskedOut = {};  // blocks whose read would wait out the reply horizon
    };
    const uint32_t params = qt::PartOf(qt::TPartId::Parameter).Address;
    const uint32_t records = qt::PartOf(qt::TPartId::Translations).Address;
    const uint32_t block2 = qt::PartOf(qt::TPartId::Block2).Address;
    const uint32_t block3 = qt::PartOf(qt::TPartId::Block3).Address;
    // A setting after whose change the ECU restarts.
    const uint32_t pullUp =
        params + quillon::accessors::RowOf(quillon::accessors::row_TriggerPullup).Location - qt::PartOf(qt::TPartId::Parameter).Location;
    std::vector<std::pair<bool, uint32_t>> run70;
    for (uint32_t i = 0; i < 70; ++i) run70.emplace_back(true, block3 + 256 + i);
    const TCase cases[] = {
        {"a run of 70 on-chip bytes goes in two requests", run70, {}, 161, 0, false, true,
         {{true, block3 + 256, 64}, {true, block3 + 320, 6}}, 0, 0},
        {"two runs with a byte between them", {{true, block2}, {true, block2 + 2}}, {}, 161, 0, false, true,
         {{true, block2, 1}, {true, block2 + 2, 1}}, 0, 0},
        {"a map byte goes in its block over the ECU's bytes", {{false, 300}}, {{false, 301}, {false, 511}}, 161, 0, false,
         true, {{false, 256, 256}}, 0, 0},
        {"the image's own bytes around a change go as the ECU holds them", {{false, 300}}, {}, 161, 0, false, true,
         {{false, 256, 256}}, 0, 0, false, {{false, 301}, {false, 256}}},
        {"the maps' last byte and the first record's first", {{false, records - 1}, {false, records}}, {{false, records + 1}},
         161, 0, false, true, {{false, records - 256, 256}, {false, records, 256}}, 0, 0},
        {"a seventh record waits where the image's model has six", {{false, records + 6 * 256}, {false, 40}}, {}, 81, 0,
         false, true, {{false, 0, 256}}, 1, 0},
        {"a change that restarts the ECU restarts it once at the end", {{true, pullUp}, {false, 5}}, {}, 161, 0, false, true,
         {{true, pullUp, 1}, {false, 0, 256}}, 0, 1},
        {"a map change alone restarts nothing", {{false, 5}}, {}, 161, 0, false, true, {{false, 0, 256}}, 0, 0},
        {"a block not taken twice stops the rest", {{false, 10}, {false, 1000}}, {}, 161, 2, false, true,
         {{false, 0, 256}, {false, 0, 256}}, 2, 0, true},
        {"a block taken at its second sending goes on", {{false, 10}, {false, 1000}}, {}, 161, 1, false, true,
         {{false, 0, 256}, {false, 0, 256}, {false, 768, 256}}, 0, 0},
        {"refused: nothing goes", {{false, 10}, {true, block3 + 256}}, {}, 161, 0, true, true, {}, 2, 0, true},
        {"another ECU: nothing goes", {{false, 10}}, {}, 161, 0, false, false, {}, 1, 0},
        // Map memory's first block asked every way within the link's reply horizon: its
        // changes go alone, unread, and the other writer's bytes there stay; the next
        // block is read and carried as ever.
        {"a block that cannot be read now sends its runs alone", {{false, 5}, {false, 6}, {false, 40}, {false, 300}},
         {{false, 0}, {false, 7}, {false, 301}}, 161, 0, false, true, {{false, 5, 2}, {false, 40, 1}, {false, 256, 256}}, 0,
         0, false, {}, {{false, 0}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAlone t;
        TFakeEcu &ecu = t.Ecu;
        for (const bool on : {false, true}) ecu.Know(on, qt::HeldFirst(on), qt::HeldSize(on), false);
        ecu.ImageModel = c.ImageModel;
        for (const auto &[on, a] : c.Pending) {
            ecu.SetImageAsEcu(on, a, uint8_t(ecu.ImageAsEcu(on, a) ^ 0x5A));
            t.Ledger.NoteChange(on, a, 1, true);
        }
        for (const auto &[on, a] : c.OtherWriter) ecu.Ecu(on, a) = uint8_t(ecu.Ecu(on, a) ^ 0xF0);
        for (const auto &[on, a] : c.ImagesOwn) ecu.SetImageAsEcu(on, a, uint8_t(ecu.ImageAsEcu(on, a) ^ 0x0F));
        ecu.WritesFailing = c.WritesFailing;
        ecu.AskedOut = c.AskedOut;
        ecu.Refuses = c.Refuses;
        ecu.Own = ecu.Confirms = c.OwnEcu;
        const std::vector<uint8_t> beforeOn = ecu.Memory(true), beforeOff = ecu.Memory(false);
        const auto before = [&](bool On, uint32_t A) { return (On ? beforeOn : beforeOff)[*qt::HeldIndex(On, A)]; };

        const bool all = t.Ledger.Send();

        EXPECT_EQ(all, c.Left == 0);
        EXPECT_EQ(t.Ledger.Count(), c.Left);
        std::vector<std::tuple<bool, uint32_t, size_t>> writes;
        for (const TWire &w : ecu.Writes) writes.emplace_back(w.OnChip, w.Address, w.Bytes.size());
        EXPECT_EQ(writes, c.Writes);
        EXPECT_EQ(ecu.Restarts, c.Restarts);
        EXPECT_EQ(ecu.Errors, c.OwnEcu ? std::optional<bool>(c.Failed) : std::nullopt);
        EXPECT_EQ(ecu.Together, 0);
        for (const auto &[on, a] : c.OtherWriter)
            EXPECT_EQ(ecu.Ecu(on, a), before(on, a)) << "the other writer's byte at " << a;
        for (const auto &b : c.AskedOut)
            EXPECT_EQ(std::count(ecu.Reads.begin(), ecu.Reads.end(), b), 0) << "read, waiting out the horizon: " << b.second;
        // What a write lays in the ECU: a pending byte as the image has it, any other as
        // the ECU held it (another writer's bytes stay).
        for (const TWire &w : ecu.Writes)
            for (size_t i = 0; i < w.Bytes.size(); ++i) {
                const uint32_t a = w.Address + uint32_t(i);
                const bool change = std::find(c.Pending.begin(), c.Pending.end(), std::pair{w.OnChip, a}) != c.Pending.end();
                EXPECT_EQ(w.Bytes[i], change ? ecu.ImageAsEcu(w.OnChip, a) : before(w.OnChip, a)) << a;
            }
    }
}

// Dropping puts the ECU's bytes back into the image where changes are pending: from the
// held copy where known, else from a read of the block (a failed one leaves the change);
// a word's bytes land in the program's order; nothing is asked of another ECU.
TEST(PendingAlone, DropPutsTheEcusBytesBackWhereChangesArePending)
{
    const uint32_t block2 = qt::PartOf(qt::TPartId::Block2).Address;
    TAlone t;
    TFakeEcu &ecu = t.Ecu;
    const std::vector<std::pair<bool, uint32_t>> changed{{true, block2 + 2}, {true, block2 + 3}, {false, 70000}, {false, 100}};
    for (const auto &[on, a] : changed) {
        ecu.SetImageAsEcu(on, a, uint8_t(ecu.ImageAsEcu(on, a) ^ 0x5A));
        t.Ledger.NoteChange(on, a, 1, true);
    }
    ecu.Know(true, block2, 64, false); // the word's bytes known; the maps not
    // Another ECU: nothing read, nothing put back.
    ecu.Own = ecu.Confirms = false;
    EXPECT_FALSE(t.Ledger.Drop());
    EXPECT_TRUE(ecu.Reads.empty());
    EXPECT_EQ(t.Ledger.Count(), 4u);
    ecu.Own = ecu.Confirms = true;
    // The map block at 100 is read; the one at 70000 does not answer.
    ecu.Deaf = {{false, 69888}};
    EXPECT_FALSE(t.Ledger.Drop());
    EXPECT_EQ(ecu.Reads, (std::vector<std::pair<bool, uint32_t>>{{false, 0}, {false, 69888}}));
    EXPECT_EQ(t.Ledger.Count(), 1u);
    EXPECT_TRUE(t.Ledger.IsPending(false, 70000));
    for (const auto &[on, a] : {std::pair{true, block2 + 2}, std::pair{true, block2 + 3}, std::pair{false, 100u}})
        EXPECT_EQ(ecu.ImageAsEcu(on, a), ecu.Ecu(on, a)) << a;
    EXPECT_TRUE(ecu.Writes.empty());
}

} // namespace pending_alone_test
