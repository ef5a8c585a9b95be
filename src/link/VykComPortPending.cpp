// The link's face of the tuner's changes: its members hand over to TPendingChanges.

#include "VykComPort.h"

#include "PendingChanges.h"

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
    bool ok = true;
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
