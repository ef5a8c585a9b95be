#pragma once
// The tune's parts: the ECU memory a tune is made of, each part listed once. The
// session's copy of what the ECU holds, the ledger of the tuner's changes, the write
// rule and the whole-tune transfers take every place, size and block of a part from
// here, and the memory the copy and the ledger keep is the parts' images together.
//
// A part is an image the link keeps (its first byte at Address in the ECU's memory)
// and, at its start, the part proper: the bytes the ledger keeps and a transfer covers
// at most. On-chip block 2's image is 54 bytes longer than the block; the parameter
// block's ends with the calibration block, which is no part of the tune.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <tuple>

#include "ImageGate.h"

namespace quillon::tune {

using TPartId = quillon::gate::TPart;

// What decides how much of a part a whole write sends: the attached ECU's model, the
// model the tune in the images was made for, and the model the image's version block
// names.
struct TWriteModels
{
    uint16_t Ecu = 0;
    uint16_t File = 0;
    uint8_t Image = 0;
};

struct TPartEntry
{
    TPartId Id;
    const char *Name; // as the tuner is told about a whole write
    bool OnChip;
    uint32_t Address;  // the ECU's address of the image's first byte
    uint32_t Location; // the same as block requests and the parameter rows name it
    size_t ImageBytes; // the image the link keeps
    size_t Bytes;      // the part proper, from the image's first byte
    uint32_t BlockSize;
    // How the link's images and word turning number it: 1 the parameter block, 2 and
    // 3 the on-chip blocks, 4 the maps; 0 a part without words to turn.
    int Blk;
    // The bytes from Address a whole write sends into an ECU (0: the part is left as
    // the ECU holds it).
    size_t (*WholeWrite)(const TWriteModels &);
};

// In the order a whole write sends them.
inline constexpr TPartEntry kParts[] = {
    // A model-100 ECU keeps its own parameter block under a tune made for another model.
    {TPartId::Parameter, "the parameter block", true, 0x13FC00, 3072, 1024, 15 * 64, 64, 1,
     [](const TWriteModels &M) -> size_t { return M.Ecu == 100 && M.File != 100 ? 0 : 15 * 64; }},
    {TPartId::Block2, "on-chip block 2", true, 0x13F800, 0x13F800, 1078, 16 * 64, 64, 2,
     [](const TWriteModels &) -> size_t { return 16 * 64; }},
    // Only models 100 and up have block 3.
    {TPartId::Block3, "on-chip block 3", true, 0x13F400, 0x13F400, 1024, 16 * 64, 64, 3,
     [](const TWriteModels &M) -> size_t { return M.Ecu >= 100 ? 16 * 64 : 0; }},
    // The maps' memory past 64000 holds nothing a whole write sends.
    {TPartId::Map, "the maps", false, 0, 0, 71680, 71680, 256, 4, [](const TWriteModels &) -> size_t { return 64000; }},
    // Models below 100 have 6 translation records, the others 16.
    {TPartId::Translations, "the translation records", false, 71680, 71680, 4096, 4096, 256, 0,
     [](const TWriteModels &M) -> size_t { return M.Image < 100 ? 6 * 256 : 16 * 256; }},
};

constexpr const TPartEntry &PartOf(TPartId Id)
{
    for (const TPartEntry &p : kParts)
        if (p.Id == Id) return p;
    return kParts[0]; // every part is listed
}

// The part whose bytes proper hold Address; none outside the tune.
constexpr const TPartEntry *PartAt(bool OnChip, uint32_t Address)
{
    for (const TPartEntry &p : kParts)
        if (p.OnChip == OnChip && Address >= p.Address && Address - p.Address < p.Bytes) return &p;
    return nullptr;
}

// The part whose image holds a location as block requests name it; none elsewhere.
constexpr const TPartEntry *PartAtLocation(bool OnChip, uint32_t Location)
{
    for (const TPartEntry &p : kParts)
        if (p.OnChip == OnChip && Location >= p.Location && Location - p.Location < p.ImageBytes) return &p;
    return nullptr;
}

// The part an image number (TPartEntry::Blk) names.
constexpr const TPartEntry *PartOfBlk(int Blk)
{
    for (const TPartEntry &p : kParts)
        if (p.Blk == Blk && p.Blk != 0) return &p;
    return nullptr;
}

// The held memory: the span of every part's image in one space, first to end. Asked
// for every byte of a write (the write rule, the ledger): worked out once, here.
namespace detail {
constexpr uint32_t HeldFirstOf(bool OnChip)
{
    uint32_t first = UINT32_MAX;
    for (const TPartEntry &p : kParts)
        if (p.OnChip == OnChip && p.Address < first) first = p.Address;
    return first;
}
constexpr uint32_t HeldEndOf(bool OnChip)
{
    uint32_t end = 0;
    for (const TPartEntry &p : kParts)
        if (p.OnChip == OnChip && p.Address + p.ImageBytes > end) end = uint32_t(p.Address + p.ImageBytes);
    return end;
}
inline constexpr uint32_t kHeldFirst[2] = {HeldFirstOf(false), HeldFirstOf(true)};
inline constexpr uint32_t kHeldEnd[2] = {HeldEndOf(false), HeldEndOf(true)};
} // namespace detail
constexpr uint32_t HeldFirst(bool OnChip) { return detail::kHeldFirst[OnChip ? 1 : 0]; }
constexpr uint32_t HeldEnd(bool OnChip) { return detail::kHeldEnd[OnChip ? 1 : 0]; }
constexpr size_t HeldSize(bool OnChip) { return HeldEnd(OnChip) - HeldFirst(OnChip); }
// The index of an address in the held memory of its space, when it lies there.
constexpr std::optional<size_t> HeldIndex(bool OnChip, uint32_t Address)
{
    if (Address < HeldFirst(OnChip) || Address >= HeldEnd(OnChip)) return std::nullopt;
    return size_t(Address - HeldFirst(OnChip));
}

// The order the write rule lists a refusal's values in, and a drop reads the ECU: the
// parameter block first, then the other parts as the ECU's memory lies, on chip first.
constexpr bool ListedBefore(const TPartEntry &A, const TPartEntry &B)
{
    const auto key = [](const TPartEntry &P) { return std::tuple(P.Id != TPartId::Parameter, !P.OnChip, P.Address); };
    return key(A) < key(B);
}
constexpr std::array<const TPartEntry *, std::size(kParts)> PartsListed()
{
    std::array<const TPartEntry *, std::size(kParts)> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = &kParts[i];
    std::sort(out.begin(), out.end(), [](const TPartEntry *A, const TPartEntry *B) { return ListedBefore(*A, *B); });
    return out;
}

} // namespace quillon::tune
