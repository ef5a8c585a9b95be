// The link's face of the tuner's changes: its members hand over to TPendingChanges.

#include "VykComPort.h"

#include "PendingChanges.h"

#include <QTimer>

#include <algorithm>

#include "DialogService.h"

void TVykComPort::NoteStored(uint32_t Location, bool OnChip, bool Word, uint16_t Value)
{
    FPendingChanges->NoteStored(Location, OnChip, Word, Value);
}

void TVykComPort::NoteTranslationStored(uint32_t Address, std::span<const uint8_t> Bytes)
{
    FPendingChanges->NoteTranslationStored(Address, Bytes);
}

bool TVykComPort::LocationUnsent(uint32_t Location, bool OnChip, bool Word) const
{
    return FPendingChanges->LocationPending(Location, OnChip, Word);
}

size_t TVykComPort::UnsentBytes() const { return FPendingChanges->Count(); }

std::vector<std::pair<bool, uint32_t>> TVykComPort::UnsentAddresses(size_t Most) const
{
    return FPendingChanges->Addresses(Most);
}

void TVykComPort::ForgetUnsent() { FPendingChanges->Forget(); }

bool TVykComPort::SendUnsent() { return FPendingChanges->Send(); }

bool TVykComPort::DropUnsent() { return FPendingChanges->Drop(); }

int TVykComPort::AddUnsentListener(std::function<void()> Listener) { return FPendingChanges->AddListener(std::move(Listener)); }

void TVykComPort::RemoveUnsentListener(int Id) { FPendingChanges->RemoveListener(Id); }

bool TVykComPort::ReadAroundChanges(const std::vector<TWire> &Writes)
{
    // An ECU known to be another than the one the tune and its changes were made for
    // takes none of them until the tuner reads it or writes the whole tune into it.
    const auto carriesChange = [this](const TWire &w) {
        for (size_t i = 0; i < w.Bytes.size(); ++i)
            if (FPendingChanges->IsChange(w.OnChip, w.Address + uint32_t(i))) return true;
        return false;
    };
    bool ok = !OtherEcuAttached() || std::none_of(Writes.begin(), Writes.end(), carriesChange);
    if (!ok) TellOtherEcuKeepsChanges();
    for (const TWire &w : Writes) ok = ok && FPendingChanges->ReadAround(w.OnChip, w.Address, w.Bytes.size());
    // Nothing of any of them goes: every change they carry is shown as not in the ECU.
    if (!ok)
        for (const TWire &w : Writes) FPendingChanges->Show(w.OnChip, w.Address, w.Bytes.size());
    return ok;
}

std::vector<uint8_t> TVykComPort::CarriedBytes(bool OnChip, uint32_t Address, std::span<const uint8_t> Image) const
{
    return FPendingChanges
        ->Carry(OnChip, Address, Image, [this](bool On, uint32_t At) { return EcuHeldByte(On, At); })
        .Bytes;
}

void TVykComPort::MarkPartUnsent(bool OnChip, uint32_t Address, std::span<const uint8_t> Wire)
{
    // A part of a whole write that did not go: each byte the ECU is not known to hold
    // is behind it.
    for (size_t i = 0; i < Wire.size(); ++i)
        if (!EcuKnownToHold(OnChip, Address + uint32_t(i), Wire.subspan(i, 1)))
            FPendingChanges->NoteChange(OnChip, Address + uint32_t(i), 1, true);
}

QString TVykComPort::OtherEcuKeepsChangesText(const QString &Attached, const QString &Owner)
{
    return QStringLiteral("Another ECU answers: %1. The tune and its changes were made for %2: nothing was sent to "
                          "this ECU, and the changes stay shown in red. Read From ECU to work on this ECU, or Write "
                          "To ECU to write the whole tune into it.")
        .arg(Attached.isEmpty() ? QStringLiteral("its identity not known") : Attached,
             Owner.isEmpty() ? QStringLiteral("another ECU") : Owner);
}

void TVykComPort::TellOtherEcuKeepsChanges()
{
    // Once per user action, however many writes a command makes.
    static bool told = false;
    if (told) return;
    told = true;
    QTimer::singleShot(0, [] { told = false; });
    quillon::Dialogs().Warning(OtherEcuKeepsChangesText(AttachedEcuText(), OwnerEcuText()));
}
