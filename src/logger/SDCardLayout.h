#pragma once
// The layout of a logger SD card: 512-byte sectors numbered from 0.
//
//   0               master header (TMasterHeader)
//   1 .. 1000       reserved area: logger settings from 1 (six sectors), race-dash
//                   translations 11 .. 70, dash screens 71 .. 81, maths from 179
//   1001 .. 25000   firmware area
//   25001 .. end    log area: a chain of log headers (TLogHeader), each followed by
//                   its log's sectors; the next header lies after the log's DataEnd
//
// Multi-byte numbers on the card are big-endian, except the master header's
// firmwareblocks count, which is little-endian. The records below hold a sector as
// PC memory holds it (little-endian); FromCard/ToCard convert the fields the card
// stores big-endian, so a decoded header holds plain numbers.

#include "LoggerRecords.h"
#include "RecordCodec.h"

#include <QString>

#include <array>
#include <cstdint>

namespace CardLayout {
inline constexpr uint32_t SectorSize = 512;
inline constexpr uint32_t ReservedAreaStart = 1;
inline constexpr uint32_t ReservedAreaEnd = 1000;
inline constexpr uint32_t SettingsSector = 1;
inline constexpr uint32_t SettingsSectors = 6;
inline constexpr uint32_t TranslationSector = 11;
inline constexpr uint32_t TranslationSectors = 60;
inline constexpr uint32_t FirmwareAreaStart = 1001;
inline constexpr uint32_t FirmwareAreaEnd = 25000;
inline constexpr uint32_t FirmwareAreaSectors = FirmwareAreaEnd - FirmwareAreaStart + 1;
inline constexpr uint32_t LogAreaStart = 25001;

inline constexpr uint8_t TypeVersion = 1;
inline constexpr uint8_t CardTypeNone = 0;
inline constexpr uint8_t CardTypeECULogger = 1;
inline constexpr uint8_t CardTypeRaceDash = 2;
inline constexpr uint8_t Requested = 128;   // a reload flag that asks the device to reload
inline constexpr uint8_t FirmwareReady = 128; // LoadFirmware after a verified copy
inline constexpr uint32_t DeletedLogSeq = 999999;
inline constexpr uint8_t RemovableMedia = 11; // media type of a card reader drive
inline constexpr uint8_t RaceDashDevice = 200;

static_assert(TranslationSector == QLGTranslationSector && FirmwareAreaStart == QLGFirmwareSector
              && LogAreaStart == QLGLogAreaSector && SettingsSector == QLGSettingsSector);
} // namespace CardLayout

// The card's 16-bit check word: the sector as big-endian words, every word but the
// one at byte offset `position` summed with end-around carry, then complemented.
// The master header keeps it at 510, a log header at 506, a log sector at 510.
uint16_t checksum16(const uint8_t *Buffer, uint16_t len, uint16_t position);
// True when the big-endian word at `position` matches checksum16.
bool ChecksumMatches(quillon::CBytes sector, uint16_t position);

// Master header, sector 0.
struct TMasterHeader
{
#define TMasterHeader_FIELDS(X, A) \
    A(0, 3, uint8_t, 3, DiskSignature) \
    X(3, 1, uint8_t, TypeVersion) \
    X(4, 1, uint8_t, MajorRev) \
    X(5, 1, uint8_t, MinorRev) \
    X(6, 1, uint8_t, CardType) \
    X(7, 1, uint8_t, LoadFirmware) \
    X(8, 4, uint32_t, ReservedAreaStart) \
    X(12, 4, uint32_t, ReservedAreaEnd) \
    X(16, 4, uint32_t, FirmwareAreaStart) \
    X(20, 4, uint32_t, FirmwareAreaEnd) \
    X(24, 4, uint32_t, LogAreaStart) \
    X(28, 4, uint32_t, LogAreaEnd) \
    X(32, 4, uint32_t, LogSequence) \
    X(36, 31, ::quillon::RawShortString<30>, CardName) \
    X(67, 1, uint8_t, ReLoadScreens) \
    X(68, 1, uint8_t, ReLoadTranslations) \
    X(69, 1, uint8_t, ReLoadDictionary) \
    X(70, 1, uint8_t, ReloadSettings) \
    X(71, 4, uint32_t, firmwareblocks) \
    X(75, 1, uint8_t, firmwareVersion) \
    A(76, 426, uint8_t, 426, Reserved) \
    X(502, 4, uint32_t, LastSector) \
    X(506, 4, uint32_t, CurrentLog) \
    X(510, 2, uint16_t, CheckSum)
    QUILLON_RECORD(TMasterHeader, 512, ::quillon::ByteOrder::Little, TMasterHeader_FIELDS)

    static constexpr uint16_t ChecksumPosition = 510;

    // A card sector to PC byte order: the nine big-endian 32-bit fields converted,
    // firmwareblocks kept as stored.
    static TMasterHeader FromCard(const std::array<uint8_t, 512> &sector);
    // The sector to write: the nine fields in card byte order and the check word at 510.
    std::array<uint8_t, 512> ToCard() const;
    // Reverses the byte order of the nine 32-bit fields the card stores big-endian
    // (offsets 8 to 32, LastSector and CurrentLog).
    void SwapCardFields();

    bool HasSignature() const { return DiskSignature[0] == 'V' && DiskSignature[1] == 'Y' && DiskSignature[2] == 'K'; }
    QString CardNameText() const;
    void SetCardName(const QString &name); // cut to 30 characters
};
QUILLON_CHECK_RECORD(TMasterHeader);

// A log header: the first sector of each log in the log area.
struct TLogHeader
{
#define TLogHeader_FIELDS(X, A) \
    A(0, 32, uint8_t, 32, Name) \
    X(32, 1, uint8_t, Flags) \
    X(33, 1, uint8_t, Device) \
    X(34, 1, uint8_t, MajorRevNb) \
    X(35, 1, uint8_t, MinorRevNb) \
    X(36, 4, uint32_t, ConfigStart) \
    X(40, 4, uint32_t, ConfigEnd) \
    X(44, 4, uint32_t, DataStart) \
    X(48, 4, uint32_t, DataEnd) \
    X(52, 4, uint32_t, SectorNb) \
    A(56, 439, uint8_t, 439, Reserved) \
    X(495, 4, uint32_t, MagicBiscuit) \
    X(499, 7, TDateData, LogTime) \
    X(506, 2, uint16_t, CheckSum) \
    X(508, 4, uint32_t, LogSeq)
    QUILLON_RECORD(TLogHeader, 512, ::quillon::ByteOrder::Little, TLogHeader_FIELDS)

    static constexpr uint16_t ChecksumPosition = 506;

    // A card sector to PC byte order: ConfigStart, ConfigEnd, DataStart, DataEnd,
    // SectorNb and LogSeq converted; the other fields kept as stored.
    static TLogHeader FromCard(const std::array<uint8_t, 512> &sector);
    // The sector as stored: those six fields back in card byte order. The check
    // word is written as held; StoreChecksum() sets a fresh one.
    std::array<uint8_t, 512> ToCard() const;
    static void StoreChecksum(std::array<uint8_t, 512> &sector);
    void SwapCardFields();

    // A sector is a log header exactly when it begins with "Log".
    static bool IsLogHeader(quillon::CBytes sector);

    // The race-dash view of LogTime: three spare bytes, then the date (days since
    // 30 December 1899) and the time (1E-4 days) as big-endian 16-bit words.
    uint16_t DeviceLogDate() const;
    uint16_t DeviceLogTime() const;
};
QUILLON_CHECK_RECORD(TLogHeader);

// Geometry of an open drive. Its sector count is Cylinders x TracksPerCylinder x
// SectorsPerTrack; drives here report Cylinders = the sector count and 1 x 1.
struct TDisk_Geometry
{
    int64_t Cylinders = 0;
    uint8_t MediaType = 0;
    uint32_t TracksPerCylinder = 0;
    uint32_t SectorsPerTrack = 0;
    uint32_t BytesPerSector = 0;
};

// One drive found by the card search.
struct TDiskListEntry
{
    int32_t DriveNumber = 0;   // index of the drive in the search, as OpenSDCard takes it
    QString DriveLetter;       // at most 1 character; empty for these drives
    uint8_t MediaType = 0;
    uint8_t CardType = 0;      // from the master header; 0 when not a logger card
    QString Name;              // "VYK ECU: " + card name (20 characters at most) or "Not Recognised"
    QString Device;            // the device or image path, for messages
};

// One log of the open card.
struct TLogListEntry
{
    QString LogName;           // card name + "_" + the card's CurrentLog, 30 characters at most
    QString TimeStamp;         // "dd/mm/yyyy hh:mm"
    uint8_t Device = 0;
    uint32_t ConfigStart = 0;
    uint32_t ConfigEnd = 0;
    uint32_t DataStart = 0;    // first data sector
    uint32_t DataEnd = 0;      // last data sector
    uint32_t RecordCount = 0;
    int16_t DriveNumber = 0;
};

using TMACAddr = std::array<uint8_t, 6>;
