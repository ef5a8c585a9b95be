// The logger's map file and its track records on the card.

#include "QLGSettings.h"

#include "ByteCodec.h"
#include "FileAccess.h"
#include "SDCard.h"

#include <QFile>
#include <QSaveFile>

using namespace quillon;

namespace {

// Writes the bytes as the whole file, atomically. False with the reason.
bool WriteWholeFile(const QString &FileName, const QByteArray &Bytes, QString &Error)
{
    // The bytes replace the file only through CommitSaveFile, which also fills Error when the
    // commit fails.
    QSaveFile f(FileName);
    if (!OpenSaveFile(f)) {
        Error = QStringLiteral("Cannot write %1: %2").arg(FileName, f.errorString());
        return false;
    }
    f.write(Bytes);
    return CommitSaveFile(f, &Error);
}

// Returns nullopt with Error set when the file cannot be opened as a regular file or the read
// reports an error, so an empty file still yields an empty array.
std::optional<QByteArray> ReadWholeFile(const QString &FileName, QString &Error)
{
    QFile f;
    if (!OpenRegularFile(f, FileName, &Error)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Error = QStringLiteral("Cannot read %1: %2").arg(FileName, f.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- TQLGMap

bool TQLGMap::CreateMapTable()
{
    // Record 0 alone, counting no records.
    if (!WriteWholeFile(FMapFileName, QByteArray(RecordSize, '\0'), FLastError)) return false;
    RecordCount = 0;
    MapData.assign(1, TMapRecord{});
    FActive = true;
    return true;
}

bool TQLGMap::LoadMapTable()
{
    const std::optional<QByteArray> bytes = ReadWholeFile(FMapFileName, FLastError);
    if (!bytes) return false;
    const CBytes file(reinterpret_cast<const uint8_t *>(bytes->constData()), size_t(bytes->size()));
    if (file.size() < size_t(RecordSize)) {
        FLastError = QStringLiteral("%1 is not a map file: it holds no first record.").arg(FMapFileName);
        return false;
    }
    // Record 0 starts with the record count, little-endian; a count above MaxRecords or above the
    // file's whole records, for example 5 in a file holding 3, rejects the file.
    const uint32_t count = GetU32LE(file, 0);
    if (count > uint32_t(MaxRecords) || file.size() / RecordSize < count) {
        FLastError = QStringLiteral("%1 counts %2 records but holds %3.")
                         .arg(FMapFileName)
                         .arg(count)
                         .arg(file.size() / RecordSize);
        return false;
    }
    // Records 0 to count - 1 are copied, but always at least record 0, so a count of 0 still loads
    // one record.
    std::vector<TMapRecord> data(std::max<size_t>(count, 1));
    for (size_t r = 0; r < data.size(); ++r) std::copy_n(file.begin() + ptrdiff_t(r * RecordSize), RecordSize, data[r].begin());
    MapData = std::move(data);
    RecordCount = int32_t(count);
    FActive = true;
    // The handler runs after MapData, RecordCount and FActive are set, so it sees the new table.
    if (OnloadTable) OnloadTable();
    return true;
}

bool TQLGMap::SaveMapTable()
{
    if (!FActive) return false;
    // This runs before the checks, so the handler can still change MapData and RecordCount.
    if (BeforeSaveTable) BeforeSaveTable();
    // MapData must hold max(RecordCount, 1) records; a RecordCount of 0 still needs one.
    if (RecordCount < 0 || RecordCount > MaxRecords || size_t(std::max(RecordCount, 1)) > MapData.size()) {
        FLastError = QStringLiteral("The map table holds %1 records, not the %2 it counts.")
                         .arg(MapData.size())
                         .arg(RecordCount);
        return false;
    }
    const int records = std::max(RecordCount, 1);
    QByteArray out(qsizetype(records) * RecordSize, '\0');
    const Bytes b(reinterpret_cast<uint8_t *>(out.data()), size_t(out.size()));
    for (int r = 0; r < records; ++r) std::copy(MapData[size_t(r)].begin(), MapData[size_t(r)].end(), b.begin() + r * RecordSize);
    // The count and a zero word overwrite the first eight bytes of record 0, whatever MapData
    // holds there.
    SetU32LE(b, 0, uint32_t(RecordCount));
    SetU32LE(b, 4, 0);
    // The file is not shortened: what lies beyond the records stays.
    QString ignored;
    // A read failure only means nothing is kept; with an old file of 10 records and 6 now, old
    // records 6 to 9 follow.
    if (const auto old = ReadWholeFile(FMapFileName, ignored); old && old->size() > out.size())
        out.append(old->mid(out.size()));
    return WriteWholeFile(FMapFileName, out, FLastError);
}

// ---------------------------------------------------------------- TQLGTrack

void TQLGTrack::LoadTrackTable()
{
    // Without a card TrackData stays as it was, yet the table still counts as active.
    if (FSDCard) {
        for (uint32_t s = FirstSector; s <= LastSector; ++s) {
            std::array<uint8_t, CardLayout::SectorSize> sector{};
            // A true return skips the sector, leaving its TrackData records unchanged.
            if (FSDCard->ReadSDCardSectors(0, s, sector)) continue;
            for (int j = 0; j < RecordsPerSector; ++j)
                std::copy_n(sector.begin() + j * RecordSize, RecordSize,
                            TrackData[size_t((s - FirstSector) * RecordsPerSector + j)].begin());
        }
    }
    FActive = true;
}

bool TQLGTrack::SaveTrackTable()
{
    FActive = true;
    if (!FSDCard) return false;
    bool ok = true;
    // Sector 2 holds the second half of the settings block: it is never written here.
    for (uint32_t s = FirstSavedSector; s <= LastSector; ++s) {
        std::array<uint8_t, CardLayout::SectorSize> sector{};
        // Reading first keeps any bytes past the sector's records as the card holds them, when the
        // read succeeds.
        FSDCard->ReadSDCardSectors(0, s, sector);
        for (int j = 0; j < RecordsPerSector; ++j) {
            // Indexing from FirstSector matches LoadTrackTable, so record j of sector s is
            // TrackData[(s - FirstSector) * RecordsPerSector + j].
            const TTrackRecord &r = TrackData[size_t((s - FirstSector) * RecordsPerSector + j)];
            std::copy(r.begin(), r.end(), sector.begin() + j * RecordSize);
        }
        // A true return counts as failure, but later sectors are still written.
        if (FSDCard->WriteSDCardSectors(0, s, sector)) ok = false;
    }
    return ok;
}

bool TQLGTrack::CreateTrackTable()
{
    // Only the file is emptied; TrackData and the card's sectors stay as they are.
    if (!WriteWholeFile(FTrackFileName, QByteArray(), FLastError)) return false;
    RecordCount = 0;
    FActive = true;
    return true;
}
