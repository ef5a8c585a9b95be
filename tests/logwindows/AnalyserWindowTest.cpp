// The log analyser window with logs written by the log writer: opening, charting
// channels of two logs on shared axes, stacking and overlay, removing, sorting,
// smoothing, trimming with Shift-clicks, the cursor moving every log, locking,
// saving and reopening, clearing, and the commands that wait or refuse.
#include "AnalyserTestUtil.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "GuiTestUtil.h"
#include "HelpHook.h"
#include "LogTestUtil.h"
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

#include <functional>

using namespace analysertest;

TEST_F(AnalyserWindow, OpeningLogsFillsTheGridAndHandsTheLogOver)
{
    WriteRecorderLog(Path("a.QLG"), 40);
    WriteRecorderLog(Path("b.QLG"), 30, 2000);
    Make();
    EXPECT_EQ(Form->windowTitle(), "VYK Data Analyzer");
    EXPECT_TRUE(Showing);
    EXPECT_EQ(Form->OpenLogFile1->text(), "Open Log File");
    // Only the first page offers its tab.
    EXPECT_TRUE(Form->PageControl1->isTabVisible(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(Form->PageControl1->isTabVisible(i));

    Form->PageControl1->setCurrentIndex(1);
    Open(Path("a.QLG"));
    EXPECT_EQ(Form->PageControl1->currentIndex(), 0);
    // The dialog started in the logs folder's log folder.
    ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(Dialogs.FileRequests[0].Folder, QDir(Dir.filePath("logs")).filePath("Quillon Data Logs"));
    EXPECT_EQ(Dialogs.FileRequests[0].Filter, "VYK Data Log|*.qlg");
    Open(Path("b.QLG"));

    EXPECT_EQ(Form->LogCount(), 2);
    EXPECT_EQ(Form->Grid.Cells(0, 0), "2");
    EXPECT_EQ(Form->Grid.Cells(1, 0), "a.QLG");
    EXPECT_EQ(Form->Grid.Cells(2, 0), "b.QLG");
    EXPECT_EQ(Form->XLabels, "ReadingID");
    EXPECT_GE(Row("RPM"), 1);
    EXPECT_EQ(Form->Grid.Cells(2, Row("RPM")), "2010");
    // The export table is free again; the last log opened goes to the tune from a log.
    EXPECT_FALSE(Ex.Active());
    EXPECT_EQ(AutoTune, &Form->LogAt(2)->LogData);
    // The left panel widened to the grid's columns.
    EXPECT_EQ(Form->LeftPanel->width(), 100 * 3 + 25);

    // Selecting a cell of the first log enables the cell commands, fills the
    // session page and hands that log over.
    EXPECT_FALSE(Form->AddtoChart1->isEnabled());
    Form->LogAt(1)->Driver = "Ann";
    ClickCell(1, Row("RPM"));
    EXPECT_EQ(Form->SelectedLog, 1);
    EXPECT_EQ(Form->SelectedChannel, Row("RPM"));
    for (QAction *a : {Form->AddtoChart1, Form->RemovefromChart1, Form->SortonthisChannel1, Form->SmoothenData1,
                       Form->SmoothenData2, Form->SmoothenData3})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(Form->DriverEdit->text(), "Ann");
    EXPECT_EQ(AutoTune, &Form->LogAt(1)->LogData);
}

TEST_F(AnalyserWindow, TheSameChannelOfTwoLogsSharesOneAxisUntilTheLastSeriesGoes)
{
    WriteRecorderLog(Path("a.QLG"), 40);
    WriteRecorderLog(Path("b.QLG"), 30, 2000);
    Make();
    Open(Path("a.QLG"));
    Open(Path("b.QLG"));
    const int rpm = Row("RPM");
    ChartCell(1, rpm);
    ChartCell(2, rpm);
    ASSERT_EQ(Chart().Bands().size(), 1u);
    EXPECT_EQ(Chart().graphCount(), 2);
    QCPGraph *a = Form->SeriesOf(1, rpm), *b = Form->SeriesOf(2, rpm);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->valueAxis(), b->valueAxis());
    EXPECT_EQ(Chart().BandTitle(Chart().Bands()[0]), "RPM");
    // Every row of each log, keyed by ReadingID.
    ASSERT_EQ(a->dataCount(), 40);
    EXPECT_EQ(a->data()->at(0)->key, 1);
    EXPECT_EQ(a->data()->at(0)->value, 1010);
    EXPECT_EQ(b->data()->at(29)->value, 2300);
    // Charting a charted cell again adds nothing.
    ChartCell(2, rpm);
    EXPECT_EQ(Chart().graphCount(), 2);

    // Removing the second log's series keeps the axis for the first.
    ClickCell(2, rpm);
    Form->RemovefromChart1->trigger();
    EXPECT_EQ(Chart().graphCount(), 1);
    EXPECT_EQ(Chart().Bands().size(), 1u);
    EXPECT_EQ(Form->SeriesOf(2, rpm), nullptr);
    EXPECT_NE(Form->AxisOf(rpm), nullptr);
    // The last one takes the axis with it.
    ClickCell(1, rpm);
    Form->RemovefromChart1->trigger();
    EXPECT_EQ(Chart().graphCount(), 0);
    EXPECT_TRUE(Chart().Bands().empty());
    EXPECT_EQ(Form->AxisOf(rpm), nullptr);
}

TEST_F(AnalyserWindow, StackedAxesShareTheHeightAndOverlayAppliesToAxesAddedAfter)
{
    WriteRecorderLog(Path("a.QLG"), 20);
    Make();
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    ChartCell(1, Row("TPS"));
    ASSERT_EQ(Chart().Bands().size(), 2u);
    EXPECT_EQ(Chart().BandExtent(Form->AxisOf(Row("RPM"))), std::make_pair(0.0, 50.0));
    EXPECT_EQ(Chart().BandExtent(Form->AxisOf(Row("TPS"))), std::make_pair(52.0, 100.0));

    QTest::mouseClick(Form->Overlayed, Qt::LeftButton);
    EXPECT_TRUE(Form->ChartOverlay);
    EXPECT_FALSE(Form->Separated->isChecked());
    ChartCell(1, Row("AFR1"));
    QCPAxisRect *afr = Form->AxisOf(Row("AFR1"));
    ASSERT_NE(afr, nullptr);
    // The overlaid axis spans the chart without ticks; the stacked ones stay.
    EXPECT_EQ(Chart().BandExtent(afr), std::make_pair(0.0, 100.0));
    EXPECT_FALSE(Chart().ValueAxis(afr)->tickLabels());
    EXPECT_EQ(Chart().BandExtent(Form->AxisOf(Row("TPS"))), std::make_pair(52.0, 100.0));

    // Removing an axis stacks every axis again, overlaid ones included.
    ClickCell(1, Row("TPS"));
    Form->RemovefromChart1->trigger();
    EXPECT_EQ(Chart().BandExtent(Form->AxisOf(Row("RPM"))), std::make_pair(0.0, 50.0));
    EXPECT_EQ(Chart().BandExtent(afr), std::make_pair(52.0, 100.0));

    // Scatter draws points without lines.
    QTest::mouseClick(Form->Separated, Qt::LeftButton);
    QTest::mouseClick(Form->ScatterButton, Qt::LeftButton);
    ChartCell(1, Row("BattVolts"));
    QCPGraph *g = Form->SeriesOf(1, Row("BattVolts"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssDisc);
}

TEST_F(AnalyserWindow, SortingOrdersEveryLogAndRekeysTheSeries)
{
    WriteRecorderLog(Path("a.QLG"), 20);
    Make();
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    ClickCell(1, Row("TPS"));
    Form->SortonthisChannel1->trigger();
    EXPECT_EQ(Form->XLabels, "TPS");
    TkbmMemTable &t = Form->LogAt(1)->LogData;
    EXPECT_EQ(t.IndexFieldNames(), "TPS");
    QCPGraph *g = Form->SeriesOf(1, Row("RPM"));
    // The keys are the TPS values now, in order.
    double last = -1e9;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        EXPECT_GE(it->key, last);
        last = it->key;
    }
    EXPECT_EQ(g->dataCount(), 20);
    Form->UnSortData1->trigger();
    EXPECT_EQ(Form->XLabels, "ReadingID");
    EXPECT_EQ(t.IndexFieldNames(), "ReadingID");
    EXPECT_EQ(g->data()->at(3)->key, 4);
}

TEST_F(AnalyserWindow, SmoothingChangesTheChartNotTheLog)
{
    WriteRecorderLog(Path("a.QLG"), 20);
    Make();
    Open(Path("a.QLG"));
    const int tps = Row("TPS");
    ChartCell(1, tps);
    QCPGraph *g = Form->SeriesOf(1, tps);
    std::vector<double> before;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) before.push_back(it->value);
    Form->SmoothenData1->trigger(); // k = 0.3
    EXPECT_DOUBLE_EQ(g->data()->at(0)->value, 0.3 * before[0] + 0.7 * before[1]);
    EXPECT_DOUBLE_EQ(g->data()->at(19)->value, before[19]);
    TkbmMemTable &t = Form->LogAt(1)->LogData;
    t.First();
    EXPECT_DOUBLE_EQ(t.FieldByName("TPS")->AsFloat(), before[0]);
}

TEST_F(AnalyserWindow, ShiftClicksTrimTheStartOfTheLog)
{
    WriteRecorderLog(Path("a.QLG"), 30);
    Make();
    Open(Path("a.QLG"));
    const int rpm = Row("RPM");
    ChartCell(1, rpm);
    ChartCell(1, Row("TPS"));
    Chart().replot();
    QCPGraph *g = Form->SeriesOf(1, rpm);
    // A click without Shift does nothing.
    QTest::mouseClick(&Chart(), Qt::LeftButton, {}, PointPos(g, 5));
    EXPECT_EQ(Form->StartValueIndex, 0);
    QTest::mouseClick(&Chart(), Qt::LeftButton, Qt::ShiftModifier, PointPos(g, 5));
    EXPECT_EQ(Form->StartValueIndex, 5);
    QTest::mouseClick(&Chart(), Qt::LeftButton, Qt::ShiftModifier, PointPos(g, 9));
    EXPECT_EQ(Form->StartValueIndex, 0);

    TkbmMemTable &t = Form->LogAt(1)->LogData;
    EXPECT_EQ(t.RecordCount(), 25);
    t.First();
    EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("RPM")->AsFloat(), 1060);
    EXPECT_EQ(Form->Grid.Cells(1, 0), "*a.QLG");
    // Both series of the log were re-read.
    EXPECT_EQ(g->dataCount(), 25);
    EXPECT_EQ(Form->SeriesOf(1, Row("TPS"))->dataCount(), 25);
    EXPECT_EQ(g->data()->at(0)->value, 1060);

    // A second point before the first only clears the pending trim.
    Chart().replot();
    QTest::mouseClick(&Chart(), Qt::LeftButton, Qt::ShiftModifier, PointPos(g, 8));
    QTest::mouseClick(&Chart(), Qt::LeftButton, Qt::ShiftModifier, PointPos(g, 3));
    EXPECT_EQ(Form->StartValueIndex, 0);
    EXPECT_EQ(t.RecordCount(), 25);
}

TEST_F(AnalyserWindow, TheCursorMovesEveryLogToTheNearestRowUnlessLocked)
{
    WriteRecorderLog(Path("a.QLG"), 40);
    WriteRecorderLog(Path("b.QLG"), 20, 3000);
    Make();
    Open(Path("a.QLG"));
    Open(Path("b.QLG"));
    const int rpm = Row("RPM");
    ChartCell(1, rpm);
    Chart().replot();
    // Over ReadingID 12 of the chart.
    const QPoint at(int(Chart().BottomAxis()->coordToPixel(12)), Chart().Base()->rect().center().y());
    Hover(&Chart(), at);
    EXPECT_TRUE(Chart().CursorShown());
    EXPECT_EQ(Chart().CursorX(), at.x());
    EXPECT_EQ(Form->Grid.Cells(1, rpm), "1120");
    EXPECT_EQ(Form->Grid.Cells(2, rpm), "3120");
    // Beyond the shorter log: its last row.
    const QPoint far(int(Chart().BottomAxis()->coordToPixel(35)), at.y());
    Hover(&Chart(), far);
    EXPECT_EQ(Form->Grid.Cells(1, rpm), "1350");
    EXPECT_EQ(Form->Grid.Cells(2, rpm), "3200");

    // Locked (double click on the chart), the cursor moves no log.
    QTest::mouseDClick(&Chart(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(&Chart(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(Form->LockedCursor);
    EXPECT_EQ(Form->LockLabel->text(), "Cursor locked");
    Hover(&Chart(), at);
    EXPECT_EQ(Form->Grid.Cells(1, rpm), "1350");
    // "Lock/Unlock" unlocks; twice more leaves it unlocked.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Form->LockUnlock, Qt::LeftButton);
    EXPECT_FALSE(Form->LockedCursor);
    EXPECT_EQ(Form->LockLabel->text(), "");
    Hover(&Chart(), at + QPoint(1, 0));
    EXPECT_EQ(Form->Grid.Cells(1, rpm), "1120");
}

TEST_F(AnalyserWindow, ASavedLogReopensEqualWithItsRowsOnce)
{
    WriteRecorderLog(Path("a.QLG"), 25);
    Make();
    Open(Path("a.QLG"));
    // Nothing selected: nothing to save.
    QTest::mouseClick(Form->SaveLogFileButton, Qt::LeftButton);
    EXPECT_EQ(Dialogs.FileRequests.size(), 1u);

    ClickCell(1, Row("RPM"));
    Dialogs.Files.push_back(Path("copy.txt"));
    QTest::mouseClick(Form->SaveLogFileButton, Qt::LeftButton);
    ASSERT_EQ(Dialogs.FileRequests.size(), 2u);
    EXPECT_EQ(Dialogs.FileRequests[1].FileName, Path("a.QLG"));
    EXPECT_EQ(Dialogs.FileRequests[1].Filter, "VYK Data Logs|*.QLG");
    // The save starts where the opened file came from.
    EXPECT_EQ(Dialogs.FileRequests[1].Folder, Dir.path());
    // Another extension gives way to ".QLG".
    ASSERT_TRUE(QFile::exists(Path("copy.QLG")));

    TkbmMemTable original, saved;
    original.LoadFromFile(Path("a.QLG"));
    saved.LoadFromFile(Path("copy.QLG"));
    ASSERT_EQ(saved.RecordCount(), original.RecordCount()); // 25 samples and the header row, once
    ASSERT_EQ(saved.FieldCount(), original.FieldCount());
    original.SortOn("RecordType;ReadingID");
    saved.SortOn("RecordType;ReadingID");
    for (original.First(), saved.First(); !original.Eof(); original.Next(), saved.Next())
        for (int f = 0; f < original.FieldCount(); ++f)
            EXPECT_EQ(saved.Fields(f)->AsString(), original.Fields(f)->AsString()) << original.Fields(f)->FieldName().toStdString();

    // Reopened, it charts like the original.
    Open(Path("copy.QLG"));
    EXPECT_EQ(Form->Grid.Cells(2, 0), "copy.QLG");
    EXPECT_EQ(Form->LogAt(2)->LogData.RecordCount(), 25);
}

TEST_F(AnalyserWindow, SavingWhileARecordingHoldsTheExportTableLeavesTheRecordingAlone)
{
    WriteRecorderLog(Path("a.QLG"), 10);
    Make();
    Open(Path("a.QLG"));
    ClickCell(1, Row("RPM"));
    // A recording starts: the export table is its.
    FillRecording(Ex, 7);
    LogStarted = true;
    // Opening is refused without a word.
    QTest::mouseClick(Form->OpenLogFileButton, Qt::LeftButton);
    EXPECT_EQ(Dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(Form->LogCount(), 1);

    Dialogs.Files.push_back(Path("saved.QLG"));
    QTest::mouseClick(Form->SaveLogFileButton, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(Path("saved.QLG")));
    EXPECT_TRUE(Ex.Active());
    EXPECT_EQ(Ex.RecordCount(), 8);
    TkbmMemTable saved;
    saved.LoadFromFile(Path("saved.QLG"));
    EXPECT_EQ(saved.RecordCount(), 11);
}

TEST_F(AnalyserWindow, ClearingReleasesTheLogsAndTheSelection)
{
    WriteRecorderLog(Path("a.QLG"), 10);
    WriteRecorderLog(Path("b.QLG"), 10);
    Make();
    const QCPRange fresh = Chart().BottomAxis()->range();
    Open(Path("a.QLG"));
    Open(Path("b.QLG"));
    ChartCell(1, Row("RPM"));
    ChartCell(2, Row("RPM"));
    ChartCell(2, Row("TPS"));
    ASSERT_NE(Chart().BottomAxis()->range(), fresh);
    QPointer<TQLGData> a = Form->LogAt(1), b = Form->LogAt(2);
    QTest::mouseClick(Form->ClearAllLogs, Qt::LeftButton);
    // The chart's keys are as they were before any log: no axis or grid of the logs left.
    EXPECT_EQ(Chart().BottomAxis()->range(), fresh);
    EXPECT_EQ(Form->Grid.ColCount(), 2);
    EXPECT_EQ(Form->Grid.RowCount(), 2);
    EXPECT_EQ(Form->Grid.Cells(0, 0), "0");
    EXPECT_EQ(Form->Grid.Cells(1, 0), "");
    EXPECT_EQ(Chart().graphCount(), 0);
    EXPECT_TRUE(Chart().Bands().empty());
    EXPECT_EQ(Form->LogCount(), 0);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(AutoTune, nullptr);
    EXPECT_EQ(Form->SelectedLog, 0);
    EXPECT_FALSE(Form->AddtoChart1->isEnabled());
    // With nothing selected, the commands on the selected log do nothing.
    const size_t asked = Dialogs.FileRequests.size();
    QTest::mouseClick(Form->SaveLogFileButton, Qt::LeftButton);
    Form->SetChartSpan1->trigger();
    EXPECT_EQ(Dialogs.FileRequests.size(), asked);
    // And logs open again from the first column.
    Open(Path("a.QLG"));
    EXPECT_EQ(Form->Grid.Cells(1, 0), "a.QLG");
    EXPECT_EQ(Form->Grid.Cells(0, 0), "1");
}

TEST_F(AnalyserWindow, ADamagedFileIsReportedAndNothingOpens)
{
    QFile bad(Path("bad.QLG"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("QMTB and not much else");
    bad.close();
    Make();
    Open(Path("bad.QLG"));
    EXPECT_EQ(Form->LogCount(), 0);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_FALSE(Ex.Active());
    EXPECT_EQ(Form->Grid.ColCount(), 2);
}

TEST_F(AnalyserWindow, OpenSDCardWaitsForTheCardManager)
{
    Make();
    EXPECT_FALSE(Form->OpenSDCardButton->isEnabled());
    EXPECT_FALSE(Form->OpenSDCardButton->toolTip().isEmpty());
    EXPECT_FALSE(Form->OpenLogFromSD1->isEnabled());

    // With a card manager, the extracted log opens (after a clear while docked).
    WriteRecorderLog(Path("card.QLG"), 12);
    WriteRecorderLog(Path("a.QLG"), 12);
    Host.ExtractCardLog = [this]() -> std::optional<QString> { return Path("card.QLG"); };
    Make();
    EXPECT_TRUE(Form->OpenSDCardButton->isEnabled());
    Open(Path("a.QLG"));
    Form->SetTuneAnalyserMode(true);
    QTest::mouseClick(Form->OpenSDCardButton, Qt::LeftButton);
    EXPECT_EQ(Form->LogCount(), 1);
    EXPECT_EQ(Form->Grid.Cells(1, 0), "card.QLG");
}

namespace {

struct HelpRecorder : quillon::help::THelpTarget
{
    QStringList Texts;
    int Locks = 0;
    void SetText(const QString &Screen, const QString &Context) override { Texts << Screen + "/" + Context; }
    void LockHelp() override { ++Locks; }
};

} // namespace

TEST_F(AnalyserWindow, HelpFollowsTheMouseAndTheRightButtonLocksIt)
{
    HelpRecorder help;
    quillon::help::SetHelpTarget(&help);
    Make();
    Hover(GridView().viewport(), QPoint(30, 30));
    Hover(&Chart(), QPoint(200, 200));
    EXPECT_EQ(help.Texts, (QStringList{"ANALYSIS/Viewing Log Files", "ANALYSIS/Special Chart Functions"}));
    QTest::mouseClick(&Chart(), Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_EQ(help.Locks, 1);
    quillon::help::SetHelpTarget(nullptr);
}

TEST_F(AnalyserWindow, OnItsOwnTheWindowKeepsRightOfTheMainWindow)
{
    Make();
    Form->setGeometry(100, 50, 1600, 700);
    TMainWindowGeometry main;
    main.Width = 300;
    main.DisplayWidth = 1800;
    main.WorkArea = QRect(0, 0, 1800, 1000);
    Form->WMSizeForm(main);
    EXPECT_EQ(Form->frameGeometry().left(), 300);
    EXPECT_EQ(Form->frameGeometry().width(), 1500);
    // Docked, the fuel screen's panel decides.
    Form->SetTuneAnalyserMode(true);
    main.Width = 700;
    Form->WMSizeForm(main);
    EXPECT_EQ(Form->frameGeometry().left(), 300);
}

TEST_F(AnalyserWindow, TheSessionPageSavesIntoTheLogFile)
{
    WriteRecorderLog(Path("a.QLG"), 8);
    Make();
    Open(Path("a.QLG"));
    ClickCell(1, Row("RPM"));
    Form->DriverEdit->setText("Bea");
    Form->WeatherMemo->setPlainText(QString(300, 'w'));
    EXPECT_EQ(Form->WeatherMemo->toPlainText().size(), 255);
    QTest::mouseClick(Form->SaveSession, Qt::LeftButton);
    EXPECT_TRUE(Dialogs.Messages.empty());
    TkbmMemTable saved;
    saved.LoadFromFile(Path("a.QLG"));
    ASSERT_TRUE(saved.Locate("RecordType", 2));
    EXPECT_EQ(saved.FieldByName("Driver")->AsString(), "Bea");
    EXPECT_EQ(saved.FieldByName("Weather")->AsString().size(), 255);
    EXPECT_EQ(saved.RecordCount(), 9);
}

TEST_F(AnalyserWindow, ALapLogGetsItsLapPageAndTimingTree)
{
    logtest::WriteLapLog(Path("laps.QLG"), {{1, 0, 1, 0}, {1, 1, 1, 1, 31.5, 31.5}, {2, 0, 1, 0}, {2, 1, 1, 1, 30, 30}});
    Make();
    Open(Path("laps.QLG"));
    ASSERT_EQ(Form->LogCount(), 1);
    EXPECT_EQ(Form->LapPageControl->count(), 1);
    EXPECT_EQ(Form->LapPageControl->tabText(0), "laps.QLG");
    EXPECT_GT(Form->TimeTree.rowCount(), 0);
    EXPECT_FALSE(Form->ApplySelection->isEnabled());
    // Clearing takes the page and the tree with the log.
    QTest::mouseClick(Form->ClearAllLogs, Qt::LeftButton);
    EXPECT_EQ(Form->LapPageControl->count(), 0);
    EXPECT_EQ(Form->TimeTree.rowCount(), 0);
}

TEST_F(AnalyserWindow, RemovingALogTakesItsSeriesAndTheLogsRightOfItMoveLeftWithTheirs)
{
    WriteRecorderLog(Path("a.QLG"), 10);
    WriteRecorderLog(Path("b.QLG"), 10, 3000);
    WriteRecorderLog(Path("c.QLG"), 10, 5000);
    Make();
    for (const char *f : {"a.QLG", "b.QLG", "c.QLG"}) Open(Path(f));
    const int rpm = Row("RPM"), tps = Row("TPS"), afr = Row("AFR1");
    ChartCell(1, rpm);
    ChartCell(2, rpm);
    ChartCell(2, tps);
    ChartCell(3, afr);
    QPointer<QCPGraph> bRpm = Form->SeriesOf(2, rpm), bTps = Form->SeriesOf(2, tps), cAfr = Form->SeriesOf(3, afr);
    const QColor bColour = bRpm->pen().color();
    QPointer<TQLGData> b = Form->LogAt(2);
    ASSERT_EQ(Chart().Bands().size(), 3u);

    ClickCell(1, rpm);
    Form->RemoveLog1Click();
    EXPECT_EQ(Form->LogCount(), 2);
    EXPECT_EQ(Form->Grid.Cells(1, 0), "b.QLG");
    EXPECT_EQ(Form->LogAt(1), b.data());
    // The RPM band keeps b's series, now in the first column, drawn by the same graph.
    EXPECT_EQ(Form->SeriesOf(1, rpm), bRpm.data());
    EXPECT_EQ(Form->SeriesOf(1, tps), bTps.data());
    EXPECT_EQ(Form->SeriesOf(2, afr), cAfr.data());
    EXPECT_EQ(Form->SeriesOf(3, afr), nullptr);
    EXPECT_EQ(Form->Plan().Series(1, rpm)->Colour, bColour);
    EXPECT_EQ(Chart().graphCount(), 3);
    EXPECT_EQ(Chart().Bands().size(), 3u);

    // b charted alone on TPS: its band goes with it; a trim Shift-clicked on c's
    // series (now the first column's log) trims c.
    ClickCell(1, tps);
    Form->RemoveLog1Click();
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(Form->AxisOf(tps), nullptr);
    EXPECT_EQ(Form->AxisOf(rpm), nullptr);
    ASSERT_EQ(Chart().Bands().size(), 1u);
    EXPECT_EQ(Chart().graphCount(), 1);
    EXPECT_EQ(Form->SeriesOf(1, afr), cAfr.data());
    Form->SeriesClick(cAfr, 2, Qt::ShiftModifier);
    Form->SeriesClick(cAfr, 4, Qt::ShiftModifier);
    EXPECT_EQ(Form->LogAt(1)->LogData.RecordCount(), 7);
    EXPECT_EQ(cAfr->dataCount(), 7);
}

TEST_F(AnalyserWindow, ARecordingIsSavedFromTheDataFolderOrElseTheLogsFolder)
{
    struct Case
    {
        bool dataFolder;
        QString start;
    };
    const Case cases[] = {
        {true, Path("Data")},
        {false, QDir(Dir.filePath("logs")).filePath("Quillon Data Logs")},
    };
    WriteRecorderLog(Path("a.QLG"), 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataFolder ? "with Data" : "without Data");
        if (c.dataFolder) QDir(Dir.path()).mkpath("Data");
        else QDir(Path("Data")).removeRecursively();
        Make();
        // A PC-side recording in the export table, moved into the analyser.
        Ex.LoadFromFile(Path("a.QLG"));
        ASSERT_TRUE(Ex.Active());
        Form->LoadLogFile();
        ASSERT_TRUE(Form->HoldsUnsavedRecording());
        const size_t asked = Dialogs.FileRequests.size();
        EXPECT_FALSE(Form->SaveRecordings()); // the dialog cancelled
        ASSERT_EQ(Dialogs.FileRequests.size(), asked + 1);
        EXPECT_EQ(Dialogs.FileRequests.back().Folder, c.start);
        Form.reset();
    }
}

// The tool bar over the chart's black panel is drawn in the program's colours, and
// follows them when the tuner picks another visual style.
TEST_F(AnalyserWindow, TheToolBarOverTheBlackPanelTakesTheProgramsColours)
{
    // A visual style is chosen as the program chooses one: a whole palette, then the style.
    const auto choose = [](const QPalette &Palette, const QString &Style) {
        QApplication::setPalette(Palette);
        QApplication::setStyle(QStyleFactory::create(Style));
    };
    struct TBack
    {
        std::function<void()> Restore;
        ~TBack() { Restore(); }
    } back{[=, palette = QApplication::palette(), style = QApplication::style()->name()] { choose(palette, style); }};
    const QPalette first(QColor(0xd8, 0xcc, 0xe8)), second(QColor(0x2b, 0x6a, 0x3c));
    choose(first, QStringLiteral("Fusion"));
    Make();
    auto *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    // The bar's own ground: past its last button.
    const auto ground = [bar] {
        const QImage drawn = quillon::test::GrabRgb(bar);
        return QColor(drawn.pixel(drawn.width() - 3, drawn.height() / 2));
    };
    const QPalette::ColorRole role = bar->backgroundRole();
    EXPECT_EQ(ground(), first.color(role)) << "not the black panel under it";
    choose(second, QStringLiteral("Fusion"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ground(), second.color(role)) << "the colours of the style chosen";
}
