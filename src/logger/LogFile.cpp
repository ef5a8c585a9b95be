#include "LogFile.h"

#include "FileAccess.h"
#include "QLGSettings.h"
#include "SDCard.h"
#include "ShortString.h"
#include "Translations.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <vector>

using namespace quillon;

namespace {
constexpr uint32_t kConfigSectors = 6;        // whole configuration sectors of an ECU log
constexpr uint32_t kConfigTailBytes = 256;    // then the first half of the seventh
constexpr uint32_t kExtractRun = 2048;        // sectors per read when a log is streamed (1 MiB)
constexpr qint64 kRecordIdBytes = 4;          // the record number every log-file record begins with
} // namespace

TLogFile::TLogFile(QObject *parent) : QObject(parent) {}

TLogFile::~TLogFile() = default;

bool TLogFile::Openlog()
{
    CancelOperation = false;
    if (!FSDCard || !FSDCard->FCardOpen || !FSDCard->Drive) return false;
    const uint8_t cardType = FSDCard->IsVYKCard(FSDCard->Drive.get());
    if (cardType == CardLayout::CardTypeNone) return false;
    if (FProgressbar) FProgressbar->SetPosition(0);
    if (LogNumber < 0 || LogNumber >= FSDCard->LogCount) return false;
    const TLogListEntry &entry = FSDCard->LogList[size_t(LogNumber)];
    // First and last data sector both count: a log of one sector has data too.
    const int64_t dataSectors = int64_t(entry.DataEnd) - int64_t(entry.DataStart) + 1;
    if (dataSectors <= 0) return false;
    FSDCard->CurrentDevice = entry.Device;
    if (FProgressbar) {
        FProgressbar->SetMin(0);
        FProgressbar->SetMax(int(std::min<int64_t>(dataSectors, INT_MAX)));
    }

    // The tables start empty for every log: a sector that cannot be read leaves its
    // part empty rather than holding the previous log's translations, and a log
    // whose configuration cannot be read at all is refused.
    std::array<uint8_t, CardLayout::SectorSize> sector{};
    uint32_t sectorsRead = 0;
    if (FTranslation && cardType == CardLayout::CardTypeECULogger) {
        // Six whole sectors and the first half of the seventh.
        std::array<uint8_t, TTranslationMemory::Size> bytes{};
        for (uint32_t i = 0; i <= kConfigSectors; ++i) {
            if (FSDCard->ReadSDCardSectors(0, int64_t(entry.ConfigStart) + i, sector)) continue;
            const size_t n = i < kConfigSectors ? CardLayout::SectorSize : kConfigTailBytes;
            std::copy_n(sector.begin(), n, bytes.begin() + ptrdiff_t(i) * CardLayout::SectorSize);
            ++sectorsRead;
        }
        FTranslation->TranslationData = TTranslationMemory::Read(bytes);
    } else if (FTranslation && cardType == CardLayout::CardTypeRaceDash) {
        // Two 256-byte translations per sector, whatever the log.
        FTranslation->TranslationTablesV3.fill(TECUTranslation{});
        for (uint32_t i = 0; i < CardLayout::TranslationSectors; ++i) {
            if (FSDCard->ReadSDCardSectors(0, CardLayout::TranslationSector + i, sector)) continue;
            const CBytes all(sector);
            FTranslation->TranslationTablesV3[2 * i] = TECUTranslation::Read(all.first(TECUTranslation::Size));
            FTranslation->TranslationTablesV3[2 * i + 1] = TECUTranslation::Read(all.subspan(TECUTranslation::Size));
            ++sectorsRead;
        }
    }
    const bool tablesRead = cardType == CardLayout::CardTypeECULogger || cardType == CardLayout::CardTypeRaceDash;
    if (FTranslation && tablesRead && sectorsRead == 0) {
        if (FProgressbar) FProgressbar->SetPosition(0);
        return false;
    }

    if (FProgressbar) FProgressbar->SetPosition(0);
    if (OnEndOfLog) OnEndOfLog(FSDCard->LogHeader);
    return true;
}

bool TLogFile::ReadLogSectors(const std::function<bool(uint32_t, CBytes)> &Sink)
{
    if (!FSDCard || !FSDCard->Drive || LogNumber < 0 || LogNumber >= FSDCard->LogCount) return false;
    const TLogListEntry &entry = FSDCard->LogList[size_t(LogNumber)];
    const uint32_t count = FSDCard->CardSectorCount();
    if (entry.DataEnd < entry.DataStart || entry.DataStart >= count) return false;
    // A log whose end lies off the card is read as far as the card goes.
    const uint32_t last = std::min(entry.DataEnd, count - 1);
    std::vector<uint8_t> buf(size_t(kExtractRun) * CardLayout::SectorSize);
    for (uint64_t s = entry.DataStart; s <= last;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kExtractRun, uint64_t(last) - s + 1));
        const Bytes run(buf.data(), size_t(n) * CardLayout::SectorSize);
        if (FSDCard->ReadSDCardSectorBlock(int64_t(s), n, run)) return false;
        if (!Sink(uint32_t(s), run)) return false;
        s += n;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Log files

void TLogFile::OpenLogFile()
{
    CloseLogFile();
    // Nothing of a file read before may show through this one.
    FDataDict = TDataDictionary{};
    FLogData = TLogRecord{};
    FLogRecordID = 0;
    // Read record by record, so its size needs no limit.
    auto file = std::make_unique<QFile>();
    if (!OpenRegularFile(*file, FLogFileName, nullptr)) return;
    LogSize = uint32_t(std::min<qint64>(file->size(), UINT32_MAX));
    std::array<uint8_t, TDataDictionary::Size> dict{};
    if (file->read(reinterpret_cast<char *>(dict.data()), qint64(dict.size())) != qint64(dict.size())) return;
    const TDataDictionary read = TDataDictionary::Read(dict, ByteOrder::Little);
    // Every record begins with its record number; a shorter record is no record.
    if (read.LogRecordLength < kRecordIdBytes) return;
    FDataDict = read;
    FLogFile = std::move(file);
    EOL = false;
    Last();
    FActive = true;
    if (AfterOpenLog) AfterOpenLog();
}

bool TLogFile::ReadRecordAt(qint64 position)
{
    const qint64 length = FDataDict.LogRecordLength;
    if (!FLogFile || length < qint64(kRecordIdBytes) || position < 0) return false;
    // Only a whole record counts: a record the file cuts short is not merged with
    // the one read before it.
    if (position + length > FLogFile->size() || !FLogFile->seek(position)) return false;
    // A record longer than TLogRecord fills it and the rest is skipped; a shorter
    // one leaves the rest of the record empty.
    std::array<uint8_t, TLogRecord::Size> bytes{};
    const qint64 want = std::min<qint64>(length, qint64(bytes.size()));
    if (FLogFile->read(reinterpret_cast<char *>(bytes.data()), want) != want) return false;
    FLogData = TLogRecord::Read(bytes, ByteOrder::Little);
    FLogFile->seek(position + length);
    return true;
}

void TLogFile::AfterRead()
{
    if (FLogData.RecordID == FLogRecordID) {
        EOL = true;
        return;
    }
    FLogRecordID = FLogData.RecordID;
    if (AfterReadLogRecord) AfterReadLogRecord();
}

void TLogFile::First()
{
    if (!FLogFile) return;
    FLogRecordID = 0;
    EOL = false;
    if (!ReadRecordAt(TDataDictionary::Size)) {
        EOL = true;
        return;
    }
    AfterRead();
}

void TLogFile::ReadLogRecord()
{
    if (!FLogFile) return;
    if (!ReadRecordAt(FLogFile->pos())) {
        EOL = true;
        return;
    }
    AfterRead();
}

void TLogFile::Last()
{
    if (!FLogFile) return;
    const qint64 length = FDataDict.LogRecordLength;
    // The last whole record after the dictionary; a cut one after it does not count.
    const qint64 records = length > 0 ? (qint64(LogSize) - qint64(TDataDictionary::Size)) / length : 0;
    if (records > 0) ReadRecordAt(qint64(TDataDictionary::Size) + (records - 1) * length);
    FLogRecordID = FLogData.RecordID;
    EOL = true;
    if (AfterReadLogRecord) AfterReadLogRecord();
}

std::vector<std::pair<int, QString>> TLogFile::NamedChannels() const
{
    std::vector<std::pair<int, QString>> out;
    for (size_t i = 0; i < FDataDict.LogChannels.size(); ++i) {
        if (FDataDict.LogChannels[i] == 255) continue;
        const QString name = ReadShortString(FDataDict.ChannelNames[i], 0, 31);
        if (!name.trimmed().isEmpty()) out.emplace_back(int(i), name);
    }
    return out;
}

void TLogFile::CloseLogFile()
{
    FLogFile.reset();
    FActive = false;
    EOL = true;
}

// ---------------------------------------------------------------------------
// Race-dash records

TlogDataV3 TLogFile::DecodeRecordV3(const TlogRecordV3 &LogRecord) const
{
    TlogDataV3 d;
    d.RecordID = LogRecord.RecordID * 5;
    d.LapID = 0;
    d.LapNumber = LogRecord.LapNumber;
    d.LapMarker = LogRecord.LapMarker;
    d.SectorNumber = LogRecord.SectorNumber;
    d.SectorMarker = LogRecord.SectorMarker;
    d.TrackTime = LogRecord.TrackTime;
    d.LapTime = LogRecord.LapTime;
    d.SectorTime = LogRecord.SectorTime;
    d.GPSLat = LogRecord.GPSLat;
    d.GPSLong = LogRecord.GPSLong;
    d.GPSAlt = LogRecord.GPSAlt;
    d.Speed = LogRecord.Speed;
    d.LapDistance = LogRecord.LapDistance;
    d.SectorDistance = LogRecord.SectorDistance;
    if (!FQLGSettings || !FTranslation) return d;
    const auto &logged = FQLGSettings->QLGMemBlock1.DataDict.LogChannels;
    for (size_t i = 0; i < logged.size(); ++i) {
        if (logged[i] == TDataDictionaryV3::EmptySlot) continue;
        d.ChannelData[i] = float(FTranslation->TranslateToAnalogueV3(0, logged[i], int16_t(LogRecord.ChannelData[i])));
    }
    return d;
}

void TLogFile::TranslateStreamV3(const TlogRecordV3 &LogRecord)
{
    if (!FSDCard || FSDCard->SDCardheader.CardType != CardLayout::CardTypeRaceDash) return;
    const TlogDataV3 d = DecodeRecordV3(LogRecord);
    if (OnReadLogDataV3) OnReadLogDataV3(d);
}

#include "moc_LogFile.cpp"
