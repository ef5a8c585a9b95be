#pragma once
// The one gate into the ECU image. Every way that replaces image contents in bulk
// (a tune file, a template, an older tune's conversion, a read from the ECU, a write
// to it) checks what it would put there against the parameter records
// (accessors/AccessorRecord.h) before anything changes, and is told every parameter
// outside its record, by name, with its value and range.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "TranslationRecord.h"

class TVykComPort;

namespace quillon::accessors {
struct Row;
}

namespace quillon::gate {

// The parts, as named in a breach's Part.
enum class TPart : uint8_t { None, Parameter, Block2, Block3, Map, Translations, AutoTune, Calibration };

// The parts of an image to check; an empty part is not looked at. Each part is laid
// out as the link keeps it.
struct TImageParts
{
    std::span<const uint8_t> Parameter;    // the parameter block, location 3072 first
    std::span<const uint8_t> Block2;       // on-chip block 2, 0x13F800 first
    std::span<const uint8_t> Block3;       // on-chip block 3, 0x13F400 first
    std::span<const uint8_t> Map;          // off-chip map memory, location 0 first
    size_t MapFirst = 0;                   // only the map's values at MapFirst..MapEnd - 1
    size_t MapEnd = std::numeric_limits<size_t>::max();
    std::span<const uint8_t> Translations; // the 16 sensor translation records
    std::span<const uint8_t> AutoTune;     // the analyser's measured map, then its target map
    std::span<const uint8_t> Calibration;  // the calibration work table, little-endian words
    uint16_t Model = 0;                    // the ECU model the image is for
    uint16_t Version = 0;                  // and its firmware version (the version byte)
    // A blank 0 counts as a value like any other: a write that would leave one in the
    // ECU leaves a setting its control cannot show. Opening a tune still takes blanks.
    bool BlankIsValue = false;
    // Only the rows with a location in [First, End) of this memory (on-chip or
    // off-chip locations as the rows number them) are looked at; all when not Set.
    struct TOnly
    {
        bool Set = false;
        bool OnChip = false;
        uint32_t First = 0, End = 0;
    } Only;
    // A write judged on the ECU's memory as it will be after it: the part the write
    // covers holds the ECU's bytes after the write (the known copy with the written
    // bytes laid over it), and two marks a byte of that part, laid out as it is.
    // Only the values whose rule looks at a byte the write changes are judged; a rule
    // that looks at a byte not known is refused as not known ("read the ECU first").
    struct TAfterWrite
    {
        TPart Part = TPart::None;
        std::span<const uint8_t> Known;   // 1: what the ECU holds there after the write is known
        std::span<const uint8_t> Changed; // 1: the write may change what the ECU holds there
    };
    const TAfterWrite *After = nullptr;
};


// One value outside its record.
struct TBreach
{
    QString Name;   // the parameter ("NumberOfCylinders") and, in a table, its cell
    QString Value;  // as the image holds it ("200", "nan")
    QString Range;  // what the record allows ("3 to 8", "above point 3 (2000)")
    TPart Part = TPart::None; // where the value lies: its part, first byte and size
    size_t Offset = 0;
    size_t Bytes = 0;
    // The rule looks at a value the ECU's copy does not know: the ECU must be read first.
    bool Unknown = false;
    // A parameter's value (not a translation record's field): the parameter's name,
    // the indices of its cell as the parameter numbers them (the first along its
    // first step, the ECU's column of a map; -1 where it has none), the raw value, and
    // the raw range its record allows where it is one range (not a list or an order).
    QString Parameter;
    int Index1 = -1, Index2 = -1;
    std::optional<uint32_t> Raw;
    std::optional<std::pair<uint32_t, uint32_t>> Allowed;
    bool BlankAllowed = false; // the record takes the blank 0 besides its range
    // A write's breach where the ECU's bytes are not known (never read in this ECU
    // session): the tuner must read the ECU first.
    bool EcuUnknown = false;
    QString Text() const; // "NumberOfCylinders holds 200, outside 3 to 8"
};

// Every value of the parts outside its record, in record order; at most Most.
std::vector<TBreach> CheckImage(const TImageParts &Parts, size_t Most = std::numeric_limits<size_t>::max());

// The values of one parameter outside its record in the parts: the setting, or each
// cell of its table (a row the model has no values for: none).
std::vector<TBreach> CheckRow(const TImageParts &Parts, const quillon::accessors::Row &Row);

// The whole ECU image of a link as parts (its model and version: the link's).
TImageParts PartsOf(const TVykComPort &Port);

// Every breach, one a line (where no list window can show them).
QString BreachList(const std::vector<TBreach> &Breaches);
// How many values a message names: "1 value", "7 values".
QString ValueCount(size_t Count);

// The parameter whose value lies at a location of the ECU's memory (on-chip or
// off-chip, as the rows number their locations), with its cell ("FuelMap1 [3, 5]");
// empty where no parameter lies.
QString ParameterAt(bool OnChip, uint32_t Location);

// The points a translation record may hold, and the raw counts of an analogue input by
// model: 10-bit below model 100, 12-bit from it.
inline constexpr int TranslationMinPoints = int(quillon::translation::MinActivePoints);
inline constexpr int TranslationMaxPoints = int(quillon::translation::MaxPoints);
constexpr uint16_t InputCountLimit(uint16_t Model) { return Model >= 100 ? 4095 : 1023; }

} // namespace quillon::gate
