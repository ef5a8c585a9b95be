// The log analyser window: creation, the program around it, opening, removing
// and saving logs, selecting a cell and the session page. Its controls are built
// in LogAnalyserLayout.cpp, its chart drawn in LogAnalyserChart.cpp.
#include "LogAnalyser.h"

#include "AnalyserDialogs.h"
#include "AnalyserLogic.h"
#include "DataContainer.h"
#include "DataStore.h"
#include "DialogService.h"
#include "LogAnalyserParts.h"
#include "LogChart.h"
#include "LogTables.h"
#include "ModalRunner.h"
#include "VykComPort.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <new>
#include <optional>

namespace quillon::logwindows {

using namespace quillon::logger;
using namespace analyserparts;

namespace {

// Bytes a log file takes once open: its values (a number's cell, or what its
// texts take in the file when that is more), the calculated time column and the
// row order beside them.
double OpenLogBytes(const ContainerShape &Shape)
{
    const double rows = double(Shape.rows);
    return std::max(rows * double(Shape.fields) * 8.0, double(Shape.rowBytes)) + rows * 16.0;
}

} // namespace

// The progress bar as the log data component drives it.
class TProgressAdapter final : public TCardProgress
{
public:
    explicit TProgressAdapter(QProgressBar *Bar) : m_bar(Bar) {}
    void SetMin(int v) override { m_bar->setMinimum(v); }
    void SetMax(int v) override { m_bar->setMaximum(std::max(v, m_bar->minimum())); }
    void SetPosition(int v) override { m_bar->setValue(std::clamp(v, m_bar->minimum(), m_bar->maximum())); }
    int Position() const override { return m_bar->value(); }

private:
    QProgressBar *m_bar;
};

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(TAnalyserHost Host, QWidget *Parent) : QWidget(Parent), m_host(std::move(Host))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("VYK Data Analyzer"));
    resize(1352, 709);
    BuildLayout();
    BuildMenus();
    m_progress = std::make_unique<TProgressAdapter>(ProgressBar1);
    // The file dialogs start in the folder "Data" beside the program; without one, in
    // the logs' own folder rather than wherever the program was started from.
    const QString data = QDir(m_host.ProgramFolder).filePath(QStringLiteral("Data"));
    const bool haveData = !m_host.ProgramFolder.isEmpty() && QFileInfo(data).isDir();
    m_openFolder = m_saveFolder =
        haveData || m_host.LogsFolder.isEmpty() ? data : QDir(m_host.LogsFolder).filePath(QStringLiteral("Quillon Data Logs"));
    // The chart settings: a file that cannot be read leaves the defaults.
    if (!m_host.ProgramFolder.isEmpty()) {
        const QString error = ChartSettings.Load(m_host.ProgramFolder);
        if (!error.isEmpty()) Dialogs().Warning(error);
    }
    ApplyChartGlobal();
    frmSetChart = new TfrmSetChart(this);
    frmFieldSelect = new TfrmFieldSelect(this);
    SetCellItemsEnabled(false);
    RepaintGrid();
}

TMainForm::~TMainForm()
{
    // The logs first (their lap pages leave the lap page control), then the views
    // before the models they show, which are members of this window.
    {
        const auto logs = std::move(m_logs);
        for (const auto &[id, l] : logs) ForgetLog(l.get());
    }
    delete PageControl1;
    PageControl1 = nullptr;
    StringGrid1 = nullptr;
    TreeView1 = nullptr;
}

// ---------------------------------------------------------------- the program around it

void TMainForm::SetAnalyseMode(bool On)
{
    if (m_host.Link) m_host.Link->SetAnaliserMode(On);
}

void TMainForm::SetTuneAnalyserMode(bool On)
{
    TuneAnalyserMode = On;
    // Docked, the window is only as high as the chart's place in the fuel screen: the
    // buttons stand beside the channel list, which keeps that height for its rows.
    if (auto *column = qobject_cast<QBoxLayout *>(LeftPanel->layout())) {
        column->setDirection(On ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Beside the list the buttons keep their width, and the list room for the
        // channel names and a log's values.
        const int buttons = BottomPanel->sizeHint().width();
        BottomPanel->setMinimumWidth(On ? buttons : 0);
        LeftPanel->setMinimumWidth(On ? buttons + column->spacing() + 2 * DefaultColWidth + 25 : 120);
    }
    if (isVisible()) SetAnalyseMode(On);
}

void TMainForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (Event->spontaneous()) return;
    if (!TuneAnalyserMode && !m_countedOpen && m_host.OpenScreensChanged) {
        m_host.OpenScreensChanged(+1);
        m_countedOpen = true;
    }
    if (m_host.SetAnalyserShowing) m_host.SetAnalyserShowing(true);
    SetAnalyseMode(TuneAnalyserMode);
    // A recording that ended while the analyser was hidden waits in the export table.
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (ex && ex->Active() && !(m_host.LogStarted && m_host.LogStarted())) LoadLogFile();
}

void TMainForm::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    if (Event->spontaneous()) return;
    if (m_countedOpen && m_host.OpenScreensChanged) {
        m_host.OpenScreensChanged(-1);
        m_countedOpen = false;
    }
    if (m_host.SetAnalyserShowing) m_host.SetAnalyserShowing(false);
    SetAnalyseMode(false);
    // Docked and hidden only with the fuel screen, it stays its tune analyser.
    if (isHidden() || !parentWidget()) SetTuneAnalyserMode(false);
}

void TMainForm::WMSizeForm(const TMainWindowGeometry &Main)
{
    // Docked, the fuel screen's panel decides.
    if (TuneAnalyserMode || parentWidget()) return;
    // The rule places the frame: the title bar stays on the screen.
    const QRect now = FrameRectOf(*this, Main.FrameMargins);
    const TScreenPlacement p = LayOutBesideMain(now, Main);
    if (p.Geometry != now) PlaceFrame(*this, p.Geometry, Main.FrameMargins, Main.WorkArea);
}

void TMainForm::Relayout()
{
    if (m_host.MainWindowGeometry)
        if (const auto g = m_host.MainWindowGeometry()) WMSizeForm(*g);
}

// ---------------------------------------------------------------- the logs

TQLGData *TMainForm::LogAt(int Col) const
{
    const auto it = m_logs.find(m_plan.LogIdAt(Col));
    return it == m_logs.end() ? nullptr : it->second.get();
}

QCPAxisRect *TMainForm::AxisOf(int Row) const
{
    const TPlanBand *b = m_plan.Band(Row);
    return b ? LogChart->BandView(b->Id) : nullptr;
}

QCPGraph *TMainForm::SeriesOf(int Col, int Row) const
{
    const TPlanSeries *s = m_plan.Series(Col, Row);
    return s ? LogChart->SeriesView(s->Id) : nullptr;
}

void TMainForm::WireLog(TQLGData &Log, bool LapEvent)
{
    if (LapEvent) {
        Log.OnLapSelected = [this](int lap) { OnLapSelected(lap); };
        Log.XLabels = XLabels;
    }
    Log.SetPageControl(&LapPages);
    Log.SetStringGrid(&Grid);
    Log.SetTimeDataView(&TimeTree);
    Log.SetLogChart(LogChart);
    Log.SetLogProgress(m_progress.get());
    Log.ProgramFolder = m_host.ProgramFolder;
    Log.LogsFolder = m_host.LogsFolder;
}

void TMainForm::OnLapSelected(int LapNumber)
{
    if (LapNumber >= 0) SortonLapID();
}

bool TMainForm::CheckFits(double Bytes, const QString &Name)
{
    const std::optional<double> available = AvailableMemory();
    if (!available || Bytes < *available) return true;
    Dialogs().Error(QStringLiteral("The log \"%1\" needs %2 MB of memory to open and only %3 MB are free.")
                        .arg(Name, MegaBytes(Bytes), MegaBytes(*available)));
    return false;
}

bool TMainForm::OpenFromExport(const QString &LogFile, const QString &LogName, bool HandOver)
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex) return false;
    auto log = std::make_unique<TQLGData>();
    WireLog(*log, true);
    ProgressBar1->setValue(0);
    try {
        if (!LogFile.isEmpty()) {
            // Told by the file's own header before a byte of it is loaded: a log
            // the memory cannot hold is refused instead of exhausting it.
            if (const std::optional<ContainerShape> shape = PeekContainerShape(LogFile, kMemTableMagic))
                if (!CheckFits(OpenLogBytes(*shape), LogName)) return false;
            ex->LoadFromFile(LogFile);
        } else if (!CheckFits(double(ex->RecordCount()) * 16.0, LogName)) {
            // The recording's rows move over as they are; the time column is new.
            return false;
        }
        log->DisableComponents = true;
        log->SetExLogData(ex);
        log->DisableComponents = false;
        log->LogFileName = LogName;
        log->OpenLogTable(LogName);
    } catch (const EDatabaseError &e) {
        if (!LogFile.isEmpty()) ex->Close();
        ProgressBar1->setValue(0);
        Dialogs().Error(e.Message);
        return false;
    } catch (const std::bad_alloc &) {
        if (!LogFile.isEmpty()) ex->Close();
        ProgressBar1->setValue(0);
        Dialogs().Error(QStringLiteral("There is not enough memory to open the log \"%1\".").arg(LogName));
        return false;
    }
    TQLGData *opened = log.get();
    m_logs[m_plan.AddLog(opened->LogNumber, LogName)] = std::move(log);
    SortLogs();
    ex->Close();
    AfterOpen();
    if (HandOver && m_host.SetAutoTuneLogData) m_host.SetAutoTuneLogData(&opened->LogData);
    return true;
}

void TMainForm::AfterOpen()
{
    ProgressBar1->setValue(0);
    const int width = DefaultColWidth * Grid.ColCount() + 25;
    if (auto *split = qobject_cast<QSplitter *>(LeftPanel->parentWidget())) {
        const int total = std::max(split->width(), width + 200);
        split->setSizes({width, total - width});
    }
    LeftPanel->resize(width, LeftPanel->height());
    SetAnalyseMode(TuneAnalyserMode && isVisible());
    RepaintGrid();
}

void TMainForm::OpenLogFile1Click()
{
    const QString logs = QDir(m_host.LogsFolder).filePath(QStringLiteral("Quillon Data Logs"));
    m_openFolder = m_saveFolder = logs;
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    // The export table is the recording's while one runs.
    if (!ex || ex->Active()) return;
    TFileDialogOptions o;
    o.Folder = m_openFolder;
    o.Filter = QStringLiteral("VYK Data Log|*.qlg");
    const std::optional<QString> file = Dialogs().OpenFile(o);
    if (!file || file->isEmpty()) return;
    m_openFolder = m_saveFolder = QFileInfo(*file).absolutePath();
    StartValueIndex = 0;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    OpenFromExport(*file, *file, true);
}

bool TMainForm::OpenLogFile(const QString &LogFileName)
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex || ex->Active()) return false;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    // The log keeps the file it was opened from: its session is saved there.
    return OpenFromExport(LogFileName, LogFileName, true);
}

void TMainForm::OpenLogAsLapsClick()
{
    if (!m_host.ExtractCardLog) return;
    const std::optional<QString> file = m_host.ExtractCardLog();
    if (!file || file->isEmpty()) return;
    if (TuneAnalyserMode) ClearLogs();
    OpenLogFile(*file);
}

void TMainForm::LoadLogFile()
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex || !ex->Active()) return;
    StartValueIndex = 0;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    // The recording's rows move into the analyser; the export table is left closed.
    if (!OpenFromExport(QString(), QStringLiteral("Laptop"), false)) {
        ex->Close();
        return;
    }
    // Until it is saved the recording is only here.
    m_unsavedRecordings.push_back(m_logs.rbegin()->second.get());
}

bool TMainForm::HoldsUnsavedRecording() const { return !m_unsavedRecordings.empty(); }

bool TMainForm::SaveRecordings()
{
    const std::vector<TQLGData *> unsaved = m_unsavedRecordings;
    for (TQLGData *log : unsaved)
        if (!SaveLog(*log)) return false;
    return true;
}

void TMainForm::ForgetLog(TQLGData *Log)
{
    if (!Log) return;
    if (m_host.AutoTuneLogData && m_host.SetAutoTuneLogData && m_host.AutoTuneLogData() == &Log->LogData)
        m_host.SetAutoTuneLogData(nullptr);
    std::erase(m_unsavedRecordings, Log);
    std::erase_if(m_logs, [Log](const auto &l) { return l.second.get() == Log; });
}

void TMainForm::ClearLogs()
{
    m_plan.ClearLogs();
    LogChart->Draw(m_plan);
    for (int c = Grid.ColCount() - 1; c >= 1; --c) {
        for (int r = 1; r < Grid.RowCount(); ++r) Grid.SetCells(c, r, QString());
        if (Grid.ColCount() >= 3) Grid.DeleteColumn(c);
        else Grid.SetCells(c, 0, QString());
    }
    Grid.SetCells(0, 0, QStringLiteral("0"));
    Grid.SetColCount(2);
    Grid.SetRowCount(2);
    Grid.SetCells(0, 1, QString());
    // The logs go with their columns: nothing refers to them any more.
    const auto logs = std::move(m_logs);
    for (const auto &[id, l] : logs) ForgetLog(l.get());
    TimeTree.Clear();
    SelectedLog = 0;
    SelectedChannel = 0;
    StartValueIndex = 0;
    LogChart->unsetCursor();
    SetCellItemsEnabled(false);
    LogChart->replot();
    RepaintGrid();
}

void TMainForm::RemoveLog1Click()
{
    const int c = StringGrid1->currentIndex().column();
    TQLGData *log = LogAt(c);
    if (!log) return;
    m_plan.RemoveLog(c);
    LogChart->Draw(m_plan);
    for (int r = 1; r < Grid.RowCount(); ++r) Grid.SetCells(c, r, QString());
    if (Grid.ColCount() >= 3) Grid.DeleteColumn(c);
    else Grid.SetCells(c, 0, QString());
    // The logs to the right moved one column left.
    for (const auto &[id, l] : m_logs)
        if (l->LogNumber > c) --l->LogNumber;
    Grid.SetCells(0, 0, QString::number(int(m_logs.size()) - 1));
    if (SelectedLog == c) {
        SelectedLog = 0;
        SelectedChannel = 0;
    }
    ForgetLog(log);
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- selecting

void TMainForm::SetCellItemsEnabled(bool On)
{
    for (QAction *a : {AddtoChart1, RemovefromChart1, SortonthisChannel1, AddRaceLine1, RemoveRaceLine1, SmoothenData1,
                       SmoothenData2, SmoothenData3})
        a->setEnabled(On);
}

void TMainForm::SelectCell(int ACol, int ARow)
{
    StringGrid1->setCurrentIndex(StringGrid1->model()->index(ARow, ACol));
}

void TMainForm::StringGrid1SelectCell(int ACol, int ARow)
{
    if (TQLGData *log = LogAt(ACol); log && ARow >= 1) {
        SetCellItemsEnabled(true);
        SelectedLog = ACol;
        SelectedChannel = ARow;
        FillSession(*log);
        if (m_host.SetAutoTuneLogData) m_host.SetAutoTuneLogData(&log->LogData);
    }
    RepaintGrid();
}

void TMainForm::FillSession(const TQLGData &Log)
{
    DriverEdit->setText(Log.Driver);
    TrackEdit->setText(Log.Track);
    EventEdit->setText(Log.Event);
    DateEdit->setDate(Log.LogDate.date());
    TrackConditionMemo->setPlainText(Log.TrackCondition);
    DescriptionMemo->setPlainText(Log.Vehicle);
    EngineMemo->setPlainText(Log.Engine);
    WeatherMemo->setPlainText(Log.Weather);
    CommentsMemo->setPlainText(Log.MemoStr);
}

void TMainForm::RepaintGrid()
{
    // Saving needs a log: its cell chosen in the grid.
    const TQLGData *selected = LogAt(SelectedLog);
    const bool canSave = SelectedLog > 0 && selected && selected->LogData.Active();
    for (QAction *a : {SaveLogFile1, SaveLogfile2})
        if (a) a->setEnabled(canSave);
    if (SaveLogFileButton) {
        SaveLogFileButton->setEnabled(canSave);
        SaveLogFileButton->setToolTip(canSave ? QString() : QStringLiteral("Select a cell of a log in the grid first."));
    }
    StringGrid1->viewport()->update();
    StringGrid1->horizontalHeader()->viewport()->update();
    StringGrid1->verticalHeader()->viewport()->update();
}

// ---------------------------------------------------------------- saving

void TMainForm::SaveLogFile1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (SelectedLog <= 0 || !log || !log->LogData.Active()) return;
    SaveLog(*log);
}

bool TMainForm::SaveLog(TQLGData &Log)
{
    TQLGData *log = &Log;
    if (!log->LogData.Active()) return false;
    TFileDialogOptions o;
    o.Folder = m_saveFolder;
    o.FileName = log->LogFileName;
    o.Filter = QStringLiteral("VYK Data Logs|*.QLG");
    const std::optional<QString> file = Dialogs().SaveFile(o);
    if (!file || file->isEmpty()) return false;
    const QString name = WithLogExtension(*file);
    try {
        // Every row of the log as it stands, once, straight from the working table:
        // the export table (perhaps a recording's) is not involved.
        log->SaveToLogFile(name);
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
        return false;
    }
    std::erase(m_unsavedRecordings, log);
    return true;
}

void TMainForm::TabSheet3Enter()
{
    if (const TQLGData *log = LogAt(SelectedLog)) FillSession(*log);
}

void TMainForm::Button1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (!log) return;
    log->Driver = DriverEdit->text();
    log->Track = TrackEdit->text();
    log->Event = EventEdit->text();
    log->LogDate = QDateTime(DateEdit->date(), QTime());
    log->TrackCondition = TrackConditionMemo->toPlainText();
    log->Vehicle = DescriptionMemo->toPlainText();
    log->Engine = EngineMemo->toPlainText();
    log->Weather = WeatherMemo->toPlainText();
    log->MemoStr = CommentsMemo->toPlainText();
    try {
        log->SaveLogFile();
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
    }
}

void TMainForm::SelectChannels1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (!log || !log->LogData.Active()) return;
    frmFieldSelect->PCurrentLog = &log->LogData;
    log->DisableComponents = true;
    try {
        frmFieldSelect->FormShow();
        bound::RunModal(*frmFieldSelect);
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
    }
    log->LogData.SetFilter(log->DataFilter);
    log->LogData.SetFiltered(true);
    log->DisableComponents = false;
    log->LogData.First();
}

} // namespace quillon::logwindows

#include "moc_LogAnalyser.cpp"
