// The spectrometer page with generated sound: "Start" runs the chain on the source's
// own thread and the displays follow; a source or loudspeaker that cannot open is
// reported and nothing runs; the track bars start at the design settings; the
// waterfall's zoom chooses the band; hiding the screen stops listening.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <qcustomplot.h>

#include "ChartKit.h"
#include "GuiTestUtil.h"
#include "KnockListener.h"
#include "KnockPanel.h"
#include "KnockTestUtil.h"
#include "ScriptedDialogs.h"
#include "TempCal.h"
#include "WaitFor.h"

using namespace quillon::tuning;
using namespace knocktest;

TEST(KnockPanel, StartRunsTheChainOffTheGuiThreadAndTheDisplaysFollow)
{
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    panel.resize(900, 560);
    panel.show();
    auto source = std::make_unique<ToneSource>(6000, 0.5, 44800, 2.0);
    ToneSource *tone = source.get();
    auto speaker = std::make_unique<RecordingOutput>();
    RecordingOutput *out = speaker.get();
    panel.SetDevices(std::move(source), std::move(speaker));
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    ASSERT_TRUE(panel.Running());
    EXPECT_TRUE(dialogs.Messages.empty());
    ASSERT_TRUE(quillon::test::WaitFor([&] { return panel.SpectrumChart->PointCount() > 0 && tone->Delivered > 44800; }));
    EXPECT_NE(tone->FThreadId, std::this_thread::get_id());
    // The loudspeaker is off at start.
    EXPECT_FALSE(panel.AudioOn());
    EXPECT_EQ(out->Played, 0u);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return tone->Delivered == 2 * 44800u; }));
    panel.RefreshDisplays();
    // The spectrum's peak is the tone's, in kHz.
    int best = 0;
    for (int i = 1; i < panel.SpectrumChart->PointCount(); ++i)
        if (panel.SpectrumChart->PointValue(i) > panel.SpectrumChart->PointValue(best)) best = i;
    EXPECT_NEAR(panel.SpectrumChart->PointX(best), 6.0, 0.05);
    EXPECT_GT(panel.VUMeter->value(), 50);
    // The waterfall's newest column has the tone, its oldest nothing yet.
    QCPColorMapData *data = panel.WaterfallMap->data();
    EXPECT_GT(data->data(199.0, 6.0), 2000);
    EXPECT_EQ(data->data(0.0, 6.0), 0);
    quillon::test::SaveSnapshot(&panel, QStringLiteral("KnockSpectrometer6kHz"));

    QTest::mouseClick(panel.StopButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
}

TEST(KnockPanel, ASourceOrLoudspeakerThatCannotOpenIsReportedAndNothingRuns)
{
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    panel.SetDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 1, QStringLiteral("No audio input was found")),
                     std::make_unique<RecordingOutput>());
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("No audio input was found")));

    TKnockPanel second;
    second.SetDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 30), std::make_unique<RecordingOutput>(false));
    QTest::mouseClick(second.StartButton, Qt::LeftButton);
    ASSERT_TRUE(second.Running());
    QTest::mouseClick(second.AudioButton, Qt::LeftButton);
    EXPECT_FALSE(second.AudioOn());
    EXPECT_FALSE(second.AudioButton->isChecked());
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("no loudspeaker")));
    QTest::mouseClick(second.StopButton, Qt::LeftButton);
}

TEST(KnockPanel, AudioPlaysOnlyWhileOnAndStopSwitchesItOff)
{
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    auto speaker = std::make_unique<RecordingOutput>();
    RecordingOutput *out = speaker.get();
    panel.SetDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 30), std::move(speaker));
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    QTest::mouseClick(panel.AudioButton, Qt::LeftButton);
    EXPECT_TRUE(panel.AudioOn());
    ASSERT_TRUE(quillon::test::WaitFor([&] { return out->Played > 0; }));
    QTest::mouseClick(panel.StopButton, Qt::LeftButton);
    EXPECT_FALSE(panel.AudioOn());
    EXPECT_FALSE(out->Open);
}

TEST(KnockPanel, TrackBarsStartAtTheDesignSettingsAndActWhenMoved)
{
    TKnockPanel panel;
    const TKnockSettings design = panel.Listener().Settings();
    EXPECT_EQ(design, TKnockSettings{});
    EXPECT_EQ(panel.Volume->value(), 1);
    EXPECT_EQ(panel.Sensitivity->value(), 25);
    EXPECT_EQ(panel.LevelLimit->value(), 20000);
    // One step of the volume is one step from the design value, not a jump.
    panel.Volume->setValue(2);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().Volume, 0.2);
    panel.Sensitivity->setValue(40);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().Gain, 4.0);
    panel.CompressionRatio->setValue(6);
    panel.CompressionThreshold->setValue(-12);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().Ratio, 6);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().Threshold, -12);
    panel.LevelLimit->setValue(24000);
    EXPECT_DOUBLE_EQ(panel.WaterfallMap->dataRange().upper, 1000);
}

TEST(KnockPanel, ZoomChoosesTheBandAndUnZoomRestoresIt)
{
    TKnockPanel panel;
    panel.Waterfall->yAxis->setRange(5, 10);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().LowHz, 5000);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().HighHz, 10000);
    // A zoom beyond the axis is held to it.
    panel.Waterfall->yAxis->setRange(-4, 30);
    EXPECT_DOUBLE_EQ(panel.Waterfall->yAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(panel.Waterfall->yAxis->range().upper, 20);
    panel.Waterfall->yAxis->setRange(12, 14);
    QTest::mouseClick(panel.UnZoomButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().LowHz, 0);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().HighHz, 20000);
}

TEST(KnockPanel, WithoutAnAudioInputStartSaysSoAndStaysStopped)
{
    if (!QMediaDevices::audioInputs().isEmpty()) GTEST_SKIP() << "this machine has an audio input";
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Error);
}

TEST(KnockPanel, HidingTheCalibrationScreenStopsListening)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    TfrmTempCal screen(&port);
    screen.SetKnockDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 30), std::make_unique<RecordingOutput>());
    screen.show();
    screen.PageControl12->setCurrentIndex(cpKnock);
    screen.PageControl4->setCurrentIndex(1);
    QTest::mouseClick(screen.Spectrometer->StartButton, Qt::LeftButton);
    ASSERT_TRUE(screen.Spectrometer->Running());
    screen.hide();
    EXPECT_FALSE(screen.Spectrometer->Running());
}
