#pragma once
// TPendingChanges: the tuner's changes to the tune's ECU memory, and what a write of
// them may carry to the ECU. One per link (TVykComPort owns it); the link's setters,
// block writes and reads keep it, and every partial write asks it what to send. It
// reaches the ECU, the held copy and the images only through TEcuAccess (EcuAccess.h),
// so it is built and tested without a link.
//
// What is a change. A byte of the tune's ECU memory (the parameter block, on-chip
// blocks 2 and 3, the maps, the translation records; addresses as the ECU names them,
// a word's two bytes each) is the tuner's change from the moment a setter stores a
// value there the ECU is not known to hold, until the ECU confirms a write of it, the
// value is stored back as the ECU holds it, a whole read or an opened tune replaces
// the image (Forget), or the tuner drops it (Drop). A change is
//  - pending: an ECU was seen on the link and does not hold it. Pending changes are
//    what the tuner is shown as not in the ECU (Count, IsPending, the listeners);
//  - unshown: stored before any ECU was seen on the link. There is no ECU to be behind
//    (the tuner is not shown it), but it is still the tuner's: a write that carries its
//    byte sends it from the image. It becomes pending when a write of it fails or
//    cannot go.
//
// What a write carries (Carry). A partial write (a map commit, an on-chip range, a
// translation record, sending pending work) sends whole blocks, but only two kinds of
// bytes in them: the changes, from the image, and around them bytes as the ECU holds
// them at that moment. A byte read or written in the same command is taken from the
// link's held copy; every other one (read or written by the program some time ago and
// perhaps changed by another writer since, or not known at all: the copy emptied by a
// loss, another ECU, off line and on line again, or never read) is read from the ECU
// first, in the same command (ReadAround), and the change laid over what the ECU
// holds; a read that fails sends nothing, and the change stays pending and shown. A
// byte the ECU holds otherwise than the image (an opened tune never written, an ECU
// changed behind the program) that the tuner did not change goes as the ECU holds it;
// the image keeps its own. The write rule (TEcuAccess::Refused) then judges what is
// actually sent. A write of the changes alone (a cell, a setting) carries nothing
// around them and reads nothing.
// The whole-tune write (Write To ECU) is not partial: it sends the whole image by the
// tuner's choice, and does not ask this.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "EcuAccess.h"

class TPendingChanges
{
public:
    using TWire = TEcuAccess::TWire;

    explicit TPendingChanges(TEcuAccess &Ecu) : FEcu(Ecu) {}
    TPendingChanges(const TPendingChanges &) = delete;
    TPendingChanges &operator=(const TPendingChanges &) = delete;

    // ----- the bookkeeping -----
    // Bytes at Address are a change: pending (Shown) or unshown.
    void NoteChange(bool OnChip, uint32_t Address, size_t Bytes, bool Shown);
    // Bytes at Address are no change any more (the ECU took them, or holds them).
    void Clear(bool OnChip, uint32_t Address, size_t Bytes);
    // The unshown changes among Bytes at Address become pending.
    void Show(bool OnChip, uint32_t Address, size_t Bytes);
    // Every change gone (a whole read or an opened tune replaced the image).
    void Forget();
    bool IsChange(bool OnChip, uint32_t Address) const { return StateAt(OnChip, Address) != kNone; }
    bool IsPending(bool OnChip, uint32_t Address) const { return StateAt(OnChip, Address) == kPending; }
    // Pending bytes, and the first of them (ECU addresses).
    size_t Count() const { return FCount; }
    std::vector<std::pair<bool, uint32_t>> Addresses(size_t Most) const;
    // Told whenever Count changes (many times in one command: a listener gathers them).
    int AddListener(std::function<void()> Listener);
    void RemoveListener(int Id);

    // ----- what a write carries -----
    // What the ECU is known to hold at an address (none: not known).
    using THeld = std::function<std::optional<uint8_t>(bool OnChip, uint32_t Address)>;
    struct TCarried
    {
        std::vector<uint8_t> Bytes;    // what the write sends
        std::vector<uint32_t> Unknown; // addresses that are no change and not known
    };
    // The write of Image (the image's bytes at Address, as the ECU keeps them) as it
    // may go: each change from Image, each other byte as Held says the ECU holds it; an
    // unknown byte keeps Image's and is listed.
    TCarried Carry(bool OnChip, uint32_t Address, std::span<const uint8_t> Image, const THeld &Held) const;

    // ----- on the link -----
    // A setter stored Value at Location (a parameter location, an on-chip address of
    // blocks 2 and 3, or map memory): a change unless the ECU is known to hold it;
    // pending once an ECU was seen on the link, unshown before.
    void NoteStored(uint32_t Location, bool OnChip, bool Word, uint16_t Value);
    // A translation writer stored Bytes at the off-chip Address: each byte a change
    // unless the ECU is known to hold it.
    void NoteTranslationStored(uint32_t Address, std::span<const uint8_t> Bytes);
    bool LocationPending(uint32_t Location, bool OnChip, bool Word) const;
    // Reads from the ECU each block (64 bytes on chip, 256 off) of [Address, Address +
    // Size) that holds a byte that is no change and not known. True when every such
    // byte is known afterwards; otherwise the changes there become pending, the link's
    // error flags are set, the tuner is told, and nothing of it may be sent.
    //
    // A byte the ECU is known to hold is read again unless it is current
    // (TEcuAccess::HeldCurrent): another writer may have changed it since it was
    // read. Where the read finds a byte otherwise than the program last read it, and
    // the tuner made no change there, the image takes the ECU's byte (the screens and
    // the tuner are told at the command's end).
    bool ReadAround(bool OnChip, uint32_t Address, size_t Size);
    // Whether a write of [Address, Address + Size) carrying the ECU's bytes around its
    // changes could go now without waiting for a way of asking to leave the link's reply
    // horizon: the blocks ReadAround reads first, and where an identical write is
    // within the horizon, the write's own read-back.
    bool WholeGoesNow(bool OnChip, uint32_t Address, size_t Size) const;
    // The writes Carried (a write of Carry's bytes) goes as: itself where WholeGoesNow
    // (ReadAround first); else each run of its changes alone, carrying nothing of the
    // ECU's and needing no read around it. The first bytes of a memory area have three
    // ways of being asked; a write there is not held back until one leaves the horizon.
    std::vector<TWire> AsTheyGo(const TWire &Carried) const;
    // Sends the pending changes to the ECU they were made for, all of them judged by the
    // write rule together first: on chip each run of pending bytes (at most 64 a
    // request), off chip each 256-byte map block and each translation record (of those
    // the image's model has) that holds one, carrying around its changes what the ECU
    // holds (ReadAround first). A block the ECU does not take goes once more; one it
    // still does not take ends the sending. The ECU restarts once at the end where a
    // change sent restarts it. True when nothing is left pending.
    // Hold: bytes that wait for something else to go first (a change of a map's layout
    // the ECU has not taken): nothing of them goes, nor of an off-chip block holding one.
    struct THoldBack
    {
        std::vector<uint32_t> OffChip;                         // off-chip addresses
        std::vector<std::pair<uint32_t, uint32_t>> OnChip;     // on-chip ranges, first and count
        bool Holds(bool OnChip, uint32_t Address, size_t Bytes) const;
    };
    bool Send(const THoldBack &Hold = {});
    // Puts what the ECU holds back into the image wherever a change is pending (the
    // tuner drops them): from the held copy where it is known, else from a read of the
    // block; a byte whose block did not arrive stays. True when nothing is left pending.
    bool Drop();
    // The attached ECU is the one the tune and its changes were made for, its identity
    // read first where a loss left it unknown: nothing pending is sent or dropped where
    // it is not. Kept here alone: the link's callers (a map's kept change, Drop
    // Changes) ask it through the link (TVykComPort::PendingWorkEcuConfirmed).
    bool TunesOwnConfirmed();

private:
    enum : uint8_t { kNone = 0, kPending = 1, kUnshown = 2 };
    static std::optional<size_t> IndexOf(bool OnChip, uint32_t Address);
    uint8_t StateAt(bool OnChip, uint32_t Address) const;
    std::vector<uint8_t> &StatesFor(bool OnChip);
    void Set(bool OnChip, uint32_t Address, size_t Bytes, uint8_t To, bool OnlyUnshown);
    void Tell();
    // The first block ReadAround reads of [From, End): from the first byte that is no
    // change, not current and in the held copy (none: nothing to read).
    std::optional<uint32_t> NextReadAround(bool OnChip, uint32_t From, uint32_t End) const;
    // The image takes the bytes Now read at Address that differ from Before (what the
    // program last read there) where the tuner made no change.
    void TakeChangedBehind(bool OnChip, uint32_t Address, std::span<const std::optional<uint8_t>> Before,
                           std::span<const uint8_t> Now);

    bool KnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const;

    TEcuAccess &FEcu;
    std::vector<uint8_t> FOn, FOff; // a state per byte (empty: none)
    size_t FCount = 0;              // pending bytes
    bool FSending = false;
    std::vector<std::pair<int, std::function<void()>>> FListeners;
    int FNextListener = 1;
};
