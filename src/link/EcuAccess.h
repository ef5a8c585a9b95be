#pragma once
// TEcuAccess: what the tune's own bookkeeping (the pending changes, TPendingChanges)
// needs of the link to the ECU, and nothing more: read a block, write a block, whether
// an ECU answers and whether it is the one the tune belongs to, the link's clock, what
// the ECU is known to hold and how current that is, the tune's images, the write rule
// and the error flags. The link (TVykComPort) implements it; a test implements it with
// an ECU of its own, so that the bookkeeping is built and tested without a link.
//
// Addresses are the ECU's: on chip 0x13F400 up (the parameter block at 0x13FC00), off
// chip 0 up (the maps, then the translation records). Bytes are as the ECU keeps them
// (a word high byte first), unless said otherwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "TuneParts.h"

namespace quillon::tune {

// A write as the ECU takes it: Bytes from Address on, in the ECU's order.
struct TWire
{
    bool OnChip = false;        // on-chip addresses (0x13F400 up) or off-chip (0 up)
    uint32_t Address = 0;       // as the ECU's commands name it
    std::vector<uint8_t> Bytes; // as the ECU keeps them
};

} // namespace quillon::tune

class TEcuAccess
{
public:
    using TWire = quillon::tune::TWire;

    TEcuAccess() = default;
    TEcuAccess(const TEcuAccess &) = delete;
    TEcuAccess &operator=(const TEcuAccess &) = delete;
    virtual ~TEcuAccess() = default;

    // ----- the ECU on the line -----
    // The link is open and an ECU answers on it.
    virtual bool Attached() const = 0;
    // An ECU's memory was read or written on this link: a change made from now on is
    // behind an ECU, and shown so.
    virtual bool EcuSeen() const = 0;
    // The attached ECU's identity was read since the link last lost it.
    virtual bool IdentityKnown() const = 0;
    // The attached ECU is the one the tune and its pending changes were made for (its
    // identity read since the last loss and the tune's; or no ECU owns the tune yet).
    virtual bool TunesOwn() const = 0;
    // Reads the attached ECU's identity again: true when it is the one the held copy
    // describes. Another identity empties the copy; no answer leaves it, unconfirmed.
    virtual bool ConfirmIdentity() = 0;
    // The link's clock, in milliseconds (the time a wait or a confirmation is kept by).
    virtual int64_t NowMs() const = 0;

    // ----- reading and writing -----
    // Reads the block at Address (64 bytes on chip, 256 off: Into's size) from the
    // ECU; false when it did not arrive (Into's bytes are then not the ECU's). What
    // arrives is noted as held on its way where the reply is surely this request's;
    // NoteReadNow notes it in any case.
    virtual bool ReadBlock(bool OnChip, uint32_t Address, std::span<uint8_t> Into) = 0;
    // Whether the link could read Ranges now, one after the other, without waiting. A
    // reply repeats its request, so a request sent again within the link's reply
    // horizon may be answered by the earlier one's reply: the link asks by requests none
    // within it took, and where every way of asking a byte was taken (the first bytes of
    // a memory area, asked a fourth time) a read waits until one leaves the horizon.
    virtual bool ReadableNow(bool OnChip, const std::vector<std::pair<uint32_t, size_t>> &Ranges) const = 0;
    // Whether a block write at Address now would be read back before it counts (an
    // identical request is within the reply horizon, whose acknowledgement could answer it).
    virtual bool WriteReadBack(bool OnChip, uint32_t Address) const = 0;
    // Writes one block (at most 64 bytes on chip, 256 off) and waits for the ECU to
    // take it; true when it did. The write rule judges it first (a block of writes
    // judged together passes), the held copy notes what landed, and the pending changes
    // it carried are cleared where it landed and shown where it did not.
    virtual bool WriteBlock(const TWire &Block) = 0;
    // Restarts the ECU (at the end of the change under way, when one is) and waits for
    // it to answer again.
    virtual void Restart() = 0;

    // ----- what the ECU holds -----
    // What the ECU is known to hold at Address (none: not known).
    virtual std::optional<uint8_t> HeldByte(bool OnChip, uint32_t Address) const = 0;
    // Known, and current: read, or put there by the program's own confirmed write, in
    // the command under way. Between commands another writer may have written any byte.
    virtual bool HeldCurrent(bool OnChip, uint32_t Address) const = 0;
    // Bytes just read from Address are what the ECU holds, and current until the
    // command under way ends.
    virtual void NoteReadNow(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) = 0;
    // The image took the ECU's byte at Address (another writer changed it since it was
    // read): the screens and the tuner are told when the command ends.
    virtual void NoteTakenFromEcu(bool OnChip, uint32_t Address) = 0;

    // ----- the tune's images (as the program keeps them: words in the PC's order) -----
    virtual std::span<uint8_t> PartImage(quillon::tune::TPartId Part) = 0;
    // What decides how much of each part a whole write sends.
    virtual quillon::tune::TWriteModels WriteModels() const = 0;

    // ----- the write rule and the errors -----
    // True (and the tuner told) where the rule refuses Writes, judged together as the
    // ECU will be after all of them: nothing of them may be sent.
    virtual bool Refused(const std::vector<TWire> &Writes) = 0;
    // While open, a block that is part of writes judged together passes WriteBlock's
    // own judgement (it is not judged against the ECU as it stands between blocks).
    virtual void OpenWriteTogether() = 0;
    virtual void CloseWriteTogether() = 0;
    // The link's read and write error flags, both at once.
    virtual void SetErrors(bool Failed) = 0;
    // Tells the tuner that the ECU did not answer the read of what it holds around the
    // changes, and that nothing of them was sent (once per action).
    virtual void TellReadAroundFailed() = 0;
};
