#include "LogFile.h"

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
    const int64_t dataSectors = int64_t(entry.DataEnd) - int64_t(entry.DataStart);
    if (dataSectors <= 0) return false;
    FSDCard->CurrentDevice = entry.Device;
    if (FProgressbar) {
        FProgressbar->SetMin(0);
        FProgressbar->SetMax(int(std::min<int64_t>(dataSectors, INT_MAX)));
    }

    std::array<uint8_t, CardLayout::SectorSize> sector{};
    if (FTranslation && cardType == CardLayout::CardTypeECULogger) {
        // Six whole sectors and the first half of the seventh; a sector that cannot
        // be read leaves its part of the tables as it was.
        auto bytes = FTranslation->TranslationData.ToBytes();
        for (uint32_t i = 0; i <= kConfigSectors; ++i) {
            if (FSDCard->ReadSDCardSectors(0, int64_t(entry.ConfigStart) + i, sector)) continue;
            const size_t n = i < kConfigSectors ? CardLayout::SectorSize : kConfigTailBytes;
            std::copy_n(sector.begin(), n, bytes.begin() + ptrdiff_t(i) * CardLayout::SectorSize);
        }
        FTranslation->TranslationData = TTranslationMemory::Read(bytes);
    } else if (FTranslation && cardType == CardLayout::CardTypeRaceDash) {
        // Two 256-byte translations per sector, whatever the log.
        for (uint32_t i = 0; i < CardLayout::TranslationSectors; ++i) {
            if (FSDCard->ReadSDCardSectors(0, CardLayout::TranslationSector + i, sector)) continue;
            const CBytes all(sector);
            FTranslation->TranslationTablesV3[2 * i] = TECUTranslation::Read(all.first(TECUTranslation::Size));
            FTranslation->TranslationTablesV3[2 * i + 1] = TECUTranslation::Read(all.subspan(TECUTranslation::Size));
        }
    }

    if (FProgressbar) FProgressbar->SetPosition(0);
    if (OnEndOfLog) OnEndOfLog(FSDCard->LogHeader);
    return true;
}

bool TLogFile::ReadLogSectors(const std::function<bool(uint32_t, CBytes)> &Sink)
{
    if (!FSDCard || !FSDCard->Drive || LogNumber < 0 || LogNumber >= FSDCard->LogCount) return false;
    const TLogListEntry &entry = FSDCard->LogList[size_t(LogNumber)];
    if (entry.DataEnd < entry.DataStart || entry.DataEnd >= FSDCard->CardSectorCount()) return false;
    std::vector<uint8_t> buf(size_t(kExtractRun) * CardLayout::SectorSize);
    for (uint64_t s = entry.DataStart; s <= entry.DataEnd;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kExtractRun, uint64_t(entry.DataEnd) - s + 1));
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
    auto file = std::make_unique<QFile>(FLogFileName);
    if (!file->open(QIODevice::ReadOnly)) return;
    FLogFile = std::move(file);
    LogSize = uint32_t(std::min<qint64>(FLogFile->size(), UINT32_MAX));
    std::array<uint8_t, TDataDictionary::Size> dict{};
    FLogFile->read(reinterpret_cast<char *>(dict.data()), qint64(dict.size()));
    FDataDict = TDataDictionary::Read(dict, ByteOrder::Little);
    FLogRecordID = 0;
    EOL = false;
    Last();
    FActive = true;
    if (AfterOpenLog) AfterOpenLog();
}

bool TLogFile::ReadRecordAt(qint64 position)
{
    const qint64 length = FDataDict.LogRecordLength;
    if (!FLogFile || length == 0 || !FLogFile->seek(position)) return false;
    // A record longer than TLogRecord fills it and the rest is skipped; bytes the
    // file does not hold keep their values.
    auto bytes = FLogData.ToBytes(ByteOrder::Little);
    const qint64 want = std::min<qint64>(length, qint64(bytes.size()));
    const qint64 got = FLogFile->read(reinterpret_cast<char *>(bytes.data()), want);
    FLogData = TLogRecord::Read(bytes, ByteOrder::Little);
    FLogFile->seek(position + length);
    return got > 0;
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
    ReadRecordAt(TDataDictionary::Size);
    AfterRead();
}

void TLogFile::ReadLogRecord()
{
    if (!FLogFile) return;
    ReadRecordAt(FLogFile->pos());
    AfterRead();
}

void TLogFile::Last()
{
    if (!FLogFile) return;
    const qint64 length = FDataDict.LogRecordLength;
    // Only a whole record after the dictionary counts as the last one.
    if (length > 0 && qint64(LogSize) >= qint64(TDataDictionary::Size) + length)
        ReadRecordAt(qint64(LogSize) - length);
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
