// What the ECU is known to hold, and the link's side of the write rule (TWriteRule,
// WriteRule.h): what the rule judges by, and telling the tuner what it refused.

#include "VykComPort.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "DialogService.h"
#include "LinkWaits.h"
#include "PendingChanges.h"

#include "RevLimits.h"

namespace {

namespace qg = quillon::gate;
namespace qt = quillon::tune;

// The number SwapImage knows a part's image by.
int BlkOf(qg::TPart Id) { return qt::PartOf(Id).Blk; }

// Turns the words of a part round, image to ECU order or back.
void TurnWords(qg::TPart Id, std::span<uint8_t> Bytes) { TVykComPort::SwapImage(BlkOf(Id), Bytes); }

std::optional<size_t> HeldIndex(bool OnChip, uint32_t Address) { return qt::HeldIndex(OnChip, Address); }

} // namespace

std::span<const uint8_t> TVykComPort::PartImage(qt::TPartId Id) const
{
    static_assert(sizeof(ParameterImage) == qt::PartOf(qt::TPartId::Parameter).ImageBytes &&
                  sizeof(OnChipBlock2Image) == qt::PartOf(qt::TPartId::Block2).ImageBytes &&
                  sizeof(OnChipBlock3Image) == qt::PartOf(qt::TPartId::Block3).ImageBytes &&
                  sizeof(MapImage) == qt::PartOf(qt::TPartId::Map).ImageBytes &&
                  sizeof(TranslationData) == qt::PartOf(qt::TPartId::Translations).ImageBytes);
    switch (Id) {
    case qg::TPart::Parameter: return ParameterImage;
    case qg::TPart::Block2: return OnChipBlock2Image;
    case qg::TPart::Block3: return OnChipBlock3Image;
    case qg::TPart::Map: return MapImage;
    case qg::TPart::Translations: return TranslationData;
    default: return {};
    }
}

std::span<uint8_t> TVykComPort::PartImage(qt::TPartId Id)
{
    const std::span<const uint8_t> image = std::as_const(*this).PartImage(Id);
    return {const_cast<uint8_t *>(image.data()), image.size()};
}

qt::TWriteModels TVykComPort::WriteModels() const { return {ECUModel(), FFileECUModel, VersionBlockImage[0]}; }

bool TVykComPort::EcuKnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const
{
    return FSession.KnownToHold(OnChip, Address, Bytes);
}

void TVykComPort::NoteEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    FEcuSeen = true;
    FSession.NoteHolds(OnChip, Address, Bytes);
}

void TVykComPort::NoteEcuWrote(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    FEcuSeen = true;
    FSession.NoteWritten(OnChip, Address, Bytes);
    // Current for the rest of this command only: another writer may write it next.
    EndCommandSoon();
}

bool TVykComPort::EcuHeldCurrent(bool OnChip, uint32_t Address) const
{
    return FLinkConfig.ReadAroundBeforeWrite ? FSession.Current(OnChip, Address) : EcuHeldByte(OnChip, Address).has_value();
}

void TVykComPort::ForgetEcuHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Sent)
{
    FSession.ForgetHolds(OnChip, Address, Sent);
}

std::optional<uint8_t> TVykComPort::EcuHeldByte(bool OnChip, uint32_t Address) const
{
    const std::vector<int16_t> &h = FSession.Held(OnChip);
    const std::optional<size_t> at = HeldIndex(OnChip, Address);
    if (h.empty() || !at || h[*at] < 0) return std::nullopt;
    return uint8_t(h[*at]);
}

bool TVykComPort::EcuHoldsKnown(bool OnChip, uint32_t Address, size_t Size) const
{
    return FSession.HoldsKnown(OnChip, Address, Size);
}

void TVykComPort::ForgetEcuHeld() { FSession.Lose(); }

bool TVykComPort::PendingWorkEcuConfirmed() { return FPendingChanges->TunesOwnConfirmed(); }

QString TVykComPort::AttachedEcuText() const
{
    const std::optional<TEcuSession::TIdentity> a = FSession.Attached();
    const std::optional<TEcuSession::TIdentity> &o = FSession.Owner();
    return a ? a->Text(o ? &*o : nullptr) : QString();
}

QString TVykComPort::OwnerEcuText() const
{
    const std::optional<TEcuSession::TIdentity> a = FSession.Attached();
    const std::optional<TEcuSession::TIdentity> &o = FSession.Owner();
    return o ? o->Text(a ? &*a : nullptr) : QString();
}

bool TVykComPort::ConfirmEcuSession()
{
    if (!FComPortOpen || !FUnitAttached) return false;
    if (FSession.ConfirmedWithin(LinkClockMs(), FLinkConfig.SessionConfirmHoldMs)) return true;
    // Read into buffers of their own: the images (the clock bytes of the version block
    // the tuner may have set, the calibration block) stay as they are.
    std::array<uint8_t, 18> version{};
    std::array<uint8_t, TCalMemory::Size> cal{};
    const bool busy = FSendingCommand;
    FSendingCommand = true;
    bool ok = BlockRead(19, 10242 + 0xFC000, 64, version, {10, FLinkConfig.VersionDelayMs, 1, 0, 0});
    FSendingCommand = true;
    ok = ok && BlockRead(19, 4032 + 0x13F000, 64, cal, {10, FLinkConfig.ReplyDelayMs, 1, 0, 0});
    FSendingCommand = busy;
    if (!ok) return false;
    if (!FSession.AttachedKnown()) {
        // The copy was filled on this connection (every loss and every opening empties
        // it) before the identity was read: the program reads it as the ECU attaches, a
        // link driven on its own may not. The identity read now is the attached ECU's.
        NoteEcuVersionBlock(version);
        NoteEcuCalBlock(TCalMemory::Read(cal));
        if (!FSession.AttachedKnown()) return false;
        FSession.Confirm(LinkClockMs());
        return true;
    }
    if (FSession.IsAttached(version, TCalMemory::Read(cal))) {
        FSession.Confirm(LinkClockMs());
        return true;
    }
    ForgetEcuHeld();
    NoteEcuVersionBlock(version);
    NoteEcuCalBlock(TCalMemory::Read(cal));
    // The rule judges by the ECU there now: its model and firmware (the screens follow
    // when the program next announces the ECU).
    StoreUnitType(version[0]);
    FUnitVersion = version[1];
    FRelease = version[2];
    return false;
}

// The rule sees the link through this, and through nothing else of it.
class TVykComPort::TRuleSourceOfLink final : public TWriteRule::TSource
{
public:
    explicit TRuleSourceOfLink(TVykComPort &Link) : P(Link) {}

    std::span<const uint8_t> PartImage(qt::TPartId Part) const override { return std::as_const(P).PartImage(Part); }
    const TEcuSession &Session() const override { return P.FSession; }
    uint16_t Model() const override { return P.ECUModel(); }
    uint16_t Firmware() const override { return P.ECUVersion(); }
    bool ConfirmIdentity() override { return P.ConfirmEcuSession(); }

private:
    TVykComPort &P;
};

std::unique_ptr<TWriteRule::TSource> TVykComPort::MakeRuleSource() { return std::make_unique<TRuleSourceOfLink>(*this); }

bool TVykComPort::RefuseWrites(const std::vector<TWire> &Writes)
{
    if (!FWriteRule.Refuses(Writes)) return false;
    ReadError = true;
    WriteError = true;
    if (OnWriteRefused) {
        OnWriteRefused(FWriteRule.LastRefusal());
        return true;
    }
    // One message per user action, however many writes a command makes or retries.
    static bool told = false;
    if (!told) {
        told = true;
        quillon::TLinkWaits::AtActionEnd(QCoreApplication::instance(), [] { told = false; });
        quillon::Dialogs().Error(RefusalText(FWriteRule.LastRefusal(), BytesSentThisAction()));
    }
    return true;
}

std::vector<uint8_t> TVykComPort::CappedParameterImage() const
{
    // A whole-tune write holds the soft rev limits under the ECU's restriction cap (5600
    // rpm where its level has none), a blank one at the cap.
    std::vector<uint8_t> image(ParameterImage.begin(), ParameterImage.end());
    quillon::revlimits::CapImage(image, FECUPELLAM);
    return image;
}

std::vector<TVykComPort::TWire> TVykComPort::TuneWires() const
{
    // As SetECUMem sends them, part by part, the parameter block with its caps.
    std::vector<TWire> wires;
    for (const qt::TPartEntry &part : qt::kParts) {
        const size_t sent = part.WholeWrite(WriteModels());
        if (sent == 0) continue;
        const std::span<const uint8_t> image = PartImage(part.Id);
        std::vector<uint8_t> bytes =
            part.Id == qg::TPart::Parameter ? CappedParameterImage() : std::vector<uint8_t>(image.begin(), image.end());
        TurnWords(part.Id, bytes);
        bytes.resize(std::min(sent, bytes.size()));
        wires.push_back({part.OnChip, part.Address, std::move(bytes)});
    }
    return wires;
}

std::vector<qg::TBreach> TVykComPort::TuneWriteRefusals() { return FWriteRule.ConfirmedBreaches(TuneWires()); }

std::vector<TVykComPort::TWire> TVykComPort::MapWires() const
{
    std::vector<uint8_t> wire(MapImage.begin(), MapImage.end());
    TurnWords(qg::TPart::Map, wire);
    wire.resize(qt::PartOf(qg::TPart::Map).WholeWrite(WriteModels()));
    return {TWire{false, 0, std::move(wire)}};
}

std::vector<qg::TBreach> TVykComPort::MapWriteRefusals() { return FWriteRule.ConfirmedBreaches(MapWires()); }
