// Which ECU the tune belongs to, and what the ECU on the line is known to hold.

#include "EcuSession.h"

#include "TuneParts.h"

#include <algorithm>

std::optional<size_t> TEcuSession::HeldIndex(bool OnChip, uint32_t Address)
{
    return quillon::tune::HeldIndex(OnChip, Address);
}

// ---------------------------------------------------------------- identity

std::array<uint8_t, 48> TEcuSession::CalIdentity(const TCalMemory &Cal)
{
    // The tune lock and the layout flag are the link's own writes, not the ECU's identity.
    TCalMemory c = Cal;
    c.TuneLock = {};
    c.UpdateFlag = 0;
    std::array<uint8_t, 48> out{};
    const auto bytes = c.ToBytes();
    std::copy_n(bytes.begin(), out.size(), out.begin());
    return out;
}

QString TEcuSession::TIdentity::Serial() const
{
    const TCalMemory cal = TCalMemory::Read(Cal);
    return QString::number(cal.SerialYear) + QLatin1Char('.') + QString::number(cal.Serial);
}

QString TEcuSession::TIdentity::Firmware() const
{
    return QString::number(Version[1]) + QLatin1Char('.') + QString::number(Version[2]);
}

QString TEcuSession::TIdentity::Text(const TIdentity *Other) const
{
    QString text = QStringLiteral("serial %1, firmware %2").arg(Serial(), Firmware());
    if (Other && Other->Model() != Model()) text += QStringLiteral(", model %1").arg(Model());
    return text;
}

void TEcuSession::NoteVersionBlock(std::span<const uint8_t> Version)
{
    std::array<uint8_t, 4> id{};
    std::copy_n(Version.begin(), std::min(Version.size(), id.size()), id.begin());
    if (FVersion && *FVersion != id) {
        // Another model or firmware, or another ECU: what was known is of another.
        EmptyCopy();
        FConfirmedMs = 0;
    }
    FVersion = id;
}

void TEcuSession::NoteCalBlock(const TCalMemory &Cal)
{
    const std::array<uint8_t, 48> id = CalIdentity(Cal);
    if (FCal && *FCal != id) {
        EmptyCopy();
        FConfirmedMs = 0;
    }
    FCal = id;
}

void TEcuSession::CalRewritten(const TCalMemory &Cal)
{
    if (!FCal) return;
    const bool owner = OwnerAttached() && FOwner;
    FCal = CalIdentity(Cal);
    if (owner) FOwner->Cal = *FCal;
}

std::optional<TEcuSession::TIdentity> TEcuSession::Attached() const
{
    if (!AttachedKnown()) return std::nullopt;
    return TIdentity{*FVersion, *FCal};
}

bool TEcuSession::IsAttached(std::span<const uint8_t> Version, const TCalMemory &Cal) const
{
    return AttachedKnown() && Version.size() >= FVersion->size() &&
           std::equal(FVersion->begin(), FVersion->end(), Version.begin()) && *FCal == CalIdentity(Cal);
}

bool TEcuSession::OwnerAttached() const
{
    if (!FOwner) return true; // no work belongs to another ECU
    const std::optional<TIdentity> attached = Attached();
    return attached && *attached == *FOwner;
}

bool TEcuSession::Adopt()
{
    const std::optional<TIdentity> attached = Attached();
    if (!attached) return false;
    FOwner = attached;
    return true;
}

// ---------------------------------------------------------------- losses

namespace {
// What a copy knows laid over what an older one of the same ECU knew.
void LayOver(std::vector<int16_t> &Older, const std::vector<int16_t> &Copy)
{
    if (Copy.empty()) return;
    if (Older.empty()) {
        Older = Copy;
        return;
    }
    for (size_t i = 0; i < Copy.size() && i < Older.size(); ++i)
        if (Copy[i] >= 0) Older[i] = Copy[i];
}
} // namespace

void TEcuSession::Lose()
{
    // What the copy knows is kept with the identity, over what was kept of the same ECU
    // before: a loss noticed again as the ECU attaches (its identity read, its copy
    // barely begun) loses nothing of it. (A byte a write may have changed was forgotten
    // in both.)
    // Only the ECU the tune belongs to is compared as it comes back: another ECU that
    // answered in between (not made the tune's) leaves what was kept of the owner.
    const std::optional<TIdentity> attached = Attached();
    const bool ownersKept =
        attached && FBeforeLoss && FOwner && FBeforeLoss->Identity == *FOwner && !(*attached == *FOwner);
    if (attached && !ownersKept && (!FHeldOn.empty() || !FHeldOff.empty())) {
        if (!FBeforeLoss || !(FBeforeLoss->Identity == *attached)) FBeforeLoss = TBeforeLoss{*attached, {}, {}};
        LayOver(FBeforeLoss->On, FHeldOn);
        LayOver(FBeforeLoss->Off, FHeldOff);
    }
    EmptyCopy();
    FVersion.reset();
    FCal.reset();
    FConfirmedMs = 0;
}

void TEcuSession::Reset()
{
    Lose();
    FOwner.reset();
    FBeforeLoss.reset();
}

std::optional<uint8_t> TEcuSession::HeldBeforeLoss(bool OnChip, uint32_t Address) const
{
    const std::optional<TIdentity> attached = Attached();
    if (!FBeforeLoss || !attached || !(*attached == FBeforeLoss->Identity)) return std::nullopt;
    const std::vector<int16_t> &h = OnChip ? FBeforeLoss->On : FBeforeLoss->Off;
    const std::optional<size_t> at = HeldIndex(OnChip, Address);
    if (h.empty() || !at || h[*at] < 0) return std::nullopt;
    return uint8_t(h[*at]);
}

// ---------------------------------------------------------------- the held copy

std::vector<int16_t> &TEcuSession::HeldSized(bool OnChip)
{
    std::vector<int16_t> &h = OnChip ? FHeldOn : FHeldOff;
    if (h.empty()) h.assign(quillon::tune::HeldSize(OnChip), int16_t(-1));
    return h;
}

void TEcuSession::EmptyCopy()
{
    FHeldOn.clear();
    FHeldOff.clear();
    FTouchOn.clear();
    FTouchOff.clear();
    FAnyNow = false;
}

void TEcuSession::NoteHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    std::vector<int16_t> &h = HeldSized(OnChip);
    std::vector<uint8_t> &t = OnChip ? FTouchOn : FTouchOff;
    for (size_t i = 0; i < Bytes.size(); ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i))) {
            // Found otherwise than the program left it: someone else touched it since.
            if (!t.empty() && h[*at] != int16_t(Bytes[i])) t[*at] = kStale;
            h[*at] = int16_t(Bytes[i]);
        }
}

std::vector<uint8_t> &TEcuSession::TouchSized(bool OnChip)
{
    std::vector<uint8_t> &t = OnChip ? FTouchOn : FTouchOff;
    if (t.empty()) t.assign(quillon::tune::HeldSize(OnChip), kStale);
    return t;
}

void TEcuSession::NoteWritten(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes)
{
    NoteHolds(OnChip, Address, Bytes);
    std::vector<uint8_t> &t = TouchSized(OnChip);
    for (size_t i = 0; i < Bytes.size(); ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i))) {
            t[*at] = kNow;
            FAnyNow = true;
        }
}

void TEcuSession::NoteReadNow(bool OnChip, uint32_t Address, size_t Size)
{
    std::vector<uint8_t> &t = TouchSized(OnChip);
    const std::vector<int16_t> &h = Held(OnChip);
    for (size_t i = 0; i < Size; ++i)
        if (const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i)); at && !h.empty() && h[*at] >= 0)
            if (t[*at] == kStale) {
                t[*at] = kNow;
                FAnyNow = true;
            }
}

void TEcuSession::EndCommand()
{
    if (!FAnyNow) return;
    FAnyNow = false;
    for (std::vector<uint8_t> *t : {&FTouchOn, &FTouchOff}) std::replace(t->begin(), t->end(), uint8_t(kNow), uint8_t(kStale));
}

bool TEcuSession::Current(bool OnChip, uint32_t Address) const
{
    const std::vector<uint8_t> &t = OnChip ? FTouchOn : FTouchOff;
    const std::vector<int16_t> &h = Held(OnChip);
    const std::optional<size_t> at = HeldIndex(OnChip, Address);
    return at && !t.empty() && !h.empty() && h[*at] >= 0 && t[*at] != kStale;
}

void TEcuSession::ForgetHolds(bool OnChip, uint32_t Address, std::span<const uint8_t> Sent)
{
    std::vector<int16_t> &h = HeldSized(OnChip);
    // What was kept from before a loss is not known there either.
    std::vector<int16_t> *before = FBeforeLoss ? (OnChip ? &FBeforeLoss->On : &FBeforeLoss->Off) : nullptr;
    for (size_t i = 0; i < Sent.size(); ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at) continue;
        if (h[*at] != int16_t(Sent[i])) {
            h[*at] = -1;
            if (std::vector<uint8_t> &t = OnChip ? FTouchOn : FTouchOff; !t.empty()) t[*at] = kStale;
        }
        if (before && *at < before->size() && (*before)[*at] != int16_t(Sent[i])) (*before)[*at] = -1;
    }
}

bool TEcuSession::KnownToHold(bool OnChip, uint32_t Address, std::span<const uint8_t> Bytes) const
{
    const std::vector<int16_t> &h = Held(OnChip);
    if (h.empty()) return false;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at || h[*at] != int16_t(Bytes[i])) return false;
    }
    return true;
}

bool TEcuSession::HoldsKnown(bool OnChip, uint32_t Address, size_t Size) const
{
    const std::vector<int16_t> &h = Held(OnChip);
    if (h.empty()) return false;
    for (size_t i = 0; i < Size; ++i) {
        const std::optional<size_t> at = HeldIndex(OnChip, Address + uint32_t(i));
        if (!at || h[*at] < 0) return false;
    }
    return true;
}
