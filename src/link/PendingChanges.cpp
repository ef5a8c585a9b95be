// The tuner's changes and what a write of them carries (see PendingChanges.h).

#include "PendingChanges.h"

#include <algorithm>
#include <array>
#include <utility>

#include "TuneParts.h"
#include "TuneWords.h"
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace {

namespace qt = quillon::tune;

// The block a read around a change asks for: 64 bytes on chip, 256 off.
uint32_t ReadBlockSize(bool OnChip) { return OnChip ? 64 : 256; }

// Opens the link's judging of writes together for as long as it lives.
class TWritesTogether
{
public:
    explicit TWritesTogether(TEcuAccess &Ecu) : FEcu(Ecu) { FEcu.OpenWriteTogether(); }
    ~TWritesTogether() { FEcu.CloseWriteTogether(); }
    TWritesTogether(const TWritesTogether &) = delete;
    TWritesTogether &operator=(const TWritesTogether &) = delete;

private:
    TEcuAccess &FEcu;
};

// Whether a run of on-chip bytes holds a setting after whose change the ECU restarts
// (after its own write, or after the cylinder set-up worked out from it), or the bytes
// that set-up works out: sent later, the change restarts the ECU all the same.
bool RestartsTheEcu(uint32_t Address, size_t Bytes)
{
    namespace qa = quillon::accessors;
    const auto covers = [&](uint32_t Loc, size_t Size) {
        // The parameter block's locations as the ECU numbers them; blocks 2 and 3
        // are named by their addresses already.
        const qt::TPartEntry &parameters = qt::PartOf(qt::TPartId::Parameter);
        const uint32_t a = Loc >= parameters.Location && Loc < parameters.Location + parameters.ImageBytes
                               ? Loc - parameters.Location + parameters.Address
                               : Loc;
        return a < Address + Bytes && Address < a + Size;
    };
    if (covers(3499, 5)) return true;
    for (const qa::Row &r : qa::kRows) {
        if (r.form != qa::Form::Value || (r.kind != qa::Kind::ON8 && r.kind != qa::Kind::ON16)) continue;
        const bool setUp = std::any_of(r.rules.chain.begin(), r.rules.chain.end(),
                                       [](const qa::Step &s) { return s.action == qa::Action::CylindersInitialisation; });
        if ((r.rules.Has(qa::fReset | qa::fResetLast) || setUp) && covers(r.Location, r.kind == qa::Kind::ON16 ? 2 : 1))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- the bookkeeping

std::optional<size_t> TPendingChanges::IndexOf(bool OnChip, uint32_t Address)
{
    return quillon::tune::HeldIndex(OnChip, Address);
}

bool TPendingChanges::KnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const
{
    for (size_t i = 0; i < Bytes.size(); ++i)
        if (FEcu.HeldByte(OnChip, Address + uint32_t(i)) != Bytes[i]) return false;
    return !Bytes.empty();
}

bool TPendingChanges::TunesOwnConfirmed()
{
    if (FEcu.TunesOwn()) return true;
    // Lost since the identity was read: whatever answers now says who it is first.
    if (!FEcu.IdentityKnown()) FEcu.ConfirmIdentity();
    return FEcu.TunesOwn();
}

uint8_t TPendingChanges::StateAt(bool OnChip, uint32_t Address) const
{
    const std::vector<uint8_t> &s = OnChip ? FOn : FOff;
    const std::optional<size_t> at = IndexOf(OnChip, Address);
    return s.empty() || !at ? uint8_t(kNone) : s[*at];
}

std::vector<uint8_t> &TPendingChanges::StatesFor(bool OnChip)
{
    std::vector<uint8_t> &s = OnChip ? FOn : FOff;
    if (s.empty()) s.assign(quillon::tune::HeldSize(OnChip), kNone);
    return s;
}

void TPendingChanges::Set(bool OnChip, uint32_t Address, size_t Bytes, uint8_t To, bool OnlyUnshown)
{
    if ((OnChip ? FOn : FOff).empty() && To == kNone) return;
    std::vector<uint8_t> &s = StatesFor(OnChip);
    const size_t before = FCount;
    for (size_t i = 0; i < Bytes; ++i) {
        const std::optional<size_t> at = IndexOf(OnChip, Address + uint32_t(i));
        if (!at || s[*at] == To || (OnlyUnshown && s[*at] != kUnshown)) continue;
        if (s[*at] == kPending) --FCount;
        if (To == kPending) ++FCount;
        s[*at] = To;
    }
    if (FCount != before) Tell();
}

void TPendingChanges::NoteChange(bool OnChip, uint32_t Address, size_t Bytes, bool Shown)
{
    Set(OnChip, Address, Bytes, Shown ? kPending : kUnshown, false);
}

void TPendingChanges::Clear(bool OnChip, uint32_t Address, size_t Bytes) { Set(OnChip, Address, Bytes, kNone, false); }

void TPendingChanges::Show(bool OnChip, uint32_t Address, size_t Bytes) { Set(OnChip, Address, Bytes, kPending, true); }

void TPendingChanges::Forget()
{
    const bool had = FCount != 0;
    FOn.clear();
    FOff.clear();
    FCount = 0;
    if (had) Tell();
}

std::vector<std::pair<bool, uint32_t>> TPendingChanges::Addresses(size_t Most) const
{
    std::vector<std::pair<bool, uint32_t>> out;
    for (size_t i = 0; i < FOn.size() && out.size() < Most; ++i)
        if (FOn[i] == kPending) out.emplace_back(true, quillon::tune::HeldFirst(true) + uint32_t(i));
    for (size_t i = 0; i < FOff.size() && out.size() < Most; ++i)
        if (FOff[i] == kPending) out.emplace_back(false, quillon::tune::HeldFirst(false) + uint32_t(i));
    return out;
}

int TPendingChanges::AddListener(std::function<void()> Listener)
{
    FListeners.emplace_back(FNextListener, std::move(Listener));
    return FNextListener++;
}

void TPendingChanges::RemoveListener(int Id)
{
    std::erase_if(FListeners, [Id](const auto &L) { return L.first == Id; });
}

void TPendingChanges::Tell()
{
    // A listener may remove itself (or another) while told.
    const auto listeners = FListeners;
    for (const auto &[id, listener] : listeners)
        if (listener) listener();
}

// ---------------------------------------------------------------- what a write carries

TPendingChanges::TCarried TPendingChanges::Carry(bool OnChip, uint32_t Address, std::span<const uint8_t> Image,
                                                 const THeld &Held) const
{
    TCarried out;
    out.Bytes.assign(Image.begin(), Image.end());
    for (size_t i = 0; i < Image.size(); ++i) {
        const uint32_t at = Address + uint32_t(i);
        // Memory the held copy does not cover goes as the image holds it: the tune's
        // memory is all covered.
        if (!IndexOf(OnChip, at) || IsChange(OnChip, at)) continue;
        if (const std::optional<uint8_t> held = Held ? Held(OnChip, at) : std::nullopt) out.Bytes[i] = *held;
        else out.Unknown.push_back(at);
    }
    return out;
}

// ---------------------------------------------------------------- on the link

void TPendingChanges::NoteStored(uint32_t Location, bool OnChip, bool Word, uint16_t Value)
{
    // As the ECU keeps it: a word high byte first.
    const std::array<uint8_t, 2> wire{uint8_t(Word ? Value >> 8 : Value), uint8_t(Value)};
    const std::span<const uint8_t> kept = std::span<const uint8_t>(wire).first(Word ? 2 : 1);
    const uint32_t address = OnChip ? qt::OnChipAddress(Location) : Location;
    // Put back as the ECU holds it, a value is no change. Otherwise it is the tuner's,
    // whether an ECU was seen or not; shown as behind the ECU once one was (an ECU that
    // went away or was replaced leaves the copy empty, but what the tuner stores
    // meanwhile is still behind it).
    if (KnownToHold(OnChip, address, kept)) Clear(OnChip, address, kept.size());
    else NoteChange(OnChip, address, kept.size(), FEcu.EcuSeen());
}

void TPendingChanges::NoteTranslationStored(uint32_t Address, std::span<const uint8_t> Bytes)
{
    // Byte by byte: a field rewritten with some of its bytes as the ECU holds them
    // leaves only the others changed.
    for (size_t i = 0; i < Bytes.size(); ++i) {
        const uint32_t at = Address + uint32_t(i);
        if (KnownToHold(false, at, Bytes.subspan(i, 1))) Clear(false, at, 1);
        else NoteChange(false, at, 1, FEcu.EcuSeen());
    }
}

bool TPendingChanges::LocationPending(uint32_t Location, bool OnChip, bool Word) const
{
    const uint32_t address = OnChip ? qt::OnChipAddress(Location) : Location;
    for (uint32_t i = 0; i < (Word ? 2u : 1u); ++i)
        if (IsPending(OnChip, address + i)) return true;
    return false;
}

std::optional<uint32_t> TPendingChanges::NextReadAround(bool OnChip, uint32_t From, uint32_t End) const
{
    const uint32_t block = ReadBlockSize(OnChip);
    const uint32_t first = quillon::tune::HeldFirst(OnChip), end = quillon::tune::HeldEnd(OnChip);
    for (uint32_t at = From; at < End; ++at)
        if (IndexOf(OnChip, at) && !IsChange(OnChip, at) && !FEcu.HeldCurrent(OnChip, at))
            // The block from this byte on, inside the memory the copy covers.
            return std::max(first, std::min(at, end - block));
    return std::nullopt;
}

bool TPendingChanges::WholeGoesNow(bool OnChip, uint32_t Address, size_t Size) const
{
    const uint32_t block = ReadBlockSize(OnChip), end = Address + uint32_t(Size);
    std::vector<std::pair<uint32_t, size_t>> reads;
    for (std::optional<uint32_t> start = NextReadAround(OnChip, Address, end); start;
         start = NextReadAround(OnChip, *start + block, end))
        reads.emplace_back(*start, block);
    if (FEcu.WriteReadBack(OnChip, Address)) reads.emplace_back(Address, Size);
    return reads.empty() || FEcu.ReadableNow(OnChip, reads);
}

std::vector<TPendingChanges::TWire> TPendingChanges::AsTheyGo(const TWire &Carried) const
{
    if (WholeGoesNow(Carried.OnChip, Carried.Address, Carried.Bytes.size())) return {Carried};
    std::vector<TWire> runs;
    for (size_t i = 0; i < Carried.Bytes.size();) {
        size_t end = i;
        while (end < Carried.Bytes.size() && IsChange(Carried.OnChip, Carried.Address + uint32_t(end))) ++end;
        if (end > i)
            runs.push_back(TWire{Carried.OnChip, Carried.Address + uint32_t(i),
                                 {Carried.Bytes.begin() + std::ptrdiff_t(i), Carried.Bytes.begin() + std::ptrdiff_t(end)}});
        i = end + 1;
    }
    return runs;
}

bool TPendingChanges::ReadAround(bool OnChip, uint32_t Address, size_t Size)
{
    const uint32_t block = ReadBlockSize(OnChip);
    bool ok = true;
    for (std::optional<uint32_t> next = NextReadAround(OnChip, Address, Address + uint32_t(Size)); ok && next;) {
        const uint32_t start = *next;
        // What the program last read there, to tell what changed since.
        std::vector<std::optional<uint8_t>> before(block);
        for (uint32_t i = 0; i < block; ++i) before[i] = FEcu.HeldByte(OnChip, start + i);
        std::vector<uint8_t> scratch(block, 0);
        ok = FEcu.Attached() && FEcu.ReadBlock(OnChip, start, scratch);
        // What arrived is what the ECU holds, and current for the rest of this command.
        if (ok) {
            FEcu.NoteReadNow(OnChip, start, scratch);
            TakeChangedBehind(OnChip, start, before, scratch);
        }
        next = NextReadAround(OnChip, start + block, Address + uint32_t(Size));
    }
    if (!ok) {
        // Nothing of it goes: the tuner sees the changes as not in the ECU, and is told.
        Show(OnChip, Address, Size);
        FEcu.SetErrors(true);
        FEcu.TellReadAroundFailed();
    }
    return ok;
}

void TPendingChanges::TakeChangedBehind(bool OnChip, uint32_t Address, std::span<const std::optional<uint8_t>> Before,
                                        std::span<const uint8_t> Now)
{
    bool differs = false;
    for (size_t i = 0; i < Now.size() && !differs; ++i)
        differs = Before[i] && *Before[i] != Now[i] && !IsChange(OnChip, Address + uint32_t(i));
    // Bytes otherwise than read may be another ECU's that answers now: taken only from
    // the ECU the copy describes (another empties the copy, and nothing is taken).
    if (!differs || !FEcu.ConfirmIdentity() || !FEcu.TunesOwn()) return;
    for (const quillon::tune::TPartEntry &part : quillon::tune::kParts) {
        if (part.OnChip != OnChip) continue;
        const std::span<uint8_t> image = FEcu.PartImage(part.Id);
        // The bytes of the read inside this part that another writer changed since the
        // program last read them, where the image still shows what was read and the
        // tuner made no change.
        std::vector<uint8_t> wire;
        std::vector<uint8_t> put;
        for (size_t i = 0; i < Now.size(); ++i) {
            const uint32_t at = Address + uint32_t(i);
            if (at < part.Address || at >= part.Address + part.Bytes) continue;
            if (!Before[i] || *Before[i] == Now[i] || IsChange(OnChip, at)) continue;
            if (wire.empty()) {
                wire.assign(image.begin(), image.end());
                qt::TurnWords(part.Blk, wire);
                put.assign(wire.size(), 0);
            }
            const size_t off = at - part.Address;
            if (wire[off] != *Before[i]) continue; // the image's own (a tune opened, not written)
            wire[off] = Now[i];
            put[off] = 1;
            FEcu.NoteTakenFromEcu(OnChip, at);
        }
        if (wire.empty()) continue;
        std::vector<uint8_t> back(wire);
        qt::TurnWords(part.Blk, back);
        qt::TurnMarksAs(part.Blk, wire, put);
        for (size_t j = 0; j < put.size(); ++j)
            if (put[j]) image[j] = back[j];
    }
}

bool TPendingChanges::THoldBack::Holds(bool On, uint32_t Address, size_t Bytes) const
{
    const uint64_t end = uint64_t(Address) + Bytes;
    if (On)
        return std::any_of(OnChip.begin(), OnChip.end(), [&](const std::pair<uint32_t, uint32_t> &r) {
            return r.first < end && Address < uint64_t(r.first) + r.second;
        });
    return std::any_of(OffChip.begin(), OffChip.end(), [&](uint32_t a) { return Address <= a && a < end; });
}

bool TPendingChanges::Send(const THoldBack &Hold)
{
    using TWire = TEcuAccess::TWire;
    if (FCount == 0) return true;
    if (!FEcu.Attached() || FSending) return false;
    // Pending work goes only to the ECU it was made for, never to another unasked.
    if (!TunesOwnConfirmed()) return false;
    // An aux output's mode decides which fields of its record the rule holds, and how
    // it reads them: a pending mode is judged with the record as the ECU holds it.
    const qt::TPartEntry &parameters = qt::PartOf(qt::TPartId::Parameter);
    for (size_t n = 0; n < 8; ++n) {
        const uint32_t mode = parameters.Address + uint32_t(qt::AuxOutRecordOffset(n));
        if (IsPending(true, mode) && !ReadAround(true, mode, 48)) return false;
    }
    FSending = true;
    const auto pendingIn = [this](bool OnChip, uint32_t From, size_t Count) {
        for (size_t i = 0; i < Count; ++i)
            if (IsPending(OnChip, From + uint32_t(i))) return true;
        return false;
    };
    std::vector<TWire> blocks;
    // On chip, each run of pending bytes on its own (at most 64 bytes a request), as the
    // ECU keeps them (words turned): a whole block would also carry bytes nobody
    // changed.
    for (const qt::TPartEntry &part : qt::kParts) {
        // The parts the ECU takes from a whole write, as far as it takes them.
        const size_t bytes = part.WholeWrite(FEcu.WriteModels());
        if (!part.OnChip || !pendingIn(true, part.Address, bytes)) continue;
        const std::span<const uint8_t> image = FEcu.PartImage(part.Id);
        std::vector<uint8_t> wire(image.begin(), image.end());
        qt::TurnWords(part.Blk, wire);
        for (size_t i = 0; i < bytes;) {
            if (!IsPending(true, part.Address + uint32_t(i)) || Hold.Holds(true, part.Address + uint32_t(i), 1)) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < bytes && end - i < 64 && IsPending(true, part.Address + uint32_t(end)) &&
                   !Hold.Holds(true, part.Address + uint32_t(end), 1))
                ++end;
            blocks.push_back(
                TWire{true, part.Address + uint32_t(i), {wire.begin() + std::ptrdiff_t(i), wire.begin() + std::ptrdiff_t(end)}});
            i = end;
        }
    }
    // Off chip, the maps in 256-byte blocks; then each translation record whole (records
    // the image's model does not have wait). Each carries its changes and, around them,
    // what the ECU holds: a block holding a byte not known is read first. Where that
    // read would have to wait for a way of asking to leave the link's reply horizon (the
    // first bytes of map memory, read three times within it), the block's changes go
    // alone instead, each run of them in a write of its own that carries nothing of the
    // ECU's and needs no read.
    bool ok = true;
    std::vector<std::pair<const qt::TPartEntry *, uint32_t>> offBlocks; // the part, the block's first address
    for (const qt::TPartId id : {qt::TPartId::Map, qt::TPartId::Translations}) {
        const qt::TPartEntry &part = qt::PartOf(id);
        const size_t bytes = id == qt::TPartId::Map ? part.Bytes : part.WholeWrite(FEcu.WriteModels());
        for (uint32_t at = part.Address; at < part.Address + bytes; at += part.BlockSize)
            if (pendingIn(false, at, part.BlockSize) && !Hold.Holds(false, at, part.BlockSize)) offBlocks.emplace_back(&part, at);
    }
    for (const auto &[part, at] : offBlocks)
        if (ok && WholeGoesNow(false, at, part->BlockSize)) ok = ReadAround(false, at, part->BlockSize);
    // Each part in the ECU's order (the maps' words turned), built once.
    std::vector<uint8_t> wire;
    const qt::TPartEntry *turned = nullptr;
    for (size_t i = 0; ok && i < offBlocks.size(); ++i) {
        const auto &[part, at] = offBlocks[i];
        if (part != turned) {
            const std::span<const uint8_t> image = FEcu.PartImage(part->Id);
            wire.assign(image.begin(), image.end());
            qt::TurnWords(part->Blk, wire);
            turned = part;
        }
        const std::span<const uint8_t> block = std::span<const uint8_t>(wire).subspan(at - part->Address, part->BlockSize);
        const TWire carried{false, at, Carry(false, at, block, [this](bool On, uint32_t At) { return FEcu.HeldByte(On, At); }).Bytes};
        for (TWire &w : AsTheyGo(carried)) blocks.push_back(std::move(w));
    }
    ok = ok && !blocks.empty();
    // The blocks are judged together: one is never refused for the state between them.
    const TWritesTogether together(FEcu);
    ok = ok && !FEcu.Refused(blocks);
    // A block the ECU does not take is sent once more; one it still does not take ends
    // the sending: the ECU is most likely gone again, and the rest waits for it.
    for (size_t i = 0; ok && i < blocks.size(); ++i) {
        bool sent = false;
        for (int t = 0; t < 2 && !sent; ++t) sent = FEcu.WriteBlock(blocks[i]);
        ok = sent;
    }
    // The changes that restart the ECU where they are made restart it once they land.
    if (ok && std::any_of(blocks.begin(), blocks.end(),
                          [](const TWire &b) { return b.OnChip && RestartsTheEcu(b.Address, b.Bytes.size()); }))
        FEcu.Restart();
    FSending = false;
    FEcu.SetErrors(!ok);
    return FCount == 0;
}

bool TPendingChanges::Drop()
{
    if (FCount == 0) return true;
    if (!FEcu.Attached() || FSending) return false;
    // Only the ECU the changes were made for holds what they replace.
    if (!TunesOwnConfirmed()) return false;
    // The ECU's tune memory as the image keeps it: each part's bytes are read in its
    // blocks, as block requests name them.
    for (const qt::TPartEntry *listed : qt::PartsListed()) {
        const qt::TPartEntry &part = *listed;
        const std::span<uint8_t> image = FEcu.PartImage(part.Id);
        std::vector<size_t> pending;
        for (size_t i = 0; i < part.Bytes; ++i)
            if (IsPending(part.OnChip, part.Address + uint32_t(i))) pending.push_back(i);
        if (pending.empty()) continue;
        // A block holding a byte whose value in the ECU is not known is read (the read
        // notes what the ECU holds); each block once.
        size_t lastRead = SIZE_MAX;
        for (const size_t i : pending) {
            const size_t block = i / part.BlockSize;
            if (FEcu.HeldByte(part.OnChip, part.Address + uint32_t(i)) || block == lastRead) continue;
            lastRead = block;
            std::vector<uint8_t> scratch(part.BlockSize);
            (void)FEcu.ReadBlock(part.OnChip, part.Address + uint32_t(block * part.BlockSize), scratch);
        }
        // The held bytes go in in the ECU's order and come back in the image's as a read
        // would bring them, with the modes the ECU holds. A byte nobody changed keeps
        // what it says in the ECU's order: where a mode put back reads an aux output's
        // record otherwise, its bytes turn in the image as they did when the mode was
        // set (AccessorEngine.h, TurnRecordForMode); elsewhere it stays as it is.
        std::vector<uint8_t> wire(image.begin(), image.end());
        qt::TurnWords(part.Blk, wire);
        for (const size_t i : pending) {
            const uint32_t at = part.Address + uint32_t(i);
            const std::optional<uint8_t> held = FEcu.HeldByte(part.OnChip, at);
            if (!held) continue;
            wire[i] = *held;
            Clear(part.OnChip, at, 1);
        }
        qt::TurnWords(part.Blk, wire);
        std::copy(wire.begin(), wire.end(), image.begin());
    }
    return FCount == 0;
}
