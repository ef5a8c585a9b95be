// The spectrometer page with generated sound: "Start" runs the chain on the source's
// own thread and the displays follow; a source or loudspeaker that cannot open is
// reported and nothing runs; the track bars start at the design settings; the
// waterfall's zoom chooses the band; new spectra redraw the spectrum's and the
// waterfall's layers alone, as a whole drawing would show them; a hidden page keeps its
// history without drawing; hiding the screen stops listening.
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
#include "KnockWaterfall.h"
#include "ScriptedDialogs.h"
#include "TempCal.h"
#include "VykComPort.h"
#include "WaitFor.h"

using namespace quillon::tuning;
using namespace knocktest;

TEST(KnockPanel, StartRunsTheChainOffTheGuiThreadAndTheDisplaysFollow)
{
    // Messages the panel raises are collected in dialogs and read below through Messages and
    // Shown.
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    panel.resize(900, 560);
    panel.show();
    // Two seconds of 6 kHz at half amplitude at 44800 Hz make 89600 samples.
    auto source = std::make_unique<ToneSource>(6000, 0.5, 44800, 2.0);
    ToneSource *tone = source.get();
    tone->Held = true;
    auto speaker = std::make_unique<RecordingOutput>();
    RecordingOutput *out = speaker.get();
    // The panel takes ownership of both devices. The raw pointers kept above stay usable only
    // while the panel lives.
    panel.SetDevices(std::move(source), std::move(speaker));
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    ASSERT_TRUE(panel.Running());
    // The tone is released only once the chain runs, so no sample is dropped before it exists.
    tone->Release();
    EXPECT_TRUE(dialogs.Messages.empty());
    // The wait is for a drawn spectrum and for more than one second of samples delivered.
    ASSERT_TRUE(quillon::test::WaitFor([&] { return panel.SpectrumChart->PointCount() > 0 && tone->Delivered > 44800; }));
    // The source's thread recorded its id, which differs from the test's thread, where the panel
    // lives.
    EXPECT_NE(tone->FThreadId, std::this_thread::get_id());
    // The loudspeaker is off at start.
    EXPECT_FALSE(panel.AudioOn());
    EXPECT_EQ(out->Played, 0u);
    // All 89600 samples are in; RefreshDisplays then draws whatever spectra are still pending.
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
    // Cells are read by coordinates: column 199 is the newest, rows are in kHz. Two seconds at one
    // spectrum per 50 ms is 40 spectra, too few to reach column 0, which stays 0.
    EXPECT_GT(data->data(199.0, 6.0), 2000);
    EXPECT_EQ(data->data(0.0, 6.0), 0);
    quillon::test::SaveSnapshot(&panel, QStringLiteral("KnockSpectrometer6kHz"));

    QTest::mouseClick(panel.StopButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
}

TEST(KnockPanel, BeforeAnySpectrumTheFrequencyAxisShowsTheBand)
{
    TKnockPanel panel;
    panel.resize(900, 560);
    panel.show();
    // The replot sets the axis range before any spectrum has come.
    panel.SpectrumChart->Replot();
    const QCPRange band = panel.SpectrumChart->Plot()->xAxis->range();
    EXPECT_EQ(band.lower, 0);
    EXPECT_EQ(band.upper, 20) << "kHz, as the waterfall";
    EXPECT_EQ(panel.SpectrumChart->PointCount(), 0);
    quillon::test::SaveSnapshot(&panel, QStringLiteral("KnockSpectrometerBeforeData"));
}

TEST(KnockPanel, ASourceOrLoudspeakerThatCannotOpenIsReportedAndNothingRuns)
{
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    // The refusal text is returned as Start's error and shown as it stands.
    panel.SetDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 1, QStringLiteral("No audio input was found")),
                     std::make_unique<RecordingOutput>());
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("No audio input was found")));

    TKnockPanel second;
    // This loudspeaker refuses to open, while the 30-second source keeps the chain running.
    second.SetDevices(std::make_unique<ToneSource>(1000, 0.5, 44800, 30), std::make_unique<RecordingOutput>(false));
    QTest::mouseClick(second.StartButton, Qt::LeftButton);
    ASSERT_TRUE(second.Running());
    // Switching the loudspeaker on fails: the button is unchecked again and the output's "no
    // loudspeaker" error is reported.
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
    auto source = std::make_unique<ToneSource>(1000, 0.5, 44800, 30);
    ToneSource *tone = source.get();
    tone->Held = true;
    panel.SetDevices(std::move(source), std::move(speaker));
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    // Audio goes on before the tone is released, so the first blocks can reach the loudspeaker.
    QTest::mouseClick(panel.AudioButton, Qt::LeftButton);
    EXPECT_TRUE(panel.AudioOn());
    tone->Release();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return out->Played > 0; }));
    // Stop also switches the audio off and stops the output.
    QTest::mouseClick(panel.StopButton, Qt::LeftButton);
    EXPECT_FALSE(panel.AudioOn());
    EXPECT_FALSE(out->Open);
}

TEST(KnockPanel, TrackBarsStartAtTheDesignSettingsAndActWhenMoved)
{
    TKnockPanel panel;
    // The listener starts at a default-constructed TKnockSettings.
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
    // The level limit acts on the waterfall's colour range, not on the listener's settings.
    panel.LevelLimit->setValue(24000);
    EXPECT_DOUBLE_EQ(panel.WaterfallMap->dataRange().upper, 1000);
}

TEST(KnockPanel, ZoomChoosesTheBandAndUnZoomRestoresIt)
{
    TKnockPanel panel;
    // The y axis is in kHz; the band it sets is in Hz, 1000 times the axis.
    panel.Waterfall->yAxis->setRange(5, 10);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().LowHz, 5000);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().HighHz, 10000);
    // A zoom beyond the axis is held to it.
    panel.Waterfall->yAxis->setRange(-4, 30);
    EXPECT_DOUBLE_EQ(panel.Waterfall->yAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(panel.Waterfall->yAxis->range().upper, 20);
    // UnZoom restores the whole 0 to 20000 Hz band from any zoom, here 12 to 14 kHz.
    panel.Waterfall->yAxis->setRange(12, 14);
    QTest::mouseClick(panel.UnZoomButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().LowHz, 0);
    EXPECT_DOUBLE_EQ(panel.Listener().Settings().HighHz, 20000);
}

namespace {

// Three passes of event processing let queued replots and paint events run before counts or
// pictures are taken.
void SettleKnockPanel()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A shown panel listening to a source the test feeds, with its first half second of a
// 6 kHz tone drawn (the first spectra shape the waterfall and set the axes).
struct TFedPanel
{
    // Panel.SetDevices comes before StartClick. The feed of 24000 samples (0.5 s at 48000 Hz)
    // makes 10 spectra on this thread before the first refresh.
    TFedPanel()
    {
        Panel.resize(900, 560);
        Panel.show();
        auto source = std::make_unique<ManualSource>(48000);
        Input = source.get();
        Panel.SetDevices(std::move(source), std::make_unique<RecordingOutput>());
        Panel.StartClick();
        // The kit is null if no child has that name; the test asserts on it.
        WaterfallKit = Panel.findChild<quillon::chart::TChartKit *>(QStringLiteral("WaterfallChart"));
        Input->Feed(6000, 0.5, 0.5);
        Panel.RefreshDisplays();
        SettleKnockPanel();
    }
    // Spectra of Seconds of a 9 kHz tone taken in, one refresh per spectrum.
    void Refreshes(int Count)
    {
        // Each feed is 0.05 s, 2400 samples, which is one 50 ms spectrum, and then one refresh.
        for (int i = 0; i < Count; ++i) {
            Input->Feed(9000, 0.5, 0.05);
            Panel.RefreshDisplays();
        }
    }
    // Dialogs is declared before Panel, so it is destroyed after the panel and catches any message
    // the panel raises while it is torn down.
    quillon::test::ScriptedDialogs Dialogs;
    TKnockPanel Panel;
    ManualSource *Input = nullptr;
    quillon::chart::TChartKit *WaterfallKit = nullptr;
};

} // namespace

TEST(KnockPanel, NewSpectraRedrawTheirLayersAloneAndLookAsAWholeDrawing)
{
    TFedPanel fed;
    TKnockPanel &panel = fed.Panel;
    ASSERT_TRUE(panel.Running());
    ASSERT_NE(fed.WaterfallKit, nullptr);
    // These counts are taken after the constructor's drawing has settled, so only the refreshes
    // below are measured.
    const int spectrumFull = panel.SpectrumChart->FullReplots(), waterfallFull = fed.WaterfallKit->FullReplots();
    const int spectrumLayer = panel.SpectrumChart->SeriesReplots();
    const int columns = panel.WaterfallMap->ColumnColourings();
    const QImage waterfallBefore = panel.Waterfall->grab().toImage();
    fed.Refreshes(3);
    SettleKnockPanel();
    // Three refreshes give three layer replots of the spectrum and three column colourings of the
    // waterfall, and no full replot of either.
    EXPECT_EQ(panel.SpectrumChart->FullReplots(), spectrumFull);
    EXPECT_EQ(fed.WaterfallKit->FullReplots(), waterfallFull);
    EXPECT_EQ(panel.SpectrumChart->SeriesReplots(), spectrumLayer + 3);
    EXPECT_EQ(panel.WaterfallMap->ColumnColourings(), columns + 3);
    // The waterfall keeps the bins up to its axis's top only.
    EXPECT_LT(panel.WaterfallMap->data()->valueSize(), TKnockSpectrum::Bins);
    EXPECT_GE(panel.WaterfallMap->data()->valueRange().upper, 20.0);
    EXPECT_GT(panel.WaterfallMap->data()->data(199.0, 9.0), 2000);

    const QImage waterfall = panel.Waterfall->grab().toImage();
    const QImage spectrum = panel.SpectrumChart->Plot()->grab().toImage();
    EXPECT_NE(waterfall, waterfallBefore);
    // Both drawn whole, the waterfall coloured whole: the same pictures.
    const int whole = panel.WaterfallMap->WholeColourings();
    const QCPRange levels = panel.WaterfallMap->dataRange();
    // Changing the level range and setting it back forces one whole colouring without changing the
    // levels.
    panel.WaterfallMap->setDataRange(QCPRange(0, 1));
    panel.WaterfallMap->setDataRange(levels);
    panel.Waterfall->replot();
    panel.SpectrumChart->Replot();
    EXPECT_EQ(panel.WaterfallMap->WholeColourings(), whole + 1);
    // The whole drawings must match, pixel for pixel, the pictures built layer by layer and column
    // by column.
    EXPECT_EQ(panel.Waterfall->grab().toImage(), waterfall);
    EXPECT_EQ(panel.SpectrumChart->Plot()->grab().toImage(), spectrum);
    quillon::test::SaveSnapshot(&panel, QStringLiteral("KnockSpectrometerLayers"));
}

TEST(KnockPanel, AHiddenPageKeepsItsHistoryWithoutDrawingAndDrawsWhenShown)
{
    TFedPanel fed;
    TKnockPanel &panel = fed.Panel;
    // Hiding the panel is settled before counting, so replots caused by the hide itself are not
    // counted.
    panel.hide();
    SettleKnockPanel();
    const int spectrumFull = panel.SpectrumChart->FullReplots(), waterfallFull = fed.WaterfallKit->FullReplots();
    const int spectrumLayer = panel.SpectrumChart->SeriesReplots();
    const int colourings = panel.WaterfallMap->ColumnColourings() + panel.WaterfallMap->WholeColourings();
    fed.Refreshes(4);
    SettleKnockPanel();
    EXPECT_EQ(panel.SpectrumChart->FullReplots(), spectrumFull);
    EXPECT_EQ(fed.WaterfallKit->FullReplots(), waterfallFull);
    // While hidden, no spectrum layer replot and no colouring happen at all.
    EXPECT_EQ(panel.SpectrumChart->SeriesReplots(), spectrumLayer);
    EXPECT_EQ(panel.WaterfallMap->ColumnColourings() + panel.WaterfallMap->WholeColourings(), colourings);
    // The history moved all the same: the newest four columns have the new tone.
    EXPECT_GT(panel.WaterfallMap->data()->data(196.0, 9.0), 2000);
    EXPECT_LT(panel.WaterfallMap->data()->data(195.0, 9.0), 2000);

    panel.show();
    // Showing the page again brings a full replot of the waterfall.
    ASSERT_TRUE(quillon::test::WaitFor([&] { return fed.WaterfallKit->FullReplots() > waterfallFull; }));
    // The spectrum shows the newest one, the 9 kHz tone.
    int best = 0;
    for (int i = 1; i < panel.SpectrumChart->PointCount(); ++i)
        if (panel.SpectrumChart->PointValue(i) > panel.SpectrumChart->PointValue(best)) best = i;
    EXPECT_NEAR(panel.SpectrumChart->PointX(best), 9.0, 0.05);
    // The four spectra that came while hidden are drawn with one layer replot, not four.
    EXPECT_EQ(panel.SpectrumChart->SeriesReplots(), spectrumLayer + 1);
}

TEST(KnockPanel, WithoutAnAudioInputStartSaysSoAndStaysStopped)
{
    // Without SetDevices the panel opens a real input, so this test holds only where none exists.
    if (!QMediaDevices::audioInputs().isEmpty()) GTEST_SKIP() << "this machine has an audio input";
    quillon::test::ScriptedDialogs dialogs;
    TKnockPanel panel;
    QTest::mouseClick(panel.StartButton, Qt::LeftButton);
    EXPECT_FALSE(panel.Running());
    // Exactly one message is raised, and it is an error.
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
    // The knock page is brought forward before Start is clicked.
    screen.PageControl12->setCurrentIndex(cpKnock);
    screen.PageControl4->setCurrentIndex(1);
    QTest::mouseClick(screen.Spectrometer->StartButton, Qt::LeftButton);
    ASSERT_TRUE(screen.Spectrometer->Running());
    // No Stop click: hiding the whole calibration screen alone stops the spectrometer.
    screen.hide();
    EXPECT_FALSE(screen.Spectrometer->Running());
}
