// The sensor calibration screen: creation, the model set-up, the refresh from the
// image, the headings of the curves, the live read-outs and showing and hiding. The
// curve pages' buttons and files are in TempCalCurves.cpp, the throttle and G-sensor
// pages in TempCalSensors.cpp.
#include "TempCal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ChartKit.h"
#include "KnockAudio.h"
#include "KnockPanel.h"
#include "NumberFormat.h"
#include "ScreenWalks.h"
#include "TableChart.h"
#include "TempCalTable.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::tuning;

namespace {

// The live channels of the G-force axes X, Y and Z.
constexpr int GForceChannelX = 120;

} // namespace

TfrmTempCal::TfrmTempCal(TVykComPort *ComPort1, TTempCalHost Host, QWidget *AOwner)
    : TScreenFrame(kCalibrationScreen, ComPort1, AOwner), FHost(std::move(Host)), FTable(TempCalTable())
{
    setWindowTitle(QStringLiteral("Calibration"));
    FormCreate();
}

TfrmTempCal::~TfrmTempCal() = default;

// ---------------------------------------------------------------- creation

void TfrmTempCal::FindParts()
{
    const auto grid = [this](const char *Name) { return Components.As<TVykGrid>(QLatin1String(Name)); };
    const auto spin = [this](const char *Name) { return Components.As<TVYKSpinEdit>(QLatin1String(Name)); };
    const auto button = [this](const char *Name) { return Components.As<QAbstractButton>(QLatin1String(Name)); };
    const auto label = [this](const char *Name) { return Components.As<QLabel>(QLatin1String(Name)); };
    PageControl12 = Components.As<QTabWidget>(QStringLiteral("PageControl12"));
    PageControl3 = Components.As<QTabWidget>(QStringLiteral("PageControl3"));
    PageControl4 = Components.As<QTabWidget>(QStringLiteral("PageControl4"));
    WaterCalGrid = grid("WaterCalGrid");
    AirCalGrid = grid("AirCalGrid");
    LoadCalGrid = grid("LoadCalGrid");
    KnockThres = grid("KnockThres");
    WaterAtoD = label("WaterAtoD");
    AirAtoD = label("AirAtoD");
    AtoD9 = label("AtoD9");
    ClosedPos = spin("ClosedPos");
    OpenPos = spin("OpenPos");
    TPSASensorStart1 = spin("TPSASensorStart1");
    TPSASensorEnd1 = spin("TPSASensorEnd1");
    TPSASensorEnable1 = Components.As<TVYKCheckBox>(QStringLiteral("TPSASensorEnable1"));
    ReadClosed80 = button("ReadClosed80");
    ReadOpen80 = button("ReadOpen80");
    GForceFilter = spin("GForceFilter");
    Bias = {spin("XBias"), spin("YBias"), spin("ZBias")};
    Sensitivity = {spin("XSensitive"), spin("YSensitive"), spin("ZSensitive")};
    CalMode1 = Components.As<QCheckBox>(QStringLiteral("CalMode1"));
    CalMode = Components.As<TVYKCheckBox>(QStringLiteral("CalMode"));
    SetOrientation = button("SetOrientation");
    StartDataLog = button("StartDataLog");
    ReadStationary = button("ReadStationary");
    D1 = Components.As<TVykCombo>(QStringLiteral("D1"));
    D2 = Components.As<TVykCombo>(QStringLiteral("D2"));
    D3 = Components.As<TVykCombo>(QStringLiteral("D3"));

    for (TVykGrid *g : {WaterCalGrid, AirCalGrid, LoadCalGrid}) g->SetCells(0, 1, QStringLiteral("A to D"));
    KnockThres->SetCells(0, 1, QStringLiteral("Threshold"));
    // The knock threshold's cells are typed as plain numbers with two decimals.
    KnockThres->OnUnCalcCellValue = [this](int ACol, int ARow, const QString &Text, int &Raw) {
        const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
        Raw = v ? int(std::clamp<int64_t>(quillon::Round(*v), -1, 0x10000)) : KnockThres->GetBaseValue(ACol, ARow);
    };
    if (auto *note = label("LoadNote")) {
        note->setWordWrap(true);
        note->setMaximumWidth(360);
    }
    for (QLabel *l : {WaterAtoD, AirAtoD, AtoD9}) l->setMinimumWidth(60);
    if (auto *heading = label("HeadingLabel")) {
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
    }
    for (const char *name : {"RoomWater", "RoomAir"})
        if (auto *f = Components.As<QFrame>(QLatin1String(name))) f->setFrameShape(QFrame::NoFrame);
}

void TfrmTempCal::FitColumns(TVykGrid *Grid)
{
    // As wide as the widest heading or count, so that a curve shows as much as it can.
    const QFontMetrics m(Grid->font());
    int widest = m.horizontalAdvance(QStringLiteral("00000.00"));
    for (int c = 1; c < Grid->ColCount(); ++c) widest = std::max(widest, m.horizontalAdvance(Grid->Cells(c, 0)));
    Grid->SetDefaultColWidth(widest + 16);
}

void TfrmTempCal::BuildReadings()
{
    // The stationary and directional readings: plain numbers with three decimals,
    // disabled until calibration mode is on.
    const auto make = [this](const char *Group, const char *Name, const char *Caption) {
        auto *box = Components.As<QGroupBox>(QLatin1String(Group));
        auto *edit = new QDoubleSpinBox(box);
        edit->setObjectName(QLatin1String(Name));
        edit->setDecimals(3);
        edit->setRange(-1000, 1000);
        edit->setSingleStep(0.001);
        edit->setEnabled(false);
        if (auto *form = qobject_cast<QFormLayout *>(box->layout())) form->addRow(QLatin1String(Caption), edit);
        Components.Add(edit);
        return edit;
    };
    // The live G-forces beside calibration mode.
    auto *group = Components.As<QGroupBox>(QStringLiteral("GroupOrientation"));
    auto *form = qobject_cast<QFormLayout *>(group->layout());
    const char *const axes[][2] = {{"XAxisLable", "X Axis"}, {"YAxisLable", "Y Axis"}, {"ZAxisLable", "Z Axis"}};
    std::array<QLabel *, 3> made{};
    for (int a = 0; a < 3; ++a) {
        auto *l = new QLabel(QStringLiteral("0"), group);
        l->setObjectName(QLatin1String(axes[a][0]));
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000")));
        form->insertRow(1 + a, QLatin1String(axes[a][1]), l);
        Components.Add(l);
        made[size_t(a)] = l;
    }
    XAxisLable = made[0];
    YAxisLable = made[1];
    ZAxisLable = made[2];
    StX = make("GroupStationary", "StX", "X");
    STY = make("GroupStationary", "STY", "Y");
    STZ = make("GroupStationary", "STZ", "Z");
    FMX = make("GroupDirectional", "FMX", "X");
    FMY = make("GroupDirectional", "FMY", "Y");
    FMZ = make("GroupDirectional", "FMZ", "Z");
}

void TfrmTempCal::BuildLogGrid()
{
    auto *panel = Components.Widget(QStringLiteral("LogPanel"));
    StringGrid1 = new QTableWidget(0, 3, panel);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("X Axis"), QStringLiteral("Y Axis"), QStringLiteral("Z Axis")});
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    if (auto *box = qobject_cast<QBoxLayout *>(panel->layout())) {
        // The grid takes the panel's room (the spacer that packs rows goes).
        while (box->count() > 0) delete box->takeAt(0);
        box->addWidget(StringGrid1, 1);
    }
    Components.Add(StringGrid1);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int Row, int) { LogRowClick(Row); });
}

void TfrmTempCal::FormCreate()
{
    Problems = BuildTable(FTable);
    FindParts();
    // A group box is never narrower than its title: the sensor and cylinder groups
    // would otherwise cut theirs.
    for (QGroupBox *box : findChildren<QGroupBox *>()) {
        const int title = box->fontMetrics().horizontalAdvance(box->title()) + 4 * box->fontMetrics().averageCharWidth();
        box->setMinimumWidth(std::max(box->minimumWidth(), title));
    }
    BuildReadings();
    BuildLogGrid();

    // The load curve's red line beside it.
    if (QWidget *kept = Components.Widget(QStringLiteral("LoadChart"))) {
        LoadChart = PlaceTableChart(kept, *LoadCalGrid, QStringLiteral("Pressure"), QStringLiteral("A to D count"));
        LoadChart->SetStyle(quillon::chart::TChartStyle::Line);
        LoadChart->SetColours(QColor(Qt::red), QColor(Qt::red));
        Components.Add(LoadChart);
    }

    // The knock listening tool on its page.
    auto *listen = Components.Widget(QStringLiteral("TabSheet10"));
    Spectrometer = new TKnockPanel(listen);
    Spectrometer->setObjectName(QStringLiteral("Spectrometer"));
    if (auto *box = qobject_cast<QBoxLayout *>(listen->layout())) {
        while (box->count() > 0) delete box->takeAt(0);
        box->addWidget(Spectrometer, 1);
    }
    Components.Add(Spectrometer);

    WireButtons();
    WireGSensor();

    // The temperature headings in the unit of the settings, once.
    const QStringList temps = TempCalHeadings(ComPort1()->TempConversion());
    for (TVykGrid *g : {WaterCalGrid, AirCalGrid})
        for (int c = 1; c <= int(temps.size()); ++c) g->SetCells(c, 0, temps[c - 1]);
    // The knock chip's design settings until the ECU is read.
    D2->SetItemIndex(KnockFrequencyDesign);
    D1->SetItemIndex(KnockGainDesign);
    D3->SetItemIndex(KnockIntegratorDesign);
    SetKnockHeadings();

    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(area.width(), 1100), std::min(area.height(), 720));
    PageControl12->setCurrentIndex(0);

    SetGridDisplay();
    for (TVykGrid *g : {WaterCalGrid, AirCalGrid, LoadCalGrid, KnockThres}) FitColumns(g);
    // The gauge panel keeps its least height; the pages take the rest.
    if (QLayout *l = layout()) l->activate();
    FrameSplitter->setSizes({std::max(1, FrameSplitter->height() - GaugePanelMinimumHeight), GaugePanelMinimumHeight});
    InitializeScreen();
}

// ---------------------------------------------------------------- model and refresh

void TfrmTempCal::InitializeForm(uint16_t UnitType, uint8_t ECUVersion)
{
    (void)ECUVersion;
    ApplyUnitView(FTable, UnitType);
}

bool TfrmTempCal::ReadECUBuffer()
{
    // The threshold's columns first: they decide how many cells the walk reads.
    SetKnockHeadings();
    ReadECUBufferWalk(Components);
    return true;
}

void TfrmTempCal::SetGridDisplay()
{
    TVykComPort &port = *ComPort1();
    const uint8_t source = port.ParameterImage[LocCalFuelLoadSource - TVykComPort::ParameterFirstLoc];
    const QStringList heads = LoadCalHeadings(port.UnitVersion(), source, port.pressConversion());
    for (int c = 1; c <= int(heads.size()); ++c) LoadCalGrid->SetCells(c, 0, heads[c - 1]);
    LoadCalGrid->RefreshChart();
}

void TfrmTempCal::SetKnockHeadings()
{
    // The threshold is kept per engine speed of the ignition map: as many columns as
    // the map has speeds before its end marker.
    TVykComPort &port = *ComPort1();
    QStringList speeds;
    for (int i = 0; i < KnockThresPoints; ++i) {
        uint16_t v = 0;
        port.GetIgnRPM(uint8_t(i), v);
        if (v == quillon::bound::TVykGridLogic::EndMarker) break;
        speeds << QString::number(v);
    }
    const int columns = std::max<int>(1, int(speeds.size()));
    if (KnockThres->ColCount() != columns + 1) KnockThres->SetColCount(columns + 1);
    for (int c = 1; c <= columns; ++c)
        KnockThres->SetCells(c, 0, c <= int(speeds.size()) ? speeds[c - 1] : QString());
}

void TfrmTempCal::ReadFromECU()
{
    for (TVykGrid *g : {AirCalGrid, WaterCalGrid, LoadCalGrid}) g->ReadGridFromECU();
}

void TfrmTempCal::SaveToECU()
{
    for (TVykGrid *g : {AirCalGrid, WaterCalGrid, LoadCalGrid})
        for (int c = 1; c < g->ColCount(); ++c) g->WriteToECU(c, 1, true);
}

// ---------------------------------------------------------------- live data

void TfrmTempCal::LiveRefresh()
{
    FLiveSeen = true;
    const TVykComPort &port = *ComPort1();
    const std::array<QLabel *, 3> axes = {XAxisLable, YAxisLable, ZAxisLable};
    for (int a = 0; a < 3; ++a) {
        const QString text = quillon::FloatToStr(port.ReadGaugeData(GForceChannelX + a));
        if (axes[size_t(a)]->text() != text) axes[size_t(a)]->setText(text);
    }
    if (FLogData) AppendLogRow();
}

// ---------------------------------------------------------------- showing and hiding

void TfrmTempCal::AfterShow()
{
    FLogData = false;
    StartDataLog->setText(QStringLiteral("Start Data Log"));
    SetUpThrottlePage();
}

void TfrmTempCal::BeforeHide()
{
    // Hidden, the screen hears no datagrams: its inputs may grow old.
    FLiveSeen = false;
    // The sound stops with the screen.
    if (Spectrometer) Spectrometer->StopClick();
}

void TfrmTempCal::SetKnockDevices(std::unique_ptr<TKnockSource> Source, std::unique_ptr<TKnockOutput> Output)
{
    Spectrometer->SetDevices(std::move(Source), std::move(Output));
}

#include "moc_TempCal.cpp"
