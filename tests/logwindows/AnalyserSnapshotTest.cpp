// Pictures of the analyser for whoever looks at the windows: three stacked
// channels of two logs, the same overlaid, and both dialogs. They are written
// only when QUILLON_SNAPSHOT_DIR is set; the checks hold either way.
#include "AnalyserTestUtil.h"

#include "GuiTestUtil.h"

using namespace analysertest;
using quillon::bound::TScopedModalRunner;

// Two logs of different lengths, each with RPM, TPS and AFR1 charted, are pictured first stacked
// and then overlaid.
TEST_F(AnalyserWindow, SnapshotsOfStackedAndOverlaidChannels)
{
    WriteRecorderLog(Path("morning.QLG"), 300);
    // Its RPM runs 2500 + 10 i, against 1000 + 10 i for the first log, so the two logs' RPM series
    // are drawn apart.
    WriteRecorderLog(Path("evening.QLG"), 260, 2500);
    Make();
    Form->resize(1352, 709);
    Open(Path("morning.QLG"));
    Open(Path("evening.QLG"));
    // Charting each channel for both columns gives three bands of two series each, hence the
    // counts of 3 and 6 checked below.
    for (const char *channel : {"RPM", "TPS", "AFR1"}) {
        ChartCell(1, Row(channel));
        ChartCell(2, Row(channel));
    }
    Chart().replot();
    // The cursor is placed over reading 120 of the bottom axis, at the middle height of the base
    // rect.
    const QPoint at(int(Chart().BottomAxis()->coordToPixel(120)), Chart().Base()->rect().center().y());
    Hover(&Chart(), at);
    EXPECT_EQ(Chart().Bands().size(), 3u);
    EXPECT_EQ(Chart().graphCount(), 6);
    quillon::test::SaveSnapshot(Form.get(), "analyser-stacked");

    ClickCell(1, Row("RPM"));
    Form->ClearAllLogs->click();
    // Overlay is turned on before the logs reopen, so every band added afterwards spans the whole
    // height, 0 to 100.
    QTest::mouseClick(Form->Overlayed, Qt::LeftButton);
    Open(Path("morning.QLG"));
    Open(Path("evening.QLG"));
    for (const char *channel : {"RPM", "TPS", "AFR1"}) {
        ChartCell(1, Row(channel));
        ChartCell(2, Row(channel));
    }
    Chart().replot();
    for (const auto &b : Chart().Bands()) EXPECT_EQ(Chart().BandExtent(b), std::make_pair(0.0, 100.0));
    quillon::test::SaveSnapshot(Form.get(), "analyser-overlaid");
}

TEST_F(AnalyserWindow, SnapshotsOfTheDialogs)
{
    WriteRecorderLog(Path("a.QLG"), 30);
    Make();
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    int shown = 0;
    {
        // Each runner's lambda acts on a dialog shown while it is in scope, so the braces keep
        // each one to its own command.
        TScopedModalRunner runner([&](QDialog &d) {
            ++shown;
            quillon::test::SaveSnapshot(&d, "analyser-chart-settings");
            QTest::mouseClick(static_cast<TfrmSetChart &>(d).BitBtn2, Qt::LeftButton);
        });
        Form->SetChartSpan1->trigger();
    }
    {
        TScopedModalRunner runner([&](QDialog &d) {
            ++shown;
            quillon::test::SaveSnapshot(&d, "analyser-field-selection");
            QTest::mouseClick(static_cast<TfrmFieldSelect &>(d).Button1, Qt::LeftButton);
        });
        Form->SelectChannels1->trigger();
    }
    // Each command showed its dialog exactly once.
    EXPECT_EQ(shown, 2);
}
