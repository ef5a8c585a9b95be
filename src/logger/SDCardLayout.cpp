#include "SDCardLayout.h"

#include "ByteCodec.h"
#include "ShortString.h"

#include <QByteArray>

namespace {
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
} // namespace

uint16_t checksum16(const uint8_t *Buffer, uint16_t len, uint16_t position)
{
    uint32_t sum = 0;
    for (uint32_t off = 0; off + 1 < len; off += 2) {
        if (off == position) continue;
        sum += uint32_t(Buffer[off]) << 8 | Buffer[off + 1];
    }
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

bool ChecksumMatches(quillon::CBytes sector, uint16_t position)
{
    if (sector.size() < 512) return false;
    return quillon::GetU16BE(sector, position) == checksum16(sector.data(), 512, position);
}

// ---------------------------------------------------------------------------

void TMasterHeader::SwapCardFields()
{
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
    TMasterHeader card = *this;
    card.SwapCardFields();
    std::array<uint8_t, 512> b = card.ToBytes();
    quillon::SetU16BE(b, ChecksumPosition, checksum16(b.data(), 512, ChecksumPosition));
    return b;
}

QString TMasterHeader::CardNameText() const
{
    return quillon::FromWin1252(std::span<const uint8_t>(CardName.Raw.data() + 1, CardName.Length()));
}

void TMasterHeader::SetCardName(const QString &name)
{
    const QByteArray bytes = quillon::ToWin1252(name);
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
    return card.ToBytes();
}

void TLogHeader::StoreChecksum(std::array<uint8_t, 512> &sector)
{
    quillon::SetU16BE(sector, ChecksumPosition, checksum16(sector.data(), 512, ChecksumPosition));
}

bool TLogHeader::IsLogHeader(quillon::CBytes sector)
{
    return sector.size() >= 3 && sector[0] == 'L' && sector[1] == 'o' && sector[2] == 'g';
}

uint16_t TLogHeader::DeviceLogDate() const { return quillon::GetU16BE(LogTime.DataBytes(), 3); }
uint16_t TLogHeader::DeviceLogTime() const { return quillon::GetU16BE(LogTime.DataBytes(), 5); }
