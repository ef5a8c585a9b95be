// The log analyser in the program: registered as the program registers it,
// reached from the navigation tree and F9, docked into the fuel screen where its
// cursor replays log rows into the live channels, on its own where it does not,
// counted among the open screens, and handed the PC-side recording when one ends.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTreeWidgetItemIterator>

#include "AnalyserTestUtil.h"
#include "FrmMain.h"
#include "GuiTestUtil.h"
#include "LogWindows.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"

using namespace shelltest;
using namespace analysertest;

namespace {

class AnalyserInTheProgram : public ShellFixture
{
protected:
    void Start()
    {
        WithoutScreens = {"TfrmFuelTune"};
        StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        quillon::shell::RegisterLogWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
        port().SetUnitType(161);
    }
    TMainForm &Analyser() { return *dm->Windows.As<TMainForm>("TMainForm"); }
    QWidget &Fuel() { return *dm->Windows.Window("TfrmFuelTune"); }
    void OpenAndChart(const QString &File)
    {
        dialogs.Files.push_back(File);
        QTest::mouseClick(Analyser().OpenLogFileButton, Qt::LeftButton);
        const int rpm = Analyser().Grid.ChannelRow("RPM");
        const int col = Analyser().LogCount();
        QTableView &v = *Analyser().StringGrid1;
        v.scrollTo(v.model()->index(rpm, col));
        const QPoint at = v.visualRect(v.model()->index(rpm, col)).center();
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, at);
        Analyser().LogChart->replot();
    }
    // The cursor moved to about reading Reading of the chart; the reading it is
    // nearest to at that pixel.
    int CursorTo(double Reading)
    {
        TLogChart &c = *Analyser().LogChart;
        c.replot();
        const int x = qRound(c.BottomAxis()->coordToPixel(Reading));
        Hover(&c, QPoint(x, c.Base()->rect().center().y()));
        return int(std::lround(c.KeyAt(x)));
    }
    // One live datagram's worth of engine speed through the link's event.
    void Datagram(double Rpm)
    {
        port().FGaugesArray[38] = Rpm;
        port().OnReadStream(TIdBytes());
    }
};

} // namespace

TEST_F(AnalyserInTheProgram, TheNavigationReachesTheAnalyser)
{
    Start();
    ASSERT_NE(dm->Windows.As<TMainForm>("TMainForm"), nullptr);
    for (const char *text : {"Analyser (F9)", "Tune Analyser", "Log Data Analyser"}) {
        QTreeWidgetItem *node = TfrmMain::FindTreeNode(main().ActiveTree, text, false);
        ASSERT_NE(node, nullptr) << text;
        EXPECT_FALSE(node->isDisabled()) << text;
    }
    // F9 without the fuel screen in front: the analyser on its own, counted open.
    Key(Qt::Key_F9);
    EXPECT_TRUE(Analyser().isVisible());
    EXPECT_TRUE(Analyser().isWindow());
    EXPECT_TRUE(dm->AnalyserShowing);
    EXPECT_EQ(main().OpenScreens, 1);
    Key(Qt::Key_F9);
    EXPECT_FALSE(Analyser().isVisible());
    EXPECT_FALSE(dm->AnalyserShowing);
    EXPECT_EQ(main().OpenScreens, 0);
}

TEST_F(AnalyserInTheProgram, DockedTheCursorReplaysRowsIntoTheLiveChannels)
{
    Start();
    WriteRecorderLog(QDir(dir.path()).filePath("run.QLG"), 50);
    dm->Windows.Window("TfrmDisplayGauges")->show();
    TFakeScreen &gauges = screen("TfrmDisplayGauges");

    Key(Qt::Key_F3);
    Fuel().resize(1352, 760);
    Key(Qt::Key_F9);
    ASSERT_EQ(Analyser().parentWidget(), Fuel().findChild<QWidget *>("AnalyserPanel"));
    EXPECT_TRUE(Analyser().TuneAnalyserMode);
    EXPECT_TRUE(port().AnaliserMode());
    // Docked, it is part of the fuel screen: not another open screen.
    EXPECT_EQ(main().OpenScreens, 2);

    OpenAndChart(QDir(dir.path()).filePath("run.QLG"));
    EXPECT_TRUE(port().AnaliserMode());
    EXPECT_EQ(dm->AutoTuneLogData, &Analyser().LogAt(1)->LogData);
    const int reads = gauges.ChannelReads;
    int reading = CursorTo(20);
    EXPECT_DOUBLE_EQ(port().FGaugesArray[38], 1000 + 10 * reading);
    EXPECT_DOUBLE_EQ(port().FGaugesArray[40], Analyser().LogAt(1)->LogData.FieldByName("TPS")->AsFloat());
    EXPECT_GT(gauges.ChannelReads, reads);
    reading = CursorTo(31);
    EXPECT_DOUBLE_EQ(port().FGaugesArray[38], 1000 + 10 * reading);
    quillon::test::SaveSnapshot(&Fuel(), "analyser-docked");

    // Undocked the link leaves analyse mode, and the cursor moves only the grid.
    Key(Qt::Key_F9);
    EXPECT_FALSE(port().AnaliserMode());
    EXPECT_FALSE(Analyser().TuneAnalyserMode);
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Log Data Analyser", false), false);
    ASSERT_TRUE(Analyser().isVisible());
    EXPECT_TRUE(Analyser().isWindow());
    EXPECT_FALSE(port().AnaliserMode());
    const int before = gauges.ChannelReads;
    port().FGaugesArray[38] = 777;
    reading = CursorTo(40);
    EXPECT_EQ(Analyser().Grid.Cells(1, Analyser().Grid.ChannelRow("RPM")), QString::number(1000 + 10 * reading));
    EXPECT_DOUBLE_EQ(port().FGaugesArray[38], 777);
    EXPECT_EQ(gauges.ChannelReads, before);
}

TEST_F(AnalyserInTheProgram, AnEndingRecordingOpensInTheShowingAnalyser)
{
    Start();
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Log Data Analyser", false), false);
    ASSERT_TRUE(Analyser().isVisible());
    ASSERT_TRUE(dm->StartLogging(true));
    Datagram(2500); // starts the recording
    for (int i = 0; i < 6; ++i) Datagram(2600 + 100 * i);
    EXPECT_TRUE(dm->LogStarted);
    Datagram(500); // below the stop speed: the recording ends and goes to the analyser
    EXPECT_FALSE(dm->LogStarted);
    ASSERT_EQ(Analyser().LogCount(), 1);
    EXPECT_EQ(Analyser().Grid.Cells(1, 0), "Laptop");
    EXPECT_EQ(Analyser().LogAt(1)->LogData.RecordCount(), 6);
    EXPECT_FALSE(dm->ExLogData().Active());
    // The recording does not replace the log the tune from a log reads.
    EXPECT_EQ(dm->AutoTuneLogData, nullptr);
}

TEST_F(AnalyserInTheProgram, ARecordingWaitingWhenTheAnalyserShowsIsOpened)
{
    Start();
    ASSERT_TRUE(dm->StartLogging(true));
    Datagram(2500);
    for (int i = 0; i < 4; ++i) Datagram(3000);
    Datagram(500);
    ASSERT_TRUE(dm->ExLogData().Active());
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Log Data Analyser", false), false);
    ASSERT_EQ(Analyser().LogCount(), 1);
    EXPECT_EQ(Analyser().Grid.Cells(1, 0), "Laptop");
    EXPECT_FALSE(dm->ExLogData().Active());
}

// A PC-side recording lives only in memory until it is saved: a second one never
// replaces it, the analyser shows both when it opens, and quitting asks for them.
TEST_F(AnalyserInTheProgram, RecordingsAreKeptUntilSavedAndQuittingAsksForThem)
{
    Start();
    const auto pull = [this](int Samples) {
        ASSERT_TRUE(dm->StartLogging(true));
        Datagram(2500);
        for (int i = 0; i < Samples; ++i) Datagram(3000 + 10 * i);
        Datagram(500);
        EXPECT_FALSE(dm->LoggingActive);
    };
    pull(4);
    pull(3);
    EXPECT_TRUE(dm->RecordingUnsaved());
    main().ClickNode(TfrmMain::FindTreeNode(main().ActiveTree, "Log Data Analyser", false), false);
    ASSERT_EQ(Analyser().LogCount(), 2);
    EXPECT_EQ(Analyser().Grid.Cells(1, 0), "Laptop");
    EXPECT_EQ(Analyser().Grid.Cells(2, 0), "Laptop");
    EXPECT_EQ(Analyser().LogAt(1)->LogData.RecordCount(), 4);
    EXPECT_EQ(Analyser().LogAt(2)->LogData.RecordCount(), 3);

    // "Save Log File" waits for a log to be chosen.
    EXPECT_FALSE(Analyser().SaveLogFileButton->isEnabled());
    EXPECT_FALSE(Analyser().SaveLogFile1->isEnabled());
    Analyser().SelectCell(2, Analyser().Grid.ChannelRow("RPM"));
    EXPECT_TRUE(Analyser().SaveLogFileButton->isEnabled());
    EXPECT_TRUE(Analyser().SaveLogFile1->isEnabled());

    // Quitting asks as it does for an unsaved tune; Cancel keeps the program.
    dialogs.Answers.push_back(quillon::TMsgResult::Cancel);
    main().close();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(dialogs.Shown(TfrmMain::RecordingQuestion()));
    // Yes with the second file's name cancelled: still running, the first one saved.
    const QString first = QDir(dir.path()).filePath("first.QLG");
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    dialogs.Files = {first, QString()};
    main().close();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(dm->RecordingUnsaved());
    // Then both named: the program closes, nothing left unsaved.
    const QString second = QDir(dir.path()).filePath("second.QLG");
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    dialogs.Files = {second};
    main().close();
    EXPECT_FALSE(main().isVisible());
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_FALSE(dm->RecordingUnsaved());
}

// A recording running when the program is told to quit is ended and offered too.
TEST_F(AnalyserInTheProgram, QuittingDuringARecordingAsksForIt)
{
    Start();
    ASSERT_TRUE(dm->StartLogging(true));
    Datagram(2500);
    for (int i = 0; i < 5; ++i) Datagram(3000);
    ASSERT_TRUE(dm->LogStarted);
    const QString file = QDir(dir.path()).filePath("pull.QLG");
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    dialogs.Files = {file};
    main().close();
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(Analyser().LogCount(), 1);
    EXPECT_EQ(Analyser().LogAt(1)->LogData.RecordCount(), 5);
}
