#include "KnockPanel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "ChartKit.h"
#include "DialogService.h"
#include "KnockListener.h"
#include "KnockWaterfall.h"

namespace quillon::tuning {

namespace {

// The waterfall: ten seconds of spectra, the frequency axis in kHz up to 20.
constexpr int WaterfallColumns = 200;
constexpr double WaterfallTopKHz = 20;
// "Level Limit": the level axis's maximum is this less the position.
constexpr int LevelLimitBase = 25000;

struct TTrackBar
{
    const char *Name, *Caption;
    int Min, Max, Start;
};
// The design settings are the starting positions: threshold 0 dB, ratio 4, volume
// 0.1, compressor gain 2.5, level axis to 5000.
constexpr TTrackBar KnockTrackBars[] = {{"LevelLimit", "Level Limit", 0, 24500, 20000},
                                        {"CompressionThreshold", "CompressionThreshold", -20, 20, 0},
                                        {"CompressionRatio", "Compression Ratio", 1, 8, 4},
                                        {"Volume", "Volume", 1, 10, 1},
                                        {"Sensitivity", "Sensitivity", 1, 100, 25}};

QCPColorGradient KnockLevelColours()
{
    QCPColorGradient g;
    g.clearColorStops();
    g.setColorStopAt(0.0, Qt::black);
    g.setColorStopAt(0.25, Qt::blue);
    g.setColorStopAt(0.5, QColor(0, 255, 0));  // lime
    g.setColorStopAt(0.75, Qt::yellow);
    g.setColorStopAt(1.0, Qt::red);
    return g;
}

} // namespace

TKnockPanel::TKnockPanel(QWidget *Parent) : QWidget(Parent), FListener(std::make_unique<TKnockListener>())
{
    BuildParts();
    WireParts();
    UpdateCommands();
}

TKnockPanel::~TKnockPanel()
{
    FRefresh->stop();
    FListener->Stop();
}

void TKnockPanel::BuildParts()
{
    auto *layout = new QVBoxLayout(this);
    auto *commands = new QHBoxLayout;
    layout->addLayout(commands);
    const auto button = [this, commands](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QLatin1String(Caption), this);
        b->setObjectName(QLatin1String(Name));
        commands->addWidget(b);
        return b;
    };
    StartButton = button("StartButton", "Start");
    StopButton = button("StopButton", "Stop");
    AudioButton = button("AudioButton", "Audio On/Off");
    AudioButton->setCheckable(true);
    UnZoomButton = button("UnZoomButton", "Un-Zoom");
    commands->addSpacing(12);
    commands->addWidget(new QLabel(QStringLiteral("Level"), this));
    VUMeter = new QProgressBar(this);
    VUMeter->setObjectName(QStringLiteral("VUMeter"));
    VUMeter->setRange(0, 100);
    VUMeter->setValue(0);
    VUMeter->setTextVisible(false);
    VUMeter->setMaximumWidth(180);
    commands->addWidget(VUMeter);
    StatusLabel = new QLabel(QStringLiteral("Stopped"), this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    commands->addSpacing(12);
    commands->addWidget(StatusLabel, 1);

    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);
    auto *bars = new QGroupBox(QStringLiteral("Settings"), this);
    auto *form = new QFormLayout(bars);
    for (const TTrackBar &t : KnockTrackBars) {
        auto *s = new QSlider(Qt::Horizontal, bars);
        s->setObjectName(QLatin1String(t.Name));
        s->setRange(t.Min, t.Max);
        s->setValue(t.Start);
        s->setMinimumWidth(140);
        form->addRow(QLatin1String(t.Caption), s);
    }
    LevelLimit = findChild<QSlider *>(QStringLiteral("LevelLimit"));
    CompressionThreshold = findChild<QSlider *>(QStringLiteral("CompressionThreshold"));
    CompressionRatio = findChild<QSlider *>(QStringLiteral("CompressionRatio"));
    Volume = findChild<QSlider *>(QStringLiteral("Volume"));
    Sensitivity = findChild<QSlider *>(QStringLiteral("Sensitivity"));
    body->addWidget(bars, 0, Qt::AlignTop);

    auto *charts = new QSplitter(Qt::Vertical, this);
    SpectrumChart = new quillon::chart::TChartKit(charts);
    SpectrumChart->setObjectName(QStringLiteral("SpectrumChart"));
    SpectrumChart->SetStyle(quillon::chart::TChartStyle::Line);
    SpectrumChart->SetAxisTitles(QStringLiteral("Freq. KHz"), QStringLiteral("Level"));
    SpectrumChart->SetValueRange(0, LevelLimitBase - LevelLimit->value());
    // Before the first spectrum the frequency axis shows the band listened to.
    SpectrumChart->SetEmptyKeyRange(0, WaterfallTopKHz);
    SpectrumChart->SetPoints({}, {});
    // A new spectrum every 50 ms on unchanged axes: only the line's own layer is drawn.
    SpectrumChart->SetSeriesLayered(true);

    auto *waterfallKit = new quillon::chart::TChartKit(charts);
    waterfallKit->setObjectName(QStringLiteral("WaterfallChart"));
    waterfallKit->SetPoints({}, {});
    waterfallKit->SetSeriesVisible(false);
    waterfallKit->SetValueRange(0, WaterfallTopKHz);
    // The kit sets its axes at its first drawing; the waterfall's own follow. A size
    // to draw into until the page is laid out.
    waterfallKit->resize(400, 240);
    waterfallKit->Replot();
    Waterfall = waterfallKit->Plot();
    Waterfall->xAxis->setLabel(QStringLiteral("Time"));
    Waterfall->xAxis->setTickLabels(false);
    Waterfall->yAxis->setLabel(QStringLiteral("Freq. KHz"));
    WaterfallMap = new TKnockWaterfall(Waterfall->xAxis, Waterfall->yAxis, WaterfallColumns);
    WaterfallMap->setGradient(KnockLevelColours());
    WaterfallMap->setInterpolate(false);
    WaterfallMap->setDataRange(QCPRange(0, LevelLimitBase - LevelLimit->value()));
    WaterfallMap->SetRows(2, WaterfallTopKHz);
    // The map on a buffered layer of its own between the grid and the axes: a new
    // column redraws that layer alone while the axes stay as they are.
    Waterfall->addLayer(QStringLiteral("waterfall"), Waterfall->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    FWaterfallLayer = Waterfall->layer(QStringLiteral("waterfall"));
    FWaterfallLayer->setMode(QCPLayer::lmBuffered);
    WaterfallMap->setLayer(FWaterfallLayer);
    Waterfall->xAxis->setRange(-0.5, WaterfallColumns - 0.5);
    Waterfall->yAxis->setRange(0, WaterfallTopKHz);
    // Zoom and drag on the frequency axis only.
    Waterfall->setInteractions(QCP::iRangeZoom | QCP::iRangeDrag);
    Waterfall->axisRect()->setRangeZoom(Qt::Vertical);
    Waterfall->axisRect()->setRangeDrag(Qt::Vertical);
    Waterfall->replot();
    // Twenty pictures a second: plain lines and pixels draw at a fraction of the cost
    // of smoothed ones and look the same at this density.
    for (QCustomPlot *p : {SpectrumChart->Plot(), Waterfall}) {
        p->setNotAntialiasedElements(QCP::aeAll);
        p->setPlottingHint(QCP::phFastPolylines, true);
    }
    // Neither chart shows the kit's live marker: its buffer would only be one more
    // picture to lay over the others at every drawing.
    SpectrumChart->MarkerLayer()->setMode(QCPLayer::lmLogical);
    waterfallKit->MarkerLayer()->setMode(QCPLayer::lmLogical);
    charts->addWidget(SpectrumChart);
    charts->addWidget(waterfallKit);
    body->addWidget(charts, 1);

    FRefresh = new QTimer(this);
    FRefresh->setInterval(50);
}

void TKnockPanel::WireParts()
{
    connect(StartButton, &QAbstractButton::clicked, this, [this] { StartClick(); });
    connect(StopButton, &QAbstractButton::clicked, this, [this] { StopClick(); });
    connect(AudioButton, &QAbstractButton::clicked, this, [this] { AudioClick(); });
    connect(UnZoomButton, &QAbstractButton::clicked, this, [this] { UnZoomClick(); });
    connect(FRefresh, &QTimer::timeout, this, [this] { RefreshDisplays(); });

    // Each track bar acts when it moves; until then the design settings hold.
    const auto onMove = [this](QSlider *S, auto Apply) {
        connect(S, &QSlider::valueChanged, this, [this, Apply](int Position) {
            TKnockSettings s = FListener->Settings();
            Apply(s, Position);
            FListener->SetSettings(s);
        });
    };
    onMove(CompressionThreshold, [](TKnockSettings &S, int P) { S.Threshold = P; });
    onMove(CompressionRatio, [](TKnockSettings &S, int P) { S.Ratio = P; });
    onMove(Volume, [](TKnockSettings &S, int P) { S.Volume = P / 10.0; });
    onMove(Sensitivity, [](TKnockSettings &S, int P) { S.Gain = P / 10.0; });
    connect(LevelLimit, &QSlider::valueChanged, this, [this](int Position) {
        const double top = LevelLimitBase - Position;
        WaterfallMap->setDataRange(QCPRange(0, top));
        SpectrumChart->SetValueRange(0, top);
        Waterfall->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(Waterfall->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] { ZoomChanged(); });
}

void TKnockPanel::SetDevices(std::unique_ptr<TKnockSource> Source, std::unique_ptr<TKnockOutput> Output)
{
    FListener->SetDevices(std::move(Source), std::move(Output));
}

bool TKnockPanel::Running() const { return FListener->Running(); }
bool TKnockPanel::AudioOn() const { return FListener->AudioOn(); }

void TKnockPanel::StartClick()
{
    if (Running()) return;
    QString error;
    if (!FListener->Start(error)) {
        quillon::Dialogs().Error(error);
        UpdateCommands();
        return;
    }
    FRefresh->start();
    UpdateCommands();
}

void TKnockPanel::StopClick()
{
    FRefresh->stop();
    FListener->Stop();
    VUMeter->setValue(0);
    UpdateCommands();
}

void TKnockPanel::AudioClick()
{
    QString error;
    if (!FListener->SetAudio(!FListener->AudioOn(), error)) quillon::Dialogs().Error(error);
    UpdateCommands();
}

void TKnockPanel::UnZoomClick() { Waterfall->yAxis->setRange(0, WaterfallTopKHz); }

void TKnockPanel::ZoomChanged()
{
    // The zoom stays inside the axis; the band heard follows what is shown.
    QCPRange r = Waterfall->yAxis->range();
    const QCPRange held(std::max(0.0, r.lower), std::min(WaterfallTopKHz, r.upper));
    if (held.lower != r.lower || held.upper != r.upper) {
        Waterfall->yAxis->setRange(held.lower < held.upper ? held : QCPRange(0, WaterfallTopKHz));
        return;  // the axis's change comes back here
    }
    TKnockSettings s = FListener->Settings();
    s.LowHz = r.lower * 1000;
    s.HighHz = r.upper * 1000;
    FListener->SetSettings(s);
    Waterfall->replot(QCustomPlot::rpQueuedReplot);
}

void TKnockPanel::UpdateCommands()
{
    AudioButton->setChecked(FListener->AudioOn());
    StatusLabel->setText(Running() ? QStringLiteral("Listening at %1 Hz").arg(FListener->SampleRate())
                                   : QStringLiteral("Stopped"));
}

void TKnockPanel::RefreshDisplays()
{
    TKnockChain *chain = FListener->Chain();
    if (!chain) return;
    const auto spectra = chain->TakeSpectra();
    const double level = chain->Level();
    const double db = 20 * std::log10(std::max(level, 1e-6));
    VUMeter->setValue(std::clamp(int(std::lround((db + 60) / 60 * 100)), 0, 100));
    if (spectra.empty()) return;

    if (const int rate = chain->SampleRate(); rate != FRate) {
        // The waterfall keeps the bins its axis can show: up to the first whose cell
        // reaches past the top.
        FRate = rate;
        const double binKHz = rate / 1000.0 / TKnockSpectrum::Points;
        WaterfallMap->SetRows(std::min(TKnockSpectrum::Bins, int(WaterfallTopKHz / binKHz) + 2), binKHz);
    }
    // The waterfall moves left by the new columns; the newest is on the right.
    WaterfallMap->Push(spectra);
    FLastSpectrum = spectra.back();
    FHaveSpectrum = true;
    // A hidden page keeps its history and draws when it is seen again.
    if (!isVisible()) {
        FDrawOnShow = true;
        return;
    }
    ShowSpectrum();
    FWaterfallLayer->replot();
}

void TKnockPanel::ShowSpectrum()
{
    if (!FHaveSpectrum) return;
    // The newest spectrum as a line.
    const double binKHz = FRate / 1000.0 / TKnockSpectrum::Points;
    QVector<double> x(TKnockSpectrum::Bins), y(TKnockSpectrum::Bins);
    for (int k = 0; k < TKnockSpectrum::Bins; ++k) {
        x[k] = k * binKHz;
        y[k] = FLastSpectrum[size_t(k)];
    }
    SpectrumChart->SetPoints(x, y);
}

void TKnockPanel::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (!FDrawOnShow) return;
    FDrawOnShow = false;
    ShowSpectrum();
    Waterfall->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace quillon::tuning

#include "moc_KnockPanel.cpp"
