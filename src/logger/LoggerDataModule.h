#pragma once
// TQLG_Data: the data module of the logger side, one instance for the whole run.
// It owns the log tables the rest of the program fills and reads (the export
// table ExLogData of the PC-side recording and the log analyser, the card-log
// table LogDataTable the SD Card Manager builds an extracted log in, and the
// header dataset LogHeader), the logger's other tables (map, track, formulas,
// card identities, screen template), the evaluator of maths channels and one each
// of the logger components. Qt Core only.

#include "ClientDataSet.h"
#include "FormulaEvaluator.h"
#include "LogFile.h"
#include "LoggerComponentSeams.h"
#include "LoggerRecords.h"
#include "MemTable.h"
#include "SDCard.h"
#include "Translations.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <span>
#include <vector>

class TQLG_Data : public QObject
{
    Q_OBJECT
public:
    explicit TQLG_Data(QObject *AOwner = nullptr);
    ~TQLG_Data() override;

    // ---- tables ----
    TkbmMemTable LogDataTable; // card logs: primary index "ReadingID" on ReadingID
    TkbmMemTable ExLogData;    // PC-side log and log files: "ReadingID" on RecordType;ReadingID
    TkbmMemTable MapTable;
    TkbmMemTable TrackTable;
    TkbmMemTable Formulas;
    TkbmMemTable Maths;
    TkbmMemTable LogHeaderX;
    TkbmMemTable CardID;
    TClientDataSet LogHeader;
    // The screen template record "ECUCONFIG"; takes its fields from the template
    // file loaded into it.
    TClientDataSet TemplateData;
    TFormulaEvaluator F;

    // ---- components ----
    TSDCard SDCard1;
    TTranslations Translations1;
    TLogFile LogFile;
    // Built beside this module; whoever makes them plugs them in.
    TLoggerSettingsSource *QLGSettings = nullptr;
    TMathsFormulaSource *MathsChannels1 = nullptr;
    // The configuration image the screen template record fills and is filled from.
    std::span<uint8_t> ConfigImage;

    // ---- fields ----
    static constexpr int LogSlots = 5; // extra log tables, slots 1 to 4 used
    int LogCount = 0;
    std::array<std::unique_ptr<TkbmMemTable>, LogSlots> LogDataArray;
    QStringList OpenLogs;
    QStringList ChannelList;
    QStringList vars;         // evaluator variables (names) ...
    std::vector<double> vals; // ... and their values
    int Num = 0;              // variables in use; maths channels are computed only with some
    QString CardIDFile, QLGCardID, QLGCardIDBackup;
    bool Telemetry_on = false;
    uint32_t RecordKey = 0;
    TQLGScreens ScreenData;
    uint8_t ScreenDelay = 0;

    // ---- operations ----
    // Maths channels of the row being posted (LogDataTable, Maths, LogHeaderX).
    void LogDataTableBeforePost(TDataSet &DataSet);
    // The card-log table for the open card's logs, with its session header row.
    void CreateLogDataTable();
    void CreateLogHeaderTable();
    // One decoded race-dash record as a sample row.
    void ReadLogDataV3(const TlogDataV3 &Data);
    // The card-log table and header fields from a logger log file's dictionary.
    void LogFileAfterOpenLog();
    void LogFileEndOfLog(const TLogHeader &Header);
    QString TestFormula(const QString &Formula, int &ErrorCode);
    int AddLogTable(const QString &FileName);
    int RemoveLogTable(int LogIndex);
    void ReadConfigFromFile();
    void SaveTemplateToFile(const QString &FileName);
    void LoadScreens();
    void SaveScreens();
    void RemoveBackup();

private:
    // The card slot behind each ChannelList entry of a race-dash table.
    std::vector<int> FChannelSlots;
};
