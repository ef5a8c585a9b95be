#pragma once
// TKnockPanel: the knock listening tool of the calibration screen's "Spectrometer"
// page. The knock sensor's signal comes in as sound (the default audio input), goes
// through the listening chain (KnockChain.h) on the audio thread and out to the
// loudspeaker when "Audio On/Off" says so; the page shows its level, its spectrum and
// a waterfall of spectra, whose vertical zoom chooses the band that is heard.

#include <QWidget>

#include <array>
#include <memory>

#include "KnockChain.h"

class QAbstractButton;
class QLabel;
class QProgressBar;
class QSlider;
class QTimer;
class QCustomPlot;
class QCPLayer;

namespace quillon::chart {
class TChartKit;
}

namespace quillon::tuning {

class TKnockSource;
class TKnockOutput;
class TKnockListener;
class TKnockWaterfall;

class TKnockPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TKnockPanel(QWidget *Parent = nullptr);
    ~TKnockPanel() override;

    // The source and loudspeaker the next "Start" uses (the program's default audio
    // devices until replaced).
    void SetDevices(std::unique_ptr<TKnockSource> Source, std::unique_ptr<TKnockOutput> Output);

    // ---- commands ----
    void StartClick();
    void StopClick();
    void AudioClick();
    void UnZoomClick();
    bool Running() const;
    bool AudioOn() const;
    // Takes what the audio thread produced since the last refresh into the displays
    // (the refresh timer runs it every 50 ms while listening).
    void RefreshDisplays();

    TKnockListener &Listener() const { return *FListener; }

    // ---- parts ----
    QAbstractButton *StartButton = nullptr;
    QAbstractButton *StopButton = nullptr;
    QAbstractButton *AudioButton = nullptr;
    QAbstractButton *UnZoomButton = nullptr;
    QSlider *LevelLimit = nullptr;
    QSlider *CompressionThreshold = nullptr;
    QSlider *CompressionRatio = nullptr;
    QSlider *Volume = nullptr;
    QSlider *Sensitivity = nullptr;
    QProgressBar *VUMeter = nullptr;
    QLabel *StatusLabel = nullptr;
    quillon::chart::TChartKit *SpectrumChart = nullptr;
    QCustomPlot *Waterfall = nullptr;
    TKnockWaterfall *WaterfallMap = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void BuildParts();
    void WireParts();
    // The waterfall's frequency axis changed: the band that is heard follows it.
    void ZoomChanged();
    void UpdateCommands();
    // The newest spectrum into the spectrum chart.
    void ShowSpectrum();

    std::unique_ptr<TKnockListener> FListener;
    QTimer *FRefresh = nullptr;
    QCPLayer *FWaterfallLayer = nullptr;
    int FRate = 0;  // the rate the waterfall's rows were shaped for
    std::array<float, TKnockSpectrum::Bins> FLastSpectrum{};
    bool FHaveSpectrum = false;
    bool FDrawOnShow = false;  // spectra came while the page was hidden
};

} // namespace quillon::tuning
