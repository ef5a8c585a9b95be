#pragma once
// TQLG_Data: the data module of the logger side, one instance for the whole run.
// It owns the log tables the rest of the program fills and reads (the export
// table ExLogData of the PC-side recording and the log analyser, the card-log
// table LogDataTable the SD Card Manager builds an extracted log in, and the
// header dataset LogHeader), the logger's other tables (map, track, formulas,
// card identities, screen template), the evaluator of maths channels and one each
// of the logger components. Qt Core only.

#include "ClientDataSet.h"
#include "LogFile.h"
#include "LoggerRecords.h"
#include "MathsChannels.h"
#include "MemTable.h"
#include "QLGComPort.h"
#include "QLGSettings.h"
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
    // The evaluator of maths channels. It is given the first Num names of vars,
    // with their values in vals, each time the module computes or tests a formula.
    TMathsFormula F;

    // ---- components ----
    TSDCard SDCard1;
    TTranslations Translations1;
    TQLGSettings QLGSettings;
    TMathsChannels MathsChannels1;
    TLogFile LogFile;
    // The logger link. Nothing switches it on: it starts closed with no socket
    // bound, and its reconnect timer finds nothing to do and stops.
    TQLGComPort QLGComPort1;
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
    // Gives F the variables vars[0 .. n - 1] (again only when they changed) and
    // their values; returns F's index of each, -1 for a name F refuses.
    std::vector<int> LoadVariables(int n);

    // The card slot behind each ChannelList entry of a race-dash table.
    std::vector<int> FChannelSlots;
};
