#pragma once
// TLogFile: reads a logger log. Openlog reads the configuration block of a log on
// the open SD card into the linked translation tables before that log is
// extracted; ReadLogSectors streams the log's data sectors off the card. The
// log-file members read a logger log file: a TDataDictionary (2,307 bytes,
// little-endian) followed by records of the dictionary's LogRecordLength bytes,
// each read into the front of an emptied TLogRecord. The end of a file is found
// when a read yields the RecordID read before or no whole record is left (a cut
// last record is not read). A file shorter than its dictionary, or whose records
// are too short to hold their record number, is not opened.

#include "CardViews.h"
#include "LoggerRecords.h"
#include "SDCardLayout.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFile;
class TQLGSettings;
class TSDCard;
class TTranslations;

class TLogFile : public QObject
{
    Q_OBJECT
public:
    explicit TLogFile(QObject *parent = nullptr);
    ~TLogFile() override;

    // Properties.
    QString LogFileName() const { return FLogFileName; }
    void SetLogFileName(const QString &name) { FLogFileName = name; }
    TTranslations *Translation() const { return FTranslation; }
    void SetTranslation(TTranslations *t) { FTranslation = t; }
    TQLGSettings *Settings() const { return FQLGSettings; }
    void SetSettings(TQLGSettings *s) { FQLGSettings = s; }
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *card) { FSDCard = card; }
    TCardProgress *ProgressBar() const { return FProgressbar; }
    void SetProgressBar(TCardProgress *bar) { FProgressbar = bar; }

    std::function<void()> OnloadTable;      // never raised
    std::function<void()> BeforeSaveTable;  // never raised
    std::function<void()> AfterOpenLog;
    std::function<void()> AfterReadLogRecord;
    std::function<void(const TLogHeader &)> OnEndOfLog;
    std::function<void(const TlogDataV3 &)> OnReadLogDataV3;

    // Reads the configuration block of log LogNumber of the open card into the
    // emptied translation tables; True when at least one of its sectors was read.
    bool Openlog();
    // Hands the data sectors of log LogNumber (first to last data sector, or to
    // the card's last sector when its end lies off the card) to `Sink` in runs of
    // whole sectors, with the number of the run's first sector.
    // False when the log is not on the open card, a read fails or Sink returns false.
    bool ReadLogSectors(const std::function<bool(uint32_t FirstSector, quillon::CBytes Sectors)> &Sink);

    // Log file access.
    void OpenLogFile();
    void First();
    void Last();
    void ReadLogRecord();
    void CloseLogFile();
    void CreateLogFile() {}
    void SaveLogRecord() {}
    // The channel slots of the log file's dictionary that log a named channel, in
    // slot order: (slot, name as stored) for every slot whose LogChannels entry is
    // not 255 and whose name is not blank.
    std::vector<std::pair<int, QString>> NamedChannels() const;

    // A race-dash record in engineering values: only for a card of type 2. Each
    // channel slot of the settings' data dictionary that names a channel is
    // translated through that channel's race-dash translation; the others stay 0.
    // Raises OnReadLogDataV3 with the result.
    void TranslateStreamV3(const TlogRecordV3 &LogRecord);
    // The decoding alone.
    TlogDataV3 DecodeRecordV3(const TlogRecordV3 &LogRecord) const;

    // Fields.
    bool FActive = false;
    uint32_t FLogRecordID = 0;
    TDataDictionary FDataDict;
    TLogRecord FLogData;
    bool EOL = true;
    uint32_t LogSize = 0;
    int LogNumber = 0;
    bool CancelOperation = false;

private:
    bool ReadRecordAt(qint64 position);
    void AfterRead();

    QString FLogFileName;
    std::unique_ptr<QFile> FLogFile;
    TTranslations *FTranslation = nullptr;
    TQLGSettings *FQLGSettings = nullptr;
    TSDCard *FSDCard = nullptr;
    TCardProgress *FProgressbar = nullptr;
};
