// The fuel screen: creation, the model and version set-up, the refresh from the
// image and the save, the axes and fixed headings, the per-datagram work. The map
// grids' conversions, the pages and the menus are in FuelTuneGrids.cpp.
#include "FuelTune.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

#include "ByteCodec.h"
#include "FuelCompLogic.h"
#include "FuelScreenTable.h"
#include "MapSurface.h"
#include "ScreenView.h"
#include "ScreenWalks.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::tuning;

TfrmFuelTune::TfrmFuelTune(TVykComPort *ComPort1, TFuelScreenHost Host, QWidget *AOwner)
    : TMapScreenFrame(kFuelScreen, ComPort1, FuelScreenTable(), AOwner), FHost(std::move(Host))
{
    setWindowTitle(QStringLiteral("Fuel Delivery"));
    FormCreate();
}

TfrmFuelTune::~TfrmFuelTune() = default;

// ---------------------------------------------------------------- host

int32_t TfrmFuelTune::MAPUnits() const { return FHost.MAPUnits ? FHost.MAPUnits() : 0; }
int32_t TfrmFuelTune::MAPUnits2() const { return FHost.MAPUnits2 ? FHost.MAPUnits2() : 0; }
bool TfrmFuelTune::FlexFuel() const { return FHost.FlexFuel && FHost.FlexFuel(); }
bool TfrmFuelTune::AutoTraceActive() const { return FHost.AutoTraceActive && FHost.AutoTraceActive(); }

// ---------------------------------------------------------------- creation

void TfrmFuelTune::FindParts()
{
    const auto grid = [this](const char *Name) { return Components.As<TVykGrid>(QLatin1String(Name)); };
    LoadGrid = grid("LoadGrid");
    LoadGrid2 = grid("LoadGrid2");
    AutoTuneGrid = grid("AutoTuneGrid");
    ActualGrid = grid("ActualGrid");
    SeqInjGrid = grid("SeqInjGrid");
    ThrottleGrid = grid("ThrottleGrid");
    MainETC = grid("MainETC");
    EthanolETC = grid("EthanolETC");
    ICamGrid = grid("ICamGrid");
    ECamGrid = grid("ECamGrid");
    ICam1Grid = grid("ICam1Grid");
    ICam2Grid = grid("ICam2Grid");
    ECam1Grid = grid("ECam1Grid");
    ECam2Grid = grid("ECam2Grid");
    FuelOveride = grid("FuelOveride");
    EthanolComp = grid("EthanolComp");
    FuelAirTempGrid = grid("FuelAirTempGrid");
    BaroCompGrid = grid("BaroCompGrid");
    FuelFuelTempGrid = grid("FuelFuelTempGrid");
    BatVoltComp = grid("BatVoltComp");
    PoststartGrid = grid("PoststartGrid");
    EthPostStartGrid = grid("EthPostStartGrid");
    tunedcells = grid("tunedcells");
    InjectScale = Components.As<TVYKSpinEdit>(QStringLiteral("InjectScale"));
    injectscale2 = Components.As<TVYKSpinEdit>(QStringLiteral("injectscale2"));
    const auto pages = [this](const char *Name) { return Components.As<QTabWidget>(QLatin1String(Name)); };
    PageControl1 = pages("PageControl1");
    PageControl3 = pages("PageControl3");
    PageControl4 = pages("PageControl4");
    PageControl5 = pages("PageControl5");
    PageControl7 = pages("PageControl7");

    // Hidden until the map menus show them; the hidden grid is the analyser's.
    for (const char *name : {"Panel5", "Panel31"}) Components.Widget(QLatin1String(name))->hide();
    tunedcells->hide();
    // The valve profile at rest, in crank degrees, and the primary injectors' share.
    const std::pair<const char *, const char *> texts[] = {
        {"edOpenAng", "023"}, {"edCloseAng", "044"}, {"edExOpenAng", "044"}, {"edExCloseAng", "023"},
        {"PrimaryRatio", "100 %"}};
    for (const auto &[name, text] : texts)
        Components.As<QLineEdit>(QLatin1String(name))->setText(QLatin1String(text));
}

void TfrmFuelTune::BuildCharts()
{
    static constexpr TChartPageName charts[] = {
        {"Fuel", "TPSChart"},         {"Seq. inj.", "chtSequential"}, {"Air Temp", "Chart_AIR"},
        {"Baro", "Chart_Baro"},       {"FuelTemp", "Chart_FuelTmp"},  {"BatVolts", "Chart_BatComp"},
        {"EthPerc", "Chart_Eth"},     {"override", "Chart_Ovr"}};
    BuildChartArea(charts, [this](int Index, QWidget *Page) -> QWidget * {
        if (Index == 0) return BuildSurface(Page);
        auto *frame = new QFrame(Page);
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    });
    // The docked log analyser works as the tune analyser, and takes the room the
    // gauges do not use.
    AnalyserPanel->installEventFilter(this);
}

void TfrmFuelTune::WireCommands()
{
    connect(Components.As<QPushButton>(QStringLiteral("Button3")), &QPushButton::clicked, this,
            [this] { Button3Click(); });
}

void TfrmFuelTune::FormCreate()
{
    // The frame's part is made; now the controls of the table, bound, and what the
    // rows cannot say.
    Problems = BuildTable(Table());
    FindParts();
    BuildCharts();
    // The strip along the bottom of the gauge panel: which map is active, and the
    // tune method.
    QHBoxLayout *strip = BuildGaugePanelStrip();
    Label18 = new QLabel(Panel1);
    Label18->setObjectName(QStringLiteral("Label18"));
    strip->addWidget(Label18);
    Components.Add(Label18);
    WireGrids();
    WireInjectorScales();
    WatchPages({PageControl2, PageControl3, PageControl4, PageControl5, PageControl7});
    WireChart();
    WireAnalyser();
    WireAdjustments();
    BuildMenus();
    WireAnalyserMenus();
    WireAdjustmentMenus();
    WireCompensation();
    WireInjectionTiming();
    WireCommands();
    FitMapColumns();
    SizeParts(LoadGrid);

    // The fixed headings; map 1 current at its first cell; the axes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetupEditFields();
    QApplication::restoreOverrideCursor();
    SetCurrentGrid(LoadGrid);
    LoadGrid->Grid().SetCurrent(1, 1);
    SetGridDisplay();

    // The barometric table before the ECU is read: no compensation.
    const QStringList baro = BaroHeadingsAtCreation();
    for (int c = 1; c <= int(baro.size()); ++c) {
        BaroCompGrid->SetCells(c, 0, baro[c - 1]);
        BaroCompGrid->SetBaseValue(c, 1, 100);
    }

    // Defaults until the ECU is read (restoring the layout below reads the scales).
    InjectScale->SetValue(10);
    injectscale2->SetValue(10);
    for (const char *name : {"FuelTrim", "fueltrim2"})
        Components.As<TVykCombo>(QLatin1String(name))->SetItemIndex(NoFuelTrimItem);
    for (int n = 1; n <= 8; ++n)
        Components.As<TVykCombo>(QStringLiteral("Cylinder%1").arg(n))->SetItemIndex(NoCylinderTrimItem);

    // The injection chart; the first table page.
    SetInjectionChart();
    PageControl2->setCurrentIndex(0);

    // The throttle-transient choices need the throttle sensor.
    ApplyThrottleSensorRule();
    for (const char *name : {"Aspiration", "SChargerBoost", "Sensitivity"})
        Components.As<TVykCombo>(QLatin1String(name))->SetItemIndex(0);

    // The feature-dependent lists of the other screens; the layout of the slot.
    if (FHost.ChangeFeatures) FHost.ChangeFeatures();
    InitializeScreen();

    // The tune method of map 1.
    const int32_t units = MAPUnits();
    Label18->setText(units == 1 ? QStringLiteral("Milliseconds") : units == 2 ? QStringLiteral("VE Tuning") : QString());

}

void TfrmFuelTune::ApplyThrottleSensorRule()
{
    uint16_t used = 0;
    ComPort1()->GetTPSUsed(used);
    TViewState state;
    for (const char *name : {"Aspiration", "SChargerBoost", "Sensitivity"}) SetEnabled(state, QLatin1String(name), used != 0);
    ApplyViewState(state, Components);
}

// ---------------------------------------------------------------- refresh and save

bool TfrmFuelTune::ReadECUBuffer()
{
    // The scales just read are the ones the maps were read with: nothing is pending.
    ScalePending1 = ScalePending2 = false;
    ReadECUBufferWalk(Components);
    ShowCamDirections();
    SetGridDisplay();
    LoadGrid->RefreshGrid();
    RefreshChart();
    SetInjectionChart();
    return true;
}

// ---------------------------------------------------------------- axes and units

void TfrmFuelTune::SetGridDisplay()
{
    TVykComPort &port = *ComPort1();
    TGridDisplayInput in;
    in.Version = port.ECUVersion();
    in.Model = port.ECUModel();
    in.LoadType = Param(LocFuelLoadType);
    in.PressUnit = port.pressConversion();
    in.MAPUnits = MAPUnits();
    in.MAPUnits2 = MAPUnits2();
    in.FlexByte = Param(LocFlexFuel);
    const TGridDisplay d = ComputeGridDisplay(in);
    FDisplay = d;

    // The injector-scale edits, then read again in their new units. A scale changed
    // but not yet folded into its map stays pending: its "Re-Adjust MAP" still
    // compares with the scale the map was made for.
    const uint16_t previous1 = PreviousInjectScale1, previous2 = PreviousInjectScale2;
    for (TVYKSpinEdit *scale : {InjectScale, injectscale2}) {
        scale->SetMaxValue(d.ScaleMax);
        scale->SetIncrement(d.ScaleIncrement);
        scale->SetDecimal(1);
        scale->SetValueType(d.ScaleInTenths ? quillon::bound::vtFloat : quillon::bound::vtInteger);
        scale->ReadFromECU();
    }
    if (ScalePending1) PreviousInjectScale1 = previous1;
    if (ScalePending2) PreviousInjectScale2 = previous2;

    // The load axis of the three maps. The translation switch passes along
    // each grid's link chain, so the maps that take it are set last.
    const std::initializer_list<TVykGrid *> maps = {LoadGrid, LoadGrid2, SeqInjGrid};
    for (TVykGrid *g : maps) g->SetUseTransaltionTable(false);
    if (d.Translation) {
        LoadGrid->SetUseTransaltionTable(true);
        SeqInjGrid->SetUseTransaltionTable(true);
    }
    for (TVykGrid *g : maps) {
        if (d.RowMax) g->SetECU_RowMaxValue(*d.RowMax);
        if (d.RowFormat) g->SetECU_RowlHeadingDisplay(*d.RowFormat);
        if (d.RowStep) g->SetECU_RowHeadInc(*d.RowStep);
    }
    if (d.RowMax && d.RowMaxForTarget) AutoTuneGrid->SetECU_RowMaxValue(*d.RowMax);

    // The live channels. A grid passes them along its link chain: the maps over
    // engine temperature come after map 1's chain, and the cam maps after them.
    // The speed axis is engine speed (engine temperature for the temperature maps)
    // whatever the load type: a load type that picks no load channel leaves only the
    // load channel as it was.
    // A grid passes its channels along its link chain: the maps over engine
    // temperature come after map 1's chain, and the cam maps after them, so the
    // groups are set in that order.
    const auto channels = [&d](std::initializer_list<TVykGrid *> Grids, int Speed) {
        for (TVykGrid *g : Grids) {
            g->SetRpmGaugeIndex(Speed);
            if (d.LoadChannel) g->SetLoadGaugeIndex(*d.LoadChannel);
        }
    };
    channels({LoadGrid, LoadGrid2, SeqInjGrid, AutoTuneGrid}, RpmChannel);
    channels({MainETC, EthanolETC}, EngineTempChannel);
    channels({ICamGrid, ECamGrid}, RpmChannel);

    // The cells of the two maps.
    LoadGrid->SetMilliseconds(d.Map1Milliseconds);
    LoadGrid->SetECU_CellDisplay(d.Map1CellFormat);
    LoadGrid2->SetMilliseconds(d.Map2Milliseconds || FlexFuel());
    LoadGrid2->SetECU_CellDisplay(d.Map2CellFormat);

    // Injector scale or VE settings.
    TViewState state;
    SetEnabled(state, QStringLiteral("InjectScale"), d.InjectScaleEnabled);
    SetEnabled(state, QStringLiteral("SpeedButton1"), d.InjectScaleEnabled && ScalePending1);
    SetEnabled(state, QStringLiteral("SpeedButton10"), ScalePending2);
    SetEnabled(state, QStringLiteral("EngCapacity"), d.VESettingsEnabled);
    SetEnabled(state, QStringLiteral("InjCCPerMin"), d.VESettingsEnabled);
    ApplyViewState(state, Components);

    // The texts of every map. A grid's refresh runs along its link chain, so a
    // grid another one's chain reached is not refreshed twice.
    std::vector<const TVykGrid *> done;
    for (TVykGrid *g : {LoadGrid, LoadGrid2, SeqInjGrid, AutoTuneGrid, MainETC, EthanolETC, ICamGrid, ECamGrid,
                        ICam1Grid, ECam1Grid, ICam2Grid, ECam2Grid}) {
        if (std::find(done.begin(), done.end(), g) != done.end()) continue;
        g->RefreshGrid();
        for (const quillon::bound::TVykGridLogic *l = g; l; l = l->LinkGrid())
            done.push_back(static_cast<const TVykGrid *>(l));
    }
}

void TfrmFuelTune::SetupEditFields()
{
    TVykComPort &port = *ComPort1();
    const int temp = port.TempConversion();
    const uint16_t version = port.ECUVersion();

    const auto headings = [](TVykGrid *G, const QStringList &Texts) {
        for (int c = 1; c <= int(Texts.size()); ++c) G->SetCells(c, 0, Texts[c - 1]);
    };
    const auto ranges = [](TVykGrid *G, const std::vector<int> &Values) {
        for (int c = 1; c <= int(Values.size()); ++c) G->SetColumnRange(c, uint16_t(Values[size_t(c) - 1]));
    };

    // Air and fuel temperature: the same breakpoints, the fuel table's headings 20 lower.
    for (TVykGrid *g : {FuelAirTempGrid, FuelFuelTempGrid}) {
        ranges(g, TemperatureByteBreakpoints());
        g->SetCells(0, 1, QStringLiteral("Comp %"));
    }
    headings(FuelAirTempGrid, AirTempHeadings(temp));
    headings(FuelFuelTempGrid, FuelTempHeadings(temp));

    // Post start: eight temperatures, fuel and decay rows.
    for (TVykGrid *g : {PoststartGrid, EthPostStartGrid}) {
        ranges(g, PostStartBreakpoints());
        headings(g, PostStartHeadings(temp));
        g->SetCells(0, 1, QStringLiteral("Fuel %"));
        g->SetCells(0, 2, QStringLiteral("Decay seconds"));
        g->SetECU_CellInc(1);
    }
    PoststartGrid->SetECU_UpperLimit(PostStartUpperLimit(version, false));
    EthPostStartGrid->SetECU_UpperLimit(PostStartUpperLimit(version, true));

    // The cam temperature tables: engine speed across, temperature down (160 on top).
    const std::vector<int> speeds = CamTempSpeeds(), rows = CamTempRows();
    for (TVykGrid *g : {ICam1Grid, ICam2Grid, ECam1Grid, ECam2Grid}) {
        ranges(g, speeds);
        for (int r = 1; r <= int(rows.size()); ++r) g->SetRowRange(r, uint16_t(rows[size_t(r) - 1]));
    }

    headings(EthanolComp, EthanolCompHeadings());
    EthanolComp->SetCells(0, 1, QStringLiteral("Comp %"));
    headings(FuelOveride, OverrideHeadings(version, Param(LocFuelLoadType), port.pressConversion()));
    FuelOveride->SetCells(0, 1, QStringLiteral("Override %"));
    headings(BaroCompGrid, BaroHeadings(version));
    BaroCompGrid->SetCells(0, 1, QStringLiteral("Comp %"));
    headings(BatVoltComp, BatVoltHeadings());
    BatVoltComp->SetCells(0, 0, QStringLiteral("Batt Volts"));
    BatVoltComp->SetCells(0, 1, QStringLiteral("Dead Time"));
}

// ---------------------------------------------------------------- live data

void TfrmFuelTune::LiveRefresh()
{
    // The gauges are refreshed; the current grid's live cursor follows, and while a
    // log is replayed the cursor moves to the live cell.
    FollowLive();
    RefreshShowingTables();
    // The injection start is not refreshed here: the data module runs it once per
    // datagram, shown or not.
    ShowCamReadOuts();
}

void TfrmFuelTune::ReadInjectorScales()
{
    InjectScale->ReadFromECU();
    injectscale2->ReadFromECU();
}

void TfrmFuelTune::InitialiseMaps()
{
    LoadGrid->InitialiseObject();
    LoadGrid2->InitialiseObject();
    AutoTuneStep();
}

// ---------------------------------------------------------------- showing

void TfrmFuelTune::AfterInitializeScreen() { SetTargetAffectedGrid(); }

void TfrmFuelTune::AfterShow()
{
    PageControl2->setCurrentIndex(0);
    PageControl4->setCurrentIndex(0);
    // The cursor of the current map to the live cell.
    if (CurrentGrid()) CurrentGrid()->KeyPress(u' ');
}

// ---------------------------------------------------------------- staged injection

void TfrmFuelTune::Button3Click()
{
    const auto *primary = Components.As<QLineEdit>(QStringLiteral("primesize"));
    const auto *stage = Components.As<QLineEdit>(QStringLiteral("stg1size"));
    const std::optional<uint16_t> ratio = StagedRatio(primary->text(), stage->text());
    if (!ratio) return;
    auto *stage1 = Components.As<TVYKSpinEdit>(QStringLiteral("stage1"));
    stage1->SetValue(*ratio);
    stage1->WriteToECU();
}

#include "moc_FuelTune.cpp"
