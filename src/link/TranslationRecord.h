#pragma once
// Field offsets of one 256-byte sensor translation record, as it lies in the
// link's translation image and in the ECU's off-chip memory (little-endian).

#include <cstddef>
#include <cstdint>

namespace quillon::translation {

constexpr size_t RecordSize = 256;
constexpr size_t RecordCount = 16;
constexpr size_t MaxPoints = 20;

constexpr size_t OffActive = 1;
constexpr size_t OffTranslationMode = 2;
constexpr size_t OffName = 3;       // length byte + 25 characters
constexpr size_t NameCapacity = 25;
constexpr size_t OffUOM = 29;       // length byte + 13 characters
constexpr size_t UOMCapacity = 13;
constexpr size_t OffColumnCount = 45;
constexpr size_t OffValueA = 48;            // 32-bit float
constexpr size_t OffValueB = 52;            // 32-bit float
constexpr size_t OffDigitalValue = 58;      // 20 unsigned 16-bit words
constexpr size_t OffTranslationValue = 98;  // 20 32-bit floats
constexpr size_t OffResolution = 178;

// What a record may hold (the image gate checks every record against it, whichever
// way it comes: a tune, a template's conversion, a read from the ECU, a write to it; a
// translation-table file and the grids' typed values are held to the same ends).
// Active is 0 or 1. The translation modes are 0 (the raw value), 1 (arithmetic with
// Value_A) and 2 (the point table). A point's value is held to what the grids show in
// their "####0.00" cells, five whole digits either side of zero. An active record has
// MinActivePoints to MaxPoints points; an inactive one at most MaxPoints.
constexpr uint8_t HighestMode = 2;
constexpr size_t MinActivePoints = 3;
constexpr double ValueLimit = 99999.99;

// Off-chip location of the first translation record.
constexpr uint32_t FirstLocation = 71680;

} // namespace quillon::translation
