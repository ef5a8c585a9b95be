#pragma once
// The table a card log is extracted into: the twelve preamble fields every log
// starts with, then the channels the log's device records; and which element of a
// decoded record each channel takes. The SD Card Manager builds the table for the
// log's device before a single record is decoded, so a row never meets a field the
// table lacks.

#include "MemTable.h"

class TLogFile;
class TTranslations;

#include <QString>

#include <functional>

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::logwindows {

// One channel field of a card log and the element of the decoded record it takes.
struct TCardLogChannel
{
    QString Field;
    int Element = -1;      // -1: the field is defined but no element fills it
    bool Integer = false;  // digital and knock fields hold the element truncated
};

// The channel fields of a device, in table order, each with its element.
std::vector<TCardLogChannel> CardLogChannels(uint8_t Device);

// Clears Defs and defines the preamble and Device's channels.
void DefineCardLogFields(TFieldDefs &Defs, uint8_t Device);

// Builds a card log in a memory table: the table for a device with its session
// header row, then one sample row per decoded record.
class TCardLogWriter
{
public:
    explicit TCardLogWriter(TkbmMemTable &Table) : FTable(Table) {}

    // Closes the table, defines its fields for Device, opens it and posts the
    // session header row (RecordType 2, ReadingID 0). RecordKey starts again at 0.
    void Create(uint8_t Device);
    // One sample row: RecordType 1, ReadingID counting from 1, each channel from its element
    // (a channel whose element Values does not reach stays empty). Rows are
    // gathered and go into the table's columns a batch at a time (a log has
    // hundreds of thousands); the table holds them all once Finish ran.
    void Append(std::span<const double> Values);
    // A sector without a record: the next row's ReadingID leaves its place free, so
    // the log's time keeps the gap.
    void Skip() { ++RecordKey; }
    // Room for Records more rows, taken before they are read (a card log's sector
    // count is its most records), so the table is not grown as they arrive.
    void Reserve(uint32_t Records) { FTable.ReserveRows(Records); }
    void Finish();

    uint32_t RecordKey = 0;

private:
    struct Bound
    {
        int Field;
        int Element;
        bool Integer;
        size_t Slot; // its batch of values in FFloats or FIntegers
    };
    // Small enough that the gathered values (a batch per channel) stay in the
    // processor's cache beside the sectors being decoded: larger batches were
    // markedly slower, however few the calls into the table.
    static constexpr uint32_t BatchRows = 128;
    void Flush();

    TkbmMemTable &FTable;
    std::vector<Bound> FBound;
    // Per record: each float channel's element and the start of its batch in
    // FFloats, each integer channel's in FIntegers (no type looked at per cell).
    struct Gather
    {
        size_t Element;
        size_t At;
    };
    std::vector<Gather> FGatherFloats, FGatherIntegers;
    int FRecordType = -1;
    int FReadingID = -1;
    size_t FElements = 0; // the elements a record must reach to fill every channel
    // The rows gathered: per field BatchRows values side by side.
    std::vector<double> FFloats;
    std::vector<int64_t> FIntegers; // ReadingID, RecordType, then the integer channels
    uint32_t FGathered = 0;
};

// What reading a card log's records came to.
struct TCardLogRead
{
    bool Read = false;      // the log's sectors came off the card (not cancelled)
    int Sectors = 0;        // data sectors read
    int Skipped = 0;        // of them, sectors that failed their check word (no record)
    uint32_t OtherLogAt = 0; // the sector where another log begins inside this log's range, 0: none
    bool Cancelled = false;  // Progress asked to stop
};

// Reads the data sectors of log Log.LogNumber of the open card and hands each
// sector's record to Translation.TranslateStream (which decodes it and raises
// OnReadLogData); a sector that fails its check is counted and told to Skip.
// Only the log's own sectors count: a log header or a sector carrying another
// log number ends the log. Progress is told every ProgressEvery sectors and
// returns false to stop.
TCardLogRead ReadCardLogRecords(TLogFile &Log, TTranslations &Translation, int ProgressEvery,
                                const std::function<bool(int Done)> &Progress,
                                const std::function<void()> &Skip = {});

} // namespace quillon::logwindows
