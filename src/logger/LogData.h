#pragma once
// TQLGData: one log while it is open in the log analyser. It takes the log's rows
// over from the export table the file was loaded into (or the PC-side recording
// left in it) into a working table of its own, with a calculated "Run Time"
// column in front, builds the lap table and lap list when the log carries lap
// data, registers itself as one column of the analyser's value grid, fills the
// timing tree and reports progress. The analyser and the fuel screen's tune from
// a log read the working table through its cursor, or whole columns at once
// through VisibleRows() and ColumnOf(): the log's values live in one typed copy
// only.

#include "CardViews.h"
#include "ClientDataSet.h"
#include "LogViews.h"
#include "MemTable.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class TLogFile;

class TQLGData : public QObject
{
    Q_OBJECT
public:
    explicit TQLGData(QObject *AOwner = nullptr);
    ~TQLGData() override;

    // ---- properties set by the analyser before a log is opened ----
    TLogFile *SDLogFile() const { return FSDLogFile; }
    void SetSDLogFile(TLogFile *v) { FSDLogFile = v; }
    TLapPages *PageControl() const { return FPageControl; }
    void SetPageControl(TLapPages *v) { FPageControl = v; }
    TLogChartView *LogChart() const { return FLogChart; }
    void SetLogChart(TLogChartView *v) { FLogChart = v; }
    TLogTreeModel *TimeDataView() const { return FTimeDataView; }
    void SetTimeDataView(TLogTreeModel *v) { FTimeDataView = v; }
    TLogValueGrid *StringGrid() const { return FStringGrid; }
    void SetStringGrid(TLogValueGrid *v) { FStringGrid = v; }
    TkbmMemTable *ExLogData() const { return FExLogData; }
    void SetExLogData(TkbmMemTable *v) { FExLogData = v; }
    TCardProgress *LogProgress() const { return FProgressBar; }
    void SetLogProgress(TCardProgress *v) { FProgressBar = v; }
    // The folder "Config Files/Default.dflt" is read from when a log has no header file.
    QString ProgramFolder;
    // Where a log whose name has no folder is saved (the logs folder).
    QString LogsFolder;

    std::function<void()> OnAddLogRecord;
    std::function<void(int LapNumber)> OnLapSelected;

    // ---- operations ----
    // Opens the log that ExLogData holds (open, at its first row) as a column of
    // the value grid and returns that column. The rows move into LogData and
    // ExLogData is left closed. Raises EDatabaseError for an unreadable header
    // file or a log whose fields clash with "Run Time"; the grid, the tree, the
    // lap pages and ExLogData are then as they were.
    int OpenLogTable(const QString &LogFile);
    // As OpenLogTable, without the default header file or the global header row;
    // -1 for an empty name.
    int OpenLog(const QString &LogFile);
    // One lap of the log in ExLogData, ordered by LapID.
    int OpenLogAsLaps(const QString &LogFile, int LapNumber);
    // A logger log file read through SDLogFile.
    int AddLogTable(const QString &LogFile);
    void RemoveLogTable(int LogFileNumber);
    // Writes the session fields into the log's session header row (adding one when
    // the log has none) and saves the log to LogFileName; a name without a folder
    // is saved as a log file in LogsFolder. Raises EDatabaseError when the file
    // cannot be written or the log lacks a session field; the file is then untouched.
    void SaveLogFile();
    // Saves every row of the log (filtered or not) as a log file, with the field
    // and index definitions the log was opened with. Raises as SaveLogFile.
    void SaveToLogFile(const QString &FileName);
    // Posts a pending header edit and saves the header to LogFileName + "H".
    void SaveLogHeader();

    // ---- event handlers ----
    void CalculatedFields(TDataSet &DataSet);
    void XAfterScroll(TDataSet &DataSet);
    void TAfterScroll(TDataSet &) {}
    void LogHeaderAfterPost(TDataSet &DataSet);
    void OnRecordProgress(TDataSet &DataSet, bool &Accept);
    void LapListClickCheck(TLapListModel *Sender, int Item);

    // ---- fields ----
    int32_t LogCount = 0, SeriesCount = 0, AxisCount = 0, MapSeriesCount = 0;
    QStringList LogLaps;                // "Lap_Number : 3", one per lap
    TkbmMemTable LogData;               // the working table
    QString LogFileName;
    QString XLabels = QStringLiteral("Run Time");
    float ZeroTime = 0;
    TkbmMemTable TimeData;              // the lap table
    TClientDataSet LogHeader;           // the log's display header rows
    int32_t LogNumber = -1;
    bool DisableComponents = false;
    bool OpenedAsLaps = false;
    QString HeaderFilter;
    QString DataFilter;
    QString Driver, Track, Event, Weather, TrackCondition, Vehicle, Engine, MemoStr;
    QDateTime LogDate;
    bool ShowVlines = false;
    std::array<int32_t, 6> VLines{};
    uint32_t VLinesColour = 0;
    QStringList DataFieldList;
    // The lap list of this log's lap page (owned; empty without lap data).
    TLapListModel *LapList() const { return FLapList; }

private:
    enum class TOpenKind { Table, Log };
    int Open(const QString &LogFile, TOpenKind Kind);
    void LoadHeaderFile(const QString &LogFile, TOpenKind Kind);
    void OpenLapTable(const QString &IndexName, const QString &Fields);
    void ScanLaps();
    void ListAtPositions(int From, int RowOffset);
    void AddLapPage();
    int AddGridColumn(const QString &HeaderText);
    void AppendChannelRow(const QString &Name);
    void ListChannels(int FromPosition);
    void BuildTimingTree(const QString &TopText, bool LapMarkerChildIsLap);
    void SortOnXLabels();
    void ResolveTimeSources();
    QString SavePath() const;
    void Step(int n = 1);
    void ResetProgress(int Max);

    TLogFile *FSDLogFile = nullptr;
    TLapPages *FPageControl = nullptr;
    TLogChartView *FLogChart = nullptr;
    TLogTreeModel *FTimeDataView = nullptr;
    TLogValueGrid *FStringGrid = nullptr;
    TkbmMemTable *FExLogData = nullptr;
    TCardProgress *FProgressBar = nullptr;
    TLapListModel *FLapList = nullptr;
    TIndexDefs FFileIndexDefs;          // the index definitions the log came with
    int FTimeSource = -1;               // field "Run Time" is computed from
    int FRunTime = -1;
    // Grid rows of the working table's fields, as of the grid's names generation.
    std::vector<std::pair<int, int>> FGridRows; // (field, row)
    quint64 FGridRowsGeneration = ~quint64(0);
};
