/*
 * Implements the card's check word and the conversions of the master header and log headers
 * between card and PC byte order. checksum16 sums a sector's big-endian words with end-around
 * carry, skipping the check word's own slot, and ChecksumMatches compares that sum with the stored
 * word. FromCard decodes a sector and swaps the big-endian 32-bit fields; ToCard swaps a copy
 * back. The master header's ToCard stores a fresh check word, while a log header leaves that to
 * StoreChecksum. Card names pass through Windows-1252.
 */
#include "SDCardLayout.h"

#include "ByteCodec.h"
#include "ShortString.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
} // namespace

uint16_t checksum16(const uint8_t *Buffer, uint16_t len, uint16_t position)
{
    // The sum of the big-endian words is 256 times the sum of their first bytes
    // plus the sum of their second ones. Both byte sums run eight bytes at a time
    // in 16-bit lanes (every sector of a log is checked), folded before a lane
    // can overflow; the word at position is taken back out. No total can
    // overflow: at most 32,767 words.
    static_assert(std::endian::native == std::endian::little, "the lanes below assume a little-endian host");
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    // fold adds the four 16-bit lanes; since each lane holds at most 255 x 255, the total fits 32
    // bits.
    const auto fold = [](uint64_t v) { return uint32_t((v & 0xFFFF) + (v >> 16 & 0xFFFF) + (v >> 32 & 0xFFFF) + (v >> 48)); };
    // An odd last byte of len is never summed. For len 512 there are 64 blocks and 256 words, so
    // the tail loop below does nothing.
    const uint32_t words = len / 2u, eights = len / 8u;
    uint32_t high = 0, low = 0, i = 0;
    while (i < eights) {
        const uint32_t stop = std::min(eights, i + 255u); // 255 x 255 fits a lane
        uint64_t h = 0, l = 0;
        for (; i < stop; ++i) {
            uint64_t w;
            std::memcpy(&w, Buffer + size_t(i) * 8, 8);
            h += w & kLanes;        // bytes 0, 2, 4, 6: the words' first bytes
            l += (w >> 8) & kLanes; // bytes 1, 3, 5, 7
        }
        high += fold(h);
        low += fold(l);
    }
    for (uint32_t k = eights * 4; k < words; ++k) {
        high += Buffer[2 * k];
        low += Buffer[2 * k + 1];
    }
    // Worked: the words 0x0102 and 0x0304 give high 1 + 3 = 4 and low 2 + 4 = 6, so the sum is
    // 0x0406, which equals 0x0102 + 0x0304.
    uint32_t sum = (high << 8) + low;
    // Only an even position that falls inside the summed words is taken out; any other position
    // leaves the whole sum.
    if (position % 2 == 0 && position / 2u < words) sum -= uint32_t(Buffer[position]) << 8 | Buffer[position + 1];
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    // The carries have already been folded back in: a sum of 0x1FFFE becomes 0xFFFF, whose
    // complement is 0.
    return uint16_t(~sum);
}

bool ChecksumMatches(quillon::CBytes sector, uint16_t position)
{
    // A span shorter than a sector counts as a mismatch, so the check word is never read past its
    // end.
    if (sector.size() < 512) return false;
    return quillon::GetU16BE(sector, position) == checksum16(sector.data(), 512, position);
}

// ---------------------------------------------------------------------------

void TMasterHeader::SwapCardFields()
{
    // These are the nine fields at offsets 8 to 32, 502 and 506. Swapping twice restores them,
    // which FromCard and ToCard rely on.
    for (uint32_t *f : {&ReservedAreaStart, &ReservedAreaEnd, &FirmwareAreaStart, &FirmwareAreaEnd, &LogAreaStart,
                        &LogAreaEnd, &LogSequence, &LastSector, &CurrentLog})
        *f = Swap32(*f);
}

TMasterHeader TMasterHeader::FromCard(const std::array<uint8_t, 512> &sector)
{
    TMasterHeader h = Read(sector);
    h.SwapCardFields();
    return h;
}

std::array<uint8_t, 512> TMasterHeader::ToCard() const
{
    // A copy is swapped, so this header stays in PC byte order after ToCard.
    TMasterHeader card = *this;
    card.SwapCardFields();
    std::array<uint8_t, 512> b = card.ToBytes();
    // The check word is computed over the card-order bytes, so ChecksumMatches accepts the sector
    // when it is read back.
    quillon::SetU16BE(b, ChecksumPosition, checksum16(b.data(), 512, ChecksumPosition));
    return b;
}

QString TMasterHeader::CardNameText() const
{
    // The characters start after the first raw byte and run for Length() bytes.
    return quillon::FromWin1252(std::span<const uint8_t>(CardName.Raw.data() + 1, CardName.Length()));
}

void TMasterHeader::SetCardName(const QString &name)
{
    const QByteArray bytes = quillon::ToWin1252(name);
    // Zeroing first means no bytes of an old, longer name remain after a shorter one.
    CardName.Raw.fill(0);
    CardName.Assign(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// ---------------------------------------------------------------------------

void TLogHeader::SwapCardFields()
{
    for (uint32_t *f : {&ConfigStart, &ConfigEnd, &DataStart, &DataEnd, &SectorNb, &LogSeq}) *f = Swap32(*f);
}

TLogHeader TLogHeader::FromCard(const std::array<uint8_t, 512> &sector)
{
    TLogHeader h = Read(sector);
    h.SwapCardFields();
    return h;
}

std::array<uint8_t, 512> TLogHeader::ToCard() const
{
    TLogHeader card = *this;
    card.SwapCardFields();
    // The check word is copied as held; a header whose fields changed needs StoreChecksum on the
    // returned sector.
    return card.ToBytes();
}

void TLogHeader::StoreChecksum(std::array<uint8_t, 512> &sector)
{
    quillon::SetU16BE(sector, ChecksumPosition, checksum16(sector.data(), 512, ChecksumPosition));
}

bool TLogHeader::IsLogHeader(quillon::CBytes sector)
{
    // Only the first three bytes are tested, and a span shorter than three is not a header.
    return sector.size() >= 3 && sector[0] == 'L' && sector[1] == 'o' && sector[2] == 'g';
}

// The date sits at bytes 3-4 of LogTime's data and the time at bytes 5-6, both read big-endian.
uint16_t TLogHeader::DeviceLogDate() const { return quillon::GetU16BE(LogTime.DataBytes(), 3); }
uint16_t TLogHeader::DeviceLogTime() const { return quillon::GetU16BE(LogTime.DataBytes(), 5); }
