/*
 * Describes a card log's channels for each device code, defines the memory table's fields from
 * them, writes decoded records into that table in batches, and reads one log's sectors off the
 * card. CardLogChannels gives each channel the record element it is filled from, or -1 for a field
 * that is defined but left empty. DefineCardLogFields and TCardLogWriter::Create both build on
 * that list, so the table's fields and the writer's bindings agree. Create must come before
 * Append, and Finish writes out the last partial batch and ends appending.
 */
#include "SDCardLogTable.h"

#include "ByteCodec.h"
#include "LogFile.h"
#include "LogTables.h"
#include "SDCardLayout.h"
#include "Translations.h"

#include <cmath>

namespace quillon::logwindows {

namespace {

// A run of numbered fields ("PWM_Duty_1" ...): Count fields, the first Filled of
// them from elements First, First + 1, ...; the rest defined but left empty.
void AddCardRun(std::vector<TCardLogChannel> &Out, const char *Pattern, int Count, int Filled, int First,
                bool Integer = false)
{
    // With Count 6, Filled 5 and First 51, Analogue_1 to Analogue_5 take elements 51 to 55, and
    // Analogue_6 gets element -1.
    for (int i = 1; i <= Count; ++i)
        Out.push_back({QString::fromLatin1(Pattern).arg(i), i <= Filled ? First + i - 1 : -1, Integer});
}

void AddCardFields(std::vector<TCardLogChannel> &Out, std::initializer_list<std::pair<const char *, int>> Fields)
{
    for (const auto &[name, element] : Fields) Out.push_back({QString::fromLatin1(name), element, false});
}

void AddGForces(std::vector<TCardLogChannel> &Out)
{
    AddCardFields(Out, {{"X G-Force", 120}, {"Y G-Force", 121}, {"Z G-Force", 122},
                        {"X Acceleration", 123}, {"Y Acceleration", 124}, {"Z Acceleration", 125}});
}

void AddEngineFields(std::vector<TCardLogChannel> &Out, bool SecondAFR)
{
    AddCardFields(Out, {{"BattVolts", 0}, {"AFR1", 1}});
    if (SecondAFR) AddCardFields(Out, {{"AFR2", 2}});
    AddCardFields(Out, {{"AirTemp", 3}, {"EngTemp", 4}, {"FuelTemp", 5}, {"EthanolPercent", 6}, {"Barometer", 7},
                        {"EOI_Angle", 9}, {"Ign_Timing", 10}});
}

void AddLoadFields(std::vector<TCardLogChannel> &Out)
{
    AddCardFields(Out, {{"RPM", 38}, {"Ign_Map_Load", 39}, {"Fuel_Map_Load", 112}, {"TPS", 40}, {"Inj_Ms", 42}});
}

} // namespace

std::vector<TCardLogChannel> CardLogChannels(uint8_t Device)
{
    std::vector<TCardLogChannel> out;
    // Device codes other than 70, 80, 81 and 100 or above produce no channels, which leaves only
    // the header fields.
    if (Device == 70) {
        AddEngineFields(out, false);
        AddCardRun(out, "PWM_Duty_%1", 4, 4, 20);
        AddLoadFields(out);
        AddCardRun(out, "Analogue_%1", 4, 4, 51);
        AddCardRun(out, "Digital_%1", 4, 4, 65, true);
    }
    if (Device == 80 || Device == 81) {
        AddEngineFields(out, false);
        AddCardRun(out, "PWM_Duty_%1", 5, 5, 20);
        AddLoadFields(out);
        // The sixth analogue input is defined but the record carries five.
        AddCardRun(out, "Analogue_%1", 6, 5, 51);
        AddCardRun(out, "Digital_%1", 5, 5, 65, true);
        AddGForces(out);
    }
    // Every code from 100 up shares one layout, and only the knock runs depend on the exact code.
    if (Device >= 100) {
        AddEngineFields(out, true);
        AddCardRun(out, "PWM_Duty_%1", 8, 8, 20);
        AddLoadFields(out);
        AddCardRun(out, "Analogue_%1", 13, 13, 51);
        AddCardFields(out, {{"E-Pedal_Pos", 64}});
        AddCardRun(out, "Digital_%1", 8, 6, 65, true);
        AddGForces(out);
        AddCardFields(out, {{"Inlet_CAM_1", 113}, {"Inlet_CAM_2", 114}, {"Exhaust_CAM_1", 115},
                            {"Exhaust_CAM_2", 116}, {"Speed_1", 126}, {"Speed_2", 127}, {"Distance_1", 128},
                            {"Distance_2", 129}, {"Differnece", 130}});
        // Codes 140, 160, 161 and 180 get 4, 6, 6 and 8 knock channels. Any other code gets a run
        // of zero, so it has no knock fields.
        const int knock = Device == 140 ? 4 : (Device == 160 || Device == 161) ? 6 : Device == 180 ? 8 : 0;
        AddCardRun(out, "Knock_Level_%1", knock, knock, 73, true);
        AddCardRun(out, "Knock_Count_%1", knock, knock, 85, true);
    }
    return out;
}

void DefineCardLogFields(TFieldDefs &Defs, uint8_t Device)
{
    // Clearing first means a redefinition for another device drops the previous layout. The fixed
    // header fields come before the channel fields.
    Defs.Clear();
    Defs.Add(QStringLiteral("RecordType"), ftInteger);
    for (const char *name : {"Driver", "Track", "Event"}) Defs.Add(QString::fromLatin1(name), ftString, 50);
    for (const char *name : {"Weather", "Track Condition", "Vehicle", "Engine", "Memo", "Formulas"})
        Defs.Add(QString::fromLatin1(name), ftString, 255);
    Defs.Add(QStringLiteral("Date"), ftDateTime);
    Defs.Add(QStringLiteral("ReadingID"), ftInteger);
    // Integer channels (the digital and knock runs) become integer fields, and every other channel
    // becomes a float field.
    for (const TCardLogChannel &c : CardLogChannels(Device)) Defs.Add(c.Field, c.Integer ? ftInteger : ftFloat);
}

// Resets the batch state and rebuilds the table for Device. It then binds each filled channel to
// its field and to a column slot in the batch buffers, and posts the session header row before
// bulk appending starts.
void TCardLogWriter::Create(uint8_t Device)
{
    RecordKey = 0;
    FBound.clear();
    FGathered = 0;
    FElements = 0;
    FTable.Close();
    DefineCardLogFields(FTable.FieldDefs(), Device);
    FTable.CreateTable();
    FRecordType = FTable.FieldByName(QStringLiteral("RecordType"))->Index();
    FReadingID = FTable.FieldByName(QStringLiteral("ReadingID"))->Index();
    // Integer slots 0 and 1 are reserved for ReadingID and RecordType, so the first integer
    // channel takes slot 2.
    size_t floats = 0, integers = 2;
    for (const TCardLogChannel &c : CardLogChannels(Device)) {
        if (c.Element < 0) continue;
        FBound.push_back({FTable.FieldByName(c.Field)->Index(), c.Element, c.Integer, c.Integer ? integers++ : floats++});
        // FElements ends one past the highest element read, which is the record length needed for
        // batching.
        FElements = std::max(FElements, size_t(c.Element) + 1);
    }
    // The buffers are column-major: slot s of row r sits at s * BatchRows + r, so each column
    // reaches the table as one contiguous span.
    FFloats.assign(floats * BatchRows, 0.0);
    FIntegers.assign(integers * BatchRows, 0);
    FGatherFloats.clear();
    FGatherIntegers.clear();
    // Each gather offset is precomputed as Slot * BatchRows, so Append only has to add the row
    // index.
    for (const Bound &b : FBound)
        (b.Integer ? FGatherIntegers : FGatherFloats).push_back({size_t(b.Element), b.Slot * BatchRows});
    // The header row goes through the ordinary append path, before BeginAppendRows switches the
    // table to row-batch appending.
    FTable.Append();
    FTable.Fields(FRecordType)->SetAsInteger(logger::SessionHeaderRow);
    FTable.Fields(FReadingID)->SetAsInteger(0);
    FTable.Post();
    FTable.BeginAppendRows();
}

void TCardLogWriter::Append(std::span<const double> Values)
{
    // RecordKey counts every record, short or full, and is written as that record's ReadingID.
    ++RecordKey;
    if (Values.size() < FElements) {
        // A short record leaves channels empty, which a batch cannot: it goes alone.
        Flush();
        if (!FTable.AppendingRows()) FTable.BeginAppendRows();
        const uint32_t row = FTable.AppendRows(1);
        // The array holds the ReadingID and the SampleRow type, so each can be passed as a
        // one-element span.
        const int64_t key[] = {int64_t(RecordKey), logger::SampleRow};
        FTable.SetRowsInteger(FReadingID, row, std::span(key, 1));
        FTable.SetRowsInteger(FRecordType, row, std::span(key + 1, 1));
        for (const Bound &b : FBound) {
            // Channels past the end of the short record are left empty.
            if (size_t(b.Element) >= Values.size()) continue;
            const double v = Values[size_t(b.Element)];
            // Integer channels store the value truncated toward zero, so 3.9 gives 3 and -3.9
            // gives -3.
            const int64_t n = int(std::trunc(v));
            if (b.Integer) FTable.SetRowsInteger(b.Field, row, std::span(&n, 1));
            else FTable.SetRowsFloat(b.Field, row, std::span(&v, 1));
        }
        return;
    }
    // A full-length record is scattered into row i of every column in the batch buffers.
    const uint32_t i = FGathered;
    FIntegers[i] = int64_t(RecordKey);
    FIntegers[BatchRows + i] = logger::SampleRow;
    const double *values = Values.data();
    double *floats = FFloats.data() + i;
    int64_t *integers = FIntegers.data() + i;
    for (const Gather &g : FGatherFloats) floats[g.At] = values[g.Element];
    for (const Gather &g : FGatherIntegers) integers[g.At] = int(std::trunc(values[g.Element]));
    // Reaching BatchRows gathered records writes the batch out at once.
    if (++FGathered == BatchRows) Flush();
}

void TCardLogWriter::Flush()
{
    // With nothing gathered, no rows are added.
    if (FGathered == 0) return;
    const uint32_t n = FGathered;
    FGathered = 0;
    if (!FTable.AppendingRows()) FTable.BeginAppendRows();
    const uint32_t first = FTable.AppendRows(n);
    // The first n entries of each column hold the gathered rows; slots 0 and 1 are ReadingID and
    // RecordType, as reserved in Create.
    const auto integers = [&](size_t Slot) { return std::span(FIntegers).subspan(Slot * BatchRows, n); };
    FTable.SetRowsInteger(FReadingID, first, integers(0));
    FTable.SetRowsInteger(FRecordType, first, integers(1));
    for (const Bound &b : FBound) {
        if (b.Integer) FTable.SetRowsInteger(b.Field, first, integers(b.Slot));
        else FTable.SetRowsFloat(b.Field, first, std::span(FFloats).subspan(b.Slot * BatchRows, n));
    }
}

// Without this call, up to BatchRows - 1 gathered records would never reach the table.
void TCardLogWriter::Finish()
{
    Flush();
    FTable.EndAppendRows();
}

TCardLogRead ReadCardLogRecords(TLogFile &Log, TTranslations &Translation, int ProgressEvery,
                                const std::function<bool(int Done)> &Progress, const std::function<void()> &Skip)
{
    TCardLogRead r;
    bool known = false;
    uint32_t logId = 0;
    // Returning false from the callback stops the reading of further sectors.
    r.Read = Log.ReadLogSectors([&](uint32_t First, CBytes Sectors) {
        // A trailing piece shorter than a sector is ignored.
        for (size_t at = 0; at + CardLayout::SectorSize <= Sectors.size(); at += CardLayout::SectorSize) {
            const CBytes sector = Sectors.subspan(at, CardLayout::SectorSize);
            const uint32_t number = First + uint32_t(at / CardLayout::SectorSize);
            // The log's own sectors end where another log's header or sectors begin,
            // whatever its header says.
            const bool record = ChecksumMatches(sector, 510);
            // The first sector that passes its checksum fixes the log id read at offset 495. Any
            // log header, or a later checked sector with another id, ends this log and records
            // that sector's number.
            if (TLogHeader::IsLogHeader(sector) || (record && known && GetU32BE(sector, 495) != logId)) {
                r.OtherLogAt = number;
                return false;
            }
            if (!record) {
                // A sector that fails its check word holds no record the logger finished.
                ++r.Skipped;
                if (Skip) Skip();
            } else {
                known = true;
                logId = GetU32BE(sector, 495);
                TlogRecordV1 rec;
                // Only the record's data length is copied out of the sector for translation.
                std::copy_n(sector.begin(), rec.AData.size(), rec.AData.begin());
                Translation.TranslateStream(rec);
            }
            // Every sector counts, skipped or not. With ProgressEvery 100, Progress is asked at
            // 100, 200 and so on, and a false answer cancels the read.
            if (++r.Sectors % ProgressEvery == 0 && Progress && !Progress(r.Sectors)) {
                r.Cancelled = true;
                return false;
            }
        }
        return true;
    });
    // Stopping at another log's sectors is the end of this log, not a failure.
    if (r.OtherLogAt) r.Read = true;
    // A cancelled read is always reported as not read.
    if (r.Cancelled) r.Read = false;
    return r;
}

} // namespace quillon::logwindows
