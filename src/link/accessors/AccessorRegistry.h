#pragma once
// Name -> accessor pair, so screens can bind controls by name and tests can walk
// every accessor. Both the setter's and the getter's name find the pair, which also
// tells where the accessor lives (location, access kind) and the shape of its table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class TVykComPort;

namespace quillon::accessors {

// Where an accessor keeps its value: one of the four ECU access kinds, a BCD byte of
// the version block image, a table kept on the PC only, or nowhere (a getter that
// does nothing).
enum class Kind : uint8_t { ON8, ON16, OFF8, OFF16, VERSION, PC, NONE };

constexpr const char *KindName(Kind k)
{
    switch (k) {
    case Kind::ON8: return "ON8";
    case Kind::ON16: return "ON16";
    case Kind::OFF8: return "OFF8";
    case Kind::OFF16: return "OFF16";
    case Kind::VERSION: return "VERSION";
    case Kind::PC: return "PC";
    case Kind::NONE: return "NONE";
    }
    return "";
}

} // namespace quillon::accessors

struct TAccessorPair {
    const char *SetName;  // "" when the pair has no setter
    const char *GetName;  // "" when the pair has no getter
    void (TVykComPort::*Set)(uint16_t Value);
    void (TVykComPort::*Get)(uint16_t &DataValue);
    // Table forms; a pair has the members of its one form and nullptr elsewhere.
    // Cells (column, row; maps: R, L; curves: C, R), axis points (index), and the
    // lambda transfer points (C, R, Index, floating-point value).
    void (TVykComPort::*SetCell)(uint8_t Col, uint8_t RowIndex, uint16_t Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetCell)(uint8_t Col, uint8_t RowIndex, uint16_t &DataValue) = nullptr;
    void (TVykComPort::*SetPoint)(uint8_t Index, uint16_t Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetPoint)(uint8_t Index, uint16_t &DataValue) = nullptr;
    void (TVykComPort::*SetTrans)(uint8_t C, uint8_t R, uint8_t Index, float Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetTrans)(uint8_t C, uint8_t R, uint8_t Index, float &DataValue) = nullptr;
    // Where the value lives: the decimal location (parameter block, RAM, map memory)
    // or the full ECU address (on-chip blocks 2 and 3) of the value or of a table's
    // first cell; for VERSION the byte of the version block image; 0 for PC and NONE.
    uint32_t Location = 0;
    quillon::accessors::Kind AccessKind = quillon::accessors::Kind::NONE;
    // Table shape: columns (first index) x rows (second index); 1 x 1 for one value.
    uint16_t Columns = 1;
    uint16_t Rows = 1;
    // What the setter takes off a value before it stores it (the clock's year is given
    // as 2024 and kept as 24): the values the setter takes start here.
    uint16_t SetOffset = 0;
    // The raw values the parameter's record allows (AccessorRecord.h): its controls
    // and cells may take fewer, never more.
    uint16_t RecordLow = 0;
    uint16_t RecordHigh = 0xFFFF;
    // The record takes the blank 0 as well (its controls start above it).
    bool RecordTakesBlank = false;
    // Where the record takes a list of values rather than every one of its range (a
    // combo's items): the list, and from model RecordListFrom on (when not 0)
    // RecordListUpper instead.
    std::span<const uint16_t> RecordList{};
    uint16_t RecordListFrom = 0;
    std::span<const uint16_t> RecordListUpper{};
};

namespace quillon::accessors {
std::span<const TAccessorPair> AccessorPairs();
const TAccessorPair *FindAccessor(std::string_view name);
// Where cell (a, b) of a table pair (a map's column and row, an axis point's index)
// lives, when its setter leaves the ECU to a later commit: a write with UpdateECU
// False changes only the image there. Nothing for pairs written at once, PC tables,
// single values and cells outside the table.
std::optional<uint32_t> CommittedCellLocation(const TAccessorPair &pair, uint32_t a, uint32_t b);
// Where the image holds the value of a pair (cell (a, b) of a table, (0, 0) for a single
// value) in the ECU's memory, for the ledger of unsent work (TVykComPort::LocationUnsent):
// the location, and whether it is on chip and a word. Nothing for values the image does
// not keep (RAM, PC tables, the version block) and cells outside the table.
struct TImageSpot {
    uint32_t Location = 0;
    bool OnChip = false;
    bool Word = false;
};
std::optional<TImageSpot> ImageSpot(const TAccessorPair &pair, uint32_t a, uint32_t b);
} // namespace quillon::accessors
