// The analyser's dialogs through its popup menu: the chart settings applied to the
// chart and kept in "DefaultAxis.axt", and the channel selection kept in the
// log's visibility row.
#include "AnalyserTestUtil.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "AnalyserLogic.h"
#include "LogTestUtil.h"

using namespace analysertest;
using quillon::bound::TScopedModalRunner;

namespace {

// Test fixture that builds analysers over recorder logs in the test folder and reaches the RPM
// row's series and axis through the form.
class AnalyserDialogs : public AnalyserWindow
{
protected:
    // Two 20-record logs are opened but only log column 1 charts RPM, so column 2's RPM cell stays
    // without a series; the later tests rely on that to check that settings and colours stay with
    // their own log.
    void OpenTwoAndChartRpm()
    {
        WriteRecorderLog(Path("a.QLG"), 20);
        WriteRecorderLog(Path("b.QLG"), 20, 3000);
        Make();
        Open(Path("a.QLG"));
        Open(Path("b.QLG"));
        ChartCell(1, Row("RPM"));
    }
    // Looked up through the form on every call, so it still finds the right axis after the
    // analyser is rebuilt and RPM is charted again.
    QCPAxis *RpmAxis() { return Chart().ValueAxis(Form->AxisOf(Row("RPM"))); }
};

} // namespace

// The runner answers the modal dialog when it opens: it sets the fields, then clicks BitBtn3.
// `shown` proves that the dialog appeared at all. The grid increment acts as a count of divisions:
// (8000 - 0) / 5 gives the fixed tick step of 1600 checked below.
TEST_F(AnalyserDialogs, ChartSettingsApplyAndSavePermanently)
{
    OpenTwoAndChartRpm();
    const int rpm = Row("RPM");
    TfrmSetChart *shown = nullptr;
    TScopedModalRunner runner([&](QDialog &d) {
        auto &f = static_cast<TfrmSetChart &>(d);
        shown = &f;
        EXPECT_EQ(f.NameLabel->text(), "RPM");
        f.MinimumValue->setValue(0);
        f.MaximumValue->setValue(8000);
        f.GridIncrement->setValue(5);
        f.PlotColour->SetColour(Qt::yellow);
        f.BackgroundColour->SetColour(QColor(0, 0, 128));
        f.VerticalGrid->setChecked(true);
        QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
    });
    // Clicking the cell chooses the row and log column that the popup action works on; the
    // dialog's name label then reads "RPM".
    ClickCell(1, rpm);
    Form->SetChartSpan1->trigger();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(RpmAxis()->range().lower, 0);
    EXPECT_EQ(RpmAxis()->range().upper, 8000);
    auto fixed = RpmAxis()->ticker().dynamicCast<QCPAxisTickerFixed>();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->tickStep(), 1600);
    EXPECT_TRUE(RpmAxis()->grid()->visible());
    EXPECT_EQ(Form->SeriesOf(1, rpm)->pen().color(), QColor(Qt::yellow));
    EXPECT_EQ(Chart().BackColour(), QColor(0, 0, 128));

    // The file holds the global row and the channel row of log column 1.
    ASSERT_TRUE(QFile::exists(Path("DefaultAxis.axt")));
    // Reading the file back from the folder gives two records: the global row with the background
    // colour, and an RPM row for log column 1 only.
    TChartSettings file;
    file.Load(Dir.path());
    EXPECT_EQ(file.AxisTemplate.RecordCount(), 2);
    EXPECT_EQ(file.Global()->BackColour, quillon::QColorToColor(QColor(0, 0, 128)));
    EXPECT_TRUE(file.Channel("RPM", 1));
    EXPECT_FALSE(file.Channel("RPM", 2));

    // Charting RPM of the second log takes nothing of the first log's row.
    ChartCell(2, rpm);
    // Log column 2 gets a colour other than yellow, so a channel row belongs to one log column and
    // is not shared by name.
    EXPECT_NE(Form->SeriesOf(2, rpm)->pen().color(), QColor(Qt::yellow));

    // A new analyser starts with the kept chart colours and the kept axis.
    Form.reset();
    Make();
    EXPECT_EQ(Chart().BackColour(), QColor(0, 0, 128));
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    EXPECT_EQ(RpmAxis()->range().upper, 8000);
    EXPECT_EQ(Form->SeriesOf(1, Row("RPM"))->pen().color(), QColor(Qt::yellow));
}

// Cancelling with BitBtn2 and confirming with a minimum equal to the maximum both leave the axis
// as it was. The missing "DefaultAxis.axt" at the end shows that neither path writes the file.
TEST_F(AnalyserDialogs, NothingIsAppliedOnCancelOrWithAMinimumNotBelowTheMaximum)
{
    OpenTwoAndChartRpm();
    ClickCell(1, Row("RPM"));
    const QCPRange before = RpmAxis()->range();
    {
        TScopedModalRunner runner([](QDialog &d) {
            auto &f = static_cast<TfrmSetChart &>(d);
            f.MinimumValue->setValue(10);
            f.MaximumValue->setValue(99);
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        });
        Form->SetChartSpan1->trigger();
    }
    EXPECT_EQ(RpmAxis()->range(), before);
    {
        TScopedModalRunner runner([](QDialog &d) {
            auto &f = static_cast<TfrmSetChart &>(d);
            f.MinimumValue->setValue(500);
            f.MaximumValue->setValue(500);
            QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
        });
        Form->SetChartSpan1->trigger();
    }
    EXPECT_TRUE(Dialogs.Shown("Minimum must be less than Maximum"));
    EXPECT_EQ(RpmAxis()->range(), before);
    EXPECT_FALSE(QFile::exists(Path("DefaultAxis.axt")));
}

// Column 2 has no RPM series, yet the dialog shows log 1's colour, compared by rgb only. The new
// colour goes to log 1's series, and no series is created for log 2.
TEST_F(AnalyserDialogs, ARowChartedForAnotherLogShowsAndSetsThatLogsSeries)
{
    OpenTwoAndChartRpm();
    const int rpm = Row("RPM");
    QCPGraph *first = Form->SeriesOf(1, rpm);
    const QColor was = first->pen().color();
    QColor shown;
    TScopedModalRunner runner([&](QDialog &d) {
        auto &f = static_cast<TfrmSetChart &>(d);
        shown = f.PlotColour->Colour();
        f.PlotColour->SetColour(Qt::cyan);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    ClickCell(2, rpm);
    Form->SetChartSpan1->trigger();
    EXPECT_EQ(shown.rgb(), was.rgb());
    EXPECT_EQ(first->pen().color(), QColor(Qt::cyan));
    EXPECT_EQ(Form->SeriesOf(2, rpm), nullptr);
}

// Pointing the program folder at a folder that does not exist makes the save fail. The new range
// is still applied, and exactly one message reports the failure.
TEST_F(AnalyserDialogs, ASaveThatFailsIsReportedAndTheChartKeepsTheSettings)
{
    Host.ProgramFolder = Dir.filePath("not/there");
    OpenTwoAndChartRpm();
    TScopedModalRunner runner([](QDialog &d) {
        auto &f = static_cast<TfrmSetChart &>(d);
        f.MinimumValue->setValue(0);
        f.MaximumValue->setValue(9000);
        QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
    });
    ClickCell(1, Row("RPM"));
    Form->SetChartSpan1->trigger();
    EXPECT_EQ(RpmAxis()->range().upper, 9000);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith("The chart settings could not be saved"));
}

// The first 13 fields are never offered: the list holds FieldCount - 13 items, and item 0 is field
// 13.
TEST_F(AnalyserDialogs, ChannelSelectionKeepsItsTicksInTheVisibilityRow)
{
    WriteRecorderLog(Path("a.QLG"), 10);
    Make();
    Open(Path("a.QLG"));
    ClickCell(1, Row("RPM"));
    TkbmMemTable &t = Form->LogAt(1)->LogData;
    int offered = 0;
    {
        // First time: every offered field ticked; untick the first.
        TScopedModalRunner runner([&](QDialog &d) {
            auto &f = static_cast<TfrmFieldSelect &>(d);
            EXPECT_EQ(f.windowTitle(), "Field Selection");
            offered = f.AvailableChannels->count();
            for (int i = 0; i < offered; ++i) EXPECT_EQ(f.AvailableChannels->item(i)->checkState(), Qt::Checked);
            EXPECT_EQ(f.AvailableChannels->item(0)->text(), t.Fields(13)->DisplayName());
            f.AvailableChannels->item(0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(f.Button6, Qt::LeftButton);
        });
        Form->SelectChannels1->trigger();
    }
    EXPECT_EQ(offered, t.FieldCount() - 13);
    // The log's own filter is back: the samples only.
    EXPECT_EQ(t.RecordCount(), 10);
    t.SetFiltered(false);
    ASSERT_TRUE(t.Locate("RecordType", 3));
    QByteArray flags = t.FieldByName("Weather")->AsString().toLatin1();
    t.SetFiltered(true);
    // Unticking item 0 clears only byte 13; the neighbouring bytes 12 and 14 stay 1.
    EXPECT_EQ(flags[13], 0);
    EXPECT_EQ(flags[14], 1);
    EXPECT_EQ(flags[12], 1);
    {
        // "Deselect All" then "Select All" and done: every offered flag 1 again.
        TScopedModalRunner runner([&](QDialog &d) {
            auto &f = static_cast<TfrmFieldSelect &>(d);
            EXPECT_EQ(f.AvailableChannels->item(0)->checkState(), Qt::Unchecked);
            QTest::mouseClick(f.Button3, Qt::LeftButton);
            EXPECT_EQ(f.AvailableChannels->item(1)->checkState(), Qt::Unchecked);
            QTest::mouseClick(f.Button2, Qt::LeftButton);
            QTest::mouseClick(f.Button6, Qt::LeftButton);
        });
        Form->SelectChannels1->trigger();
    }
    t.SetFiltered(false);
    ASSERT_TRUE(t.Locate("RecordType", 3));
    flags = t.FieldByName("Weather")->AsString().toLatin1();
    t.SetFiltered(true);
    // After that, the count of 1 bytes in the row equals VisibilityFlags.
    EXPECT_EQ(flags.count('\1'), VisibilityFlags);
}

// The 260 extra fields push FieldCount past VisibilityFlags. The list is then cut to
// VisibilityFlags - 13 items, and the NotOffered label appears. Button1 closes the dialog.
TEST_F(AnalyserDialogs, ALogWithMoreFieldsThanFlagsSaysTheRestCannotBeHidden)
{
    QStringList extra;
    for (int i = 0; i < 260; ++i) extra << QStringLiteral("Extra_%1").arg(i);
    logtest::WritePcLog(Path("wide.QLG"), 3, extra);
    Make();
    Open(Path("wide.QLG"));
    ClickCell(1, 3);
    TkbmMemTable &t = Form->LogAt(1)->LogData;
    ASSERT_GT(t.FieldCount(), VisibilityFlags);
    TScopedModalRunner runner([&](QDialog &d) {
        auto &f = static_cast<TfrmFieldSelect &>(d);
        EXPECT_EQ(f.AvailableChannels->count(), VisibilityFlags - 13);
        EXPECT_FALSE(f.NotOffered->isHidden());
        EXPECT_TRUE(f.NotOffered->text().contains("cannot be hidden"));
        QTest::mouseClick(f.Button1, Qt::LeftButton);
    });
    Form->SelectChannels1->trigger();
}

// With the scatter button pressed the series has no line (lsNone). The colour from the dialog goes
// to the scatter pen and to the series pen. The plan holds it too, and the grid draws the cell
// frame with it, checked one pixel inside the cell's left edge.
TEST_F(AnalyserDialogs, APointsSeriesTakesTheNewColourForItsPointsAndTheGridFrame)
{
    WriteRecorderLog(Path("a.QLG"), 20);
    Make();
    Open(Path("a.QLG"));
    QTest::mouseClick(Form->ScatterButton, Qt::LeftButton);
    const int rpm = Row("RPM");
    ChartCell(1, rpm);
    TScopedModalRunner runner([](QDialog &d) {
        auto &f = static_cast<TfrmSetChart &>(d);
        f.PlotColour->SetColour(Qt::yellow);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    Form->SetChartSpan1->trigger();
    QCPGraph *g = Form->SeriesOf(1, rpm);
    EXPECT_EQ(g->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(g->scatterStyle().pen().color(), QColor(Qt::yellow));
    EXPECT_EQ(g->pen().color(), QColor(Qt::yellow));
    // The value grid frames the cell in the series' colour, which the plan holds.
    EXPECT_EQ(Form->Plan().Series(1, rpm)->Colour, QColor(Qt::yellow));
    const QImage shot = GridView().viewport()->grab().toImage();
    const QRect cell = GridView().visualRect(GridView().model()->index(rpm, 1));
    EXPECT_EQ(shot.pixelColor(cell.left() + 1, cell.center().y()), QColor(Qt::yellow));
}
