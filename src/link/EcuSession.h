#pragma once
// TEcuSession: which ECU the tune and the pending work belong to, and what the ECU on
// the line is known to hold. The link (TVykComPort) owns one and does the reading; the
// session only keeps and compares what was read.
//
// What it promises:
// - The owner: the identity of the ECU the tune and the pending work were made for
//   (its model and firmware from the version block; its serial, MAC address, address,
//   level and name from the calibration block). It outlives every loss: the link lost
//   or started over, taken off line and on line, another destination. Only the tuner
//   makes another ECU the owner (Adopt): a whole read or a whole write of it, or an
//   answer to the question that names both.
// - The attached identity: what the ECU on the line said since the link last lost it.
//   A loss makes it unknown until the identity is read again.
// - OwnerAttached: the ECU on the line is the one the pending work was made for (its
//   identity read since the last loss and the owner's, or no owner yet). Nothing
//   pending may be sent where it is false: an ECU that answers with another identity,
//   at the same address or at another, is another ECU.
// - The held copy: what the attached ECU is known to hold, byte by byte, as its own
//   memory keeps it (words high byte first): set by every block read and confirmed
//   write, forgotten over a write that may or may not have landed. It empties on every
//   loss and whenever the attached identity changes; a location not read since is
//   unknown.
// - The copy before the loss: what the copy knew of an ECU whose identity it knew when
//   the link lost it, kept with that identity (each loss of the same ECU adds what the
//   copy knew since; a write that may have landed forgets its bytes there too). What
//   is kept of the owner stays through the visit of another ECU not made the owner. When
//   the same identity answers again, what it holds now is compared with it: an ECU
//   re-flashed with another tune says the same identity but holds other bytes.
// - How current a held byte is: another writer (a tool of its own on the ECU's other
//   port) may change the ECU at any time while the link is up, whoever wrote a byte
//   last, so what the copy holds may be old by the next command, even where the
//   program's own confirmed write put it there. A byte is current only for the command
//   under way, once that command read it or its own confirmed write put it there
//   (EndCommand ends that; a read that finds it otherwise ends it at once).

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "EcuRecords.h"

class TEcuSession
{
public:
    // The held copy covers the tune's parts (TuneParts.h: HeldIndex); the index of an
    // address in it, when it covers it.
    static std::optional<size_t> HeldIndex(bool OnChip, uint32_t Address);

    struct TIdentity
    {
        // The version block's first four bytes: model, version, release, build.
        std::array<uint8_t, 4> Version{};
        // The calibration block but the bytes the link writes itself (tune lock, layout flag).
        std::array<uint8_t, 48> Cal{};
        bool operator==(const TIdentity &) const = default;
        uint8_t Model() const { return Version[0]; }
        QString Serial() const;   // "25.12345"
        QString Firmware() const; // "22.0"
        // "serial 25.12345, firmware 22.0" (the model too where Other's differs)
        QString Text(const TIdentity *Other = nullptr) const;
    };
    // The calibration block as the identity keeps it.
    static std::array<uint8_t, 48> CalIdentity(const TCalMemory &Cal);

    // ---- identity ----
    // An identity block read from the ECU on the line. One that differs from what that
    // ECU said before (another ECU, or the same one re-flashed) empties the copy.
    void NoteVersionBlock(std::span<const uint8_t> Version);
    void NoteCalBlock(const TCalMemory &Cal);
    // The link wrote Cal into the attached ECU's calibration block: it says so from here
    // on, and where it is the owner, so does the owner.
    void CalRewritten(const TCalMemory &Cal);
    // Whether both identity blocks were read since the last loss.
    bool AttachedKnown() const { return FVersion && FCal; }
    std::optional<TIdentity> Attached() const;
    // Whether the identity blocks just read are the attached identity.
    bool IsAttached(std::span<const uint8_t> Version, const TCalMemory &Cal) const;
    const std::optional<TIdentity> &Owner() const { return FOwner; }
    bool OwnerAttached() const;
    // The attached ECU becomes the owner; false (nothing changes) while its identity is
    // not known.
    bool Adopt();
    // The attached identity was read again and found the same at NowMs (a link clock).
    void Confirm(int64_t NowMs) { FConfirmedMs = NowMs; }
    bool ConfirmedWithin(int64_t NowMs, int64_t HoldMs) const
    {
        return AttachedKnown() && FConfirmedMs != 0 && NowMs - FConfirmedMs < HoldMs;
    }

    // ---- losses ----
    // Whatever is on the line may be another ECU now: the copy empties and the attached
    // identity is unknown; the owner stays, to compare the next one with.
    void Lose();
    // Nothing is known, not even which ECU the tune belongs to.
    void Reset();

    // ---- the held copy ----
    void NoteHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes);
    // A write that failed may have left each byte old or new: a byte sent as the ECU
    // was known to hold it stays known.
    void ForgetHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Sent);
    bool KnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const;
    bool HoldsKnown(bool OnChip, uint32_t Address, size_t Size) const;
    // A confirmed write of the program's own: held, and current until the command under
    // way ends (or a read finds it otherwise).
    void NoteWritten(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes);
    // Bytes just read for the command under way: current until EndCommand.
    void NoteReadNow(bool OnChip, uint32_t Address, size_t Size);
    void EndCommand();
    // Whether the held byte is known and current.
    bool Current(bool OnChip, uint32_t Address) const;
    // The copy of one space, by HeldIndex (-1: unknown; empty: nothing known).
    const std::vector<int16_t> &Held(bool OnChip) const { return OnChip ? FHeldOn : FHeldOff; }
    // The same, sized to the whole space (every byte unknown where nothing is).
    std::vector<int16_t> &HeldSized(bool OnChip);
    void EmptyCopy();
    // What the attached ECU held at an address when the link last lost it (none: not
    // known then, or the ECU attached is not the one lost).
    std::optional<uint8_t> HeldBeforeLoss(bool OnChip, uint32_t Address) const;

private:
    struct TBeforeLoss
    {
        TIdentity Identity;
        std::vector<int16_t> On, Off;
    };
    std::optional<TBeforeLoss> FBeforeLoss;
    std::vector<int16_t> FHeldOn, FHeldOff;
    // How current each held byte is (kStale; kNow: read or written by the command under
    // way; empty: all stale).
    enum : uint8_t { kStale = 0, kNow = 1 };
    std::vector<uint8_t> FTouchOn, FTouchOff;
    bool FAnyNow = false;
    std::vector<uint8_t> &TouchSized(bool OnChip);
    std::optional<std::array<uint8_t, 4>> FVersion;
    std::optional<std::array<uint8_t, 48>> FCal;
    std::optional<TIdentity> FOwner;
    // When the attached identity was last read again and found the same (0: not since
    // it was first read).
    int64_t FConfirmedMs = 0;
};
