#pragma once
// TMainForm: the log analyser window. Logs opened from files, from an SD card and
// the PC-side recording become columns of the value grid (each a TQLGData); rows
// of the grid are charted as bands of the chart, one graph per (log, channel).
// Which logs are open and what is charted is the plan (TAnalyserPlan): every
// command changes the plan first, then the chart is drawn from it. The
// cursor moves every open log to the row under it and, while the window is docked
// in the fuel screen, replays that row into the link's live channels. The
// working table of the last log opened or selected goes to the fuel screen's
// tune from a log.

#include "AnalyserLogic.h"
#include "ChartSettings.h"
#include "LogData.h"
#include "LogViews.h"
#include "MemTable.h"
#include "ScreenProtocol.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;
class QCPAxisRect;
class QCPGraph;
class TVykComPort;

namespace quillon::logwindows {

class TLogChart;
class TfrmSetChart;
class TfrmFieldSelect;

// What the analyser needs of the program around it.
struct TAnalyserHost
{
    // The ECU link: its analyse mode and the replay of log rows.
    TVykComPort *Link = nullptr;
    // The export table of PC-side recordings, which log files are loaded into too.
    std::function<TkbmMemTable *()> ExLogData;
    // A PC-side recording is running.
    std::function<bool()> LogStarted;
    std::function<void(bool Showing)> SetAnalyserShowing;
    // The log the fuel screen's tune from a log reads.
    std::function<void(TkbmMemTable *Table)> SetAutoTuneLogData;
    std::function<TkbmMemTable *()> AutoTuneLogData;
    std::function<std::optional<TMainWindowGeometry>()> MainWindowGeometry;
    // +1 when the window shows on its own, -1 when it hides again.
    std::function<void(int Delta)> OpenScreensChanged;
    // The SD Card Manager restricted to extracting one log: the extracted log
    // file, or nothing. Unset while the program has no SD Card Manager.
    std::function<std::optional<QString>()> ExtractCardLog;
    // The program's folder: "Data" (where the file dialogs start), the chart
    // settings file, "Config Files/Default.dflt".
    QString ProgramFolder;
    // The logs folder (the PC-side recording "Laptop" is saved there).
    QString LogsFolder;
};

class TMainForm : public QWidget, public TScreenProtocol, public TLogAnalyserProtocol
{
    Q_OBJECT
public:
    explicit TMainForm(TAnalyserHost Host, QWidget *Parent = nullptr);
    ~TMainForm() override;

    // ---- what the main window and the data module ask ----
    void ClearLogs() override;
    void LoadLogFile() override;
    bool HoldsUnsavedRecording() const override;
    bool SaveRecordings() override;
    void SetTuneAnalyserMode(bool On) override;
    void WMSizeForm(const TMainWindowGeometry &Main) override;

    // ---- operations ----
    void OpenLogFile1Click();
    // Opens a log file without a dialog; false when nothing was opened.
    bool OpenLogFile(const QString &LogFileName);
    void OpenLogAsLapsClick();
    void Clearalllogs1Click() { ClearLogs(); }
    void RemoveLog1Click();
    void AddtoChart1Click();
    void RemovefromChart1Click();
    void AddAxis();
    void AddSeries();
    void RemoveAxis();
    void RemoveSeries();
    void ClearSeries(int ACol, int ARow);
    void ClearAxis(int ARow);
    void SortonthisChannel1Click();
    void SortonLapID();
    void UnSortData1Click();
    void SortLogs();
    void SmoothenSeries(QCPGraph *Series, int FilterLevel);
    void CursorToolChange(double Key);
    void SeriesClick(QCPGraph *Series, int ValueIndex, Qt::KeyboardModifiers Shift);
    void LogChartDblClick();
    void SaveLogFile1Click();
    void TabSheet3Enter();
    void Button1Click();
    void SetChartSpan1Click();
    void SelectChannels1Click();
    void StringGrid1SelectCell(int ACol, int ARow);
    // Selects a cell of the value grid as a click does.
    void SelectCell(int ACol, int ARow);

    // ---- state ----
    int32_t ActiveLog = -1;
    int32_t SelectedLog = 0;
    int32_t SelectedChannel = 0;
    QString XLabels = QStringLiteral("ReadingID");
    const QString DefaultSort = QStringLiteral("ReadingID");
    int32_t StartValueIndex = 0;
    bool ChartOverlay = false;
    bool LapMode = false;
    bool TuneAnalyserMode = false;
    bool LockedCursor = false;

    // The log of a grid column, or nullptr.
    TQLGData *LogAt(int Col) const;
    // The chart's views of the plan's band of a row and series of a cell.
    QCPAxisRect *AxisOf(int Row) const;
    QCPGraph *SeriesOf(int Col, int Row) const;
    int LogCount() const { return int(m_logs.size()); }
    const TAnalyserPlan &Plan() const { return m_plan; }

    // ---- controls ----
    TLogValueGrid Grid;
    TLogTreeModel TimeTree;
    TLapPages LapPages;
    TChartSettings ChartSettings;
    QMenuBar *MainMenu = nullptr;
    QAction *OpenLogFile1 = nullptr, *OpenLogFromSD1 = nullptr, *SaveLogFile1 = nullptr, *Clearalllogs1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *RemoveLog1 = nullptr, *UnSortData1 = nullptr, *AddtoChart1 = nullptr, *RemovefromChart1 = nullptr;
    QAction *SmoothenData1 = nullptr, *SmoothenData2 = nullptr, *SmoothenData3 = nullptr;
    QAction *SortonthisChannel1 = nullptr, *AddRaceLine1 = nullptr, *RemoveRaceLine1 = nullptr;
    QAction *SetChartSpan1 = nullptr, *SelectChannels1 = nullptr, *ImportInside1 = nullptr, *ImportOutside1 = nullptr;
    QAction *SaveLogfile2 = nullptr;
    QWidget *LeftPanel = nullptr;
    // The buttons under the channel list; beside it while docked in the fuel screen.
    QWidget *BottomPanel = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *StringGrid1 = nullptr;
    QTreeView *TreeView1 = nullptr;
    QTabWidget *LapPageControl = nullptr;
    QPushButton *ApplySelection = nullptr;
    QLineEdit *DriverEdit = nullptr, *TrackEdit = nullptr, *EventEdit = nullptr;
    QDateEdit *DateEdit = nullptr;
    QPlainTextEdit *TrackConditionMemo = nullptr, *DescriptionMemo = nullptr, *EngineMemo = nullptr,
                   *WeatherMemo = nullptr, *CommentsMemo = nullptr;
    QPushButton *SaveSession = nullptr;
    QLabel *LockLabel = nullptr;
    QPushButton *ClearAllLogs = nullptr, *LockUnlock = nullptr, *OpenLogFileButton = nullptr,
                *OpenSDCardButton = nullptr, *SaveLogFileButton = nullptr;
    QToolButton *Separated = nullptr, *Overlayed = nullptr, *LineButton = nullptr, *ScatterButton = nullptr,
                *BarButton = nullptr, *StackedBarButton = nullptr, *TelemetryGauges = nullptr;
    TLogChart *LogChart = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TfrmSetChart *frmSetChart = nullptr;
    TfrmFieldSelect *frmFieldSelect = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildLeftPanel(QWidget *Panel);
    void BuildRightPanel(QWidget *Panel);
    QWidget *BuildSessionPage();
    void WireLog(TQLGData &Log, bool LapEvent);
    bool OpenFromExport(const QString &LogFile, const QString &LogName, bool HandOver);
    // True when Bytes more fit the memory at hand; otherwise says so for log Name.
    bool CheckFits(double Bytes, const QString &Name);
    void AfterOpen();
    // Fills Series with Field of Log; false (and said why) when the memory at hand
    // cannot hold its points, the series then empty.
    bool FillSeries(QCPGraph *Series, TQLGData &Log, const QString &Field);
    void FillSeriesPoints(QCPGraph *Series, TQLGData &Log, const TField *Y);
    void RefillSeriesOf(TQLGData &Log);
    // The scale a new band of channel Name in log column Col starts with.
    TPlanScale ScaleFromSettings(const QString &Name, int Col);
    void ApplyChartGlobal();
    void SetCellItemsEnabled(bool On);
    void FillSession(const TQLGData &Log);
    void RemoveLogColumn(int Col);
    void ForgetLog(TQLGData *Log);
    // Asks for a file name and saves Log there; false when cancelled or failed.
    bool SaveLog(TQLGData &Log);
    void SetAnalyseMode(bool On);
    void Relayout();
    void RepaintGrid();
    void OnLapSelected(int LapNumber);

    TAnalyserHost m_host;
    TAnalyserPlan m_plan;
    // The open logs by their plan id (the order they were opened in).
    std::map<int, std::unique_ptr<TQLGData>> m_logs;
    // PC-side recordings not saved to a file yet.
    std::vector<TQLGData *> m_unsavedRecordings;
    std::unique_ptr<class TProgressAdapter> m_progress;
    QString m_openFolder, m_saveFolder;
    bool m_countedOpen = false;
};

} // namespace quillon::logwindows
