// The ignition screen: creation, the model and version set-up, the refresh from the
// image and the save, the axes and fixed headings, the per-datagram work. The map
// grids' conversions, the pages, the menus, the chart and the commands are in
// IgnitionTuneGrids.cpp.
#include "IgnitionTune.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

#include "IgnitionScreenTable.h"
#include "MapSurface.h"
#include "ScreenView.h"
#include "ScreenWalks.h"
#include "TableChart.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::tuning;

TfrmIgnitionTune::TfrmIgnitionTune(TVykComPort *ComPort1, TIgnitionScreenHost Host, QWidget *AOwner)
    : TMapScreenFrame(kIgnitionScreen, ComPort1, IgnitionScreenTable(), AOwner), FHost(std::move(Host))
{
    setWindowTitle(QStringLiteral("Ignition Timing"));
    FormCreate();
}

TfrmIgnitionTune::~TfrmIgnitionTune() = default;

bool TfrmIgnitionTune::AutoTraceActive() const { return FHost.AutoTraceActive && FHost.AutoTraceActive(); }

// ---------------------------------------------------------------- creation

void TfrmIgnitionTune::FindParts()
{
    const auto grid = [this](const char *Name) { return Components.As<TVykGrid>(QLatin1String(Name)); };
    IgnitionGrid = grid("IgnitionGrid");
    IgnitionGrid2 = grid("IgnitionGrid2");
    AntiLagGrid = grid("AntiLagGrid");
    IgnOveride = grid("IgnOveride");
    EthanolComp = grid("EthanolComp");
    IgnWaterTempGrid = grid("IgnWaterTempGrid");
    IgnAirTempGrid = grid("IgnAirTempGrid");
    IgnTrim = Components.As<TVykCombo>(QStringLiteral("IgnTrim"));
    igntrim2 = Components.As<TVykCombo>(QStringLiteral("igntrim2"));
    SpeedButton8 = Components.As<QAbstractButton>(QStringLiteral("SpeedButton8"));
    SpeedButton9 = Components.As<QAbstractButton>(QStringLiteral("SpeedButton9"));
    StaticTiming = Components.As<TVYKSpinEdit>(QStringLiteral("StaticTiming"));
    LockDeg = Components.As<TVYKSpinEdit>(QStringLiteral("LockDeg"));
    LockDeg->SetDisplayFormat(QLatin1String(LockDegFormat));
    Label2 = Components.As<QLabel>(QStringLiteral("Label2"));
    PageControl5 = Components.As<QTabWidget>(QStringLiteral("PageControl5"));
    PageControl6 = Components.As<QTabWidget>(QStringLiteral("PageControl6"));

    // The maps follow the ignition load; map 1 is written in six blocks.
    for (TVykGrid *g : {IgnitionGrid, IgnitionGrid2, AntiLagGrid}) g->SetLoadSource(1);
    IgnitionGrid->SetBlocks(6);
    // The room below the temperature tables is plain.
    for (const char *name : {"Panel3", "Panel4"})
        if (auto *f = Components.As<QFrame>(QLatin1String(name))) f->setFrameShape(QFrame::NoFrame);
}

void TfrmIgnitionTune::BuildCharts()
{
    static constexpr TChartPageName charts[] = {{"Tuning Graph", "TPSChart"},
                                                {"EngTemp", "Chart_EngTmp"},
                                                {"AirTemp", "Chart_AIR"},
                                                {"EthPerc", "Chart_Eth"},
                                                {"Override", "Chart_Ovr"}};
    BuildChartArea(charts, [this](int Index, QWidget *Page) -> QWidget * {
        if (Index == 0) {
            // The map being edited as a surface.
            TPSChart = new TMapSurface(Page);
            return TPSChart;
        }
        // Each table's curve over its column headings.
        struct TTablePage
        {
            TVykGrid *Table;
            TTableChart **Chart;
            TTableChartLook Look;
        };
        const TTablePage tables[] = {
            {IgnWaterTempGrid, &Chart_EngTmp, {QStringLiteral("Engine Temperature"), QStringLiteral("Comp %")}},
            {IgnAirTempGrid, &Chart_AIR, {QStringLiteral("Air Temperature"), QStringLiteral("Comp %")}},
            {EthanolComp, &Chart_Eth, {QStringLiteral("Ethanol"), QStringLiteral("Comp Deg")}},
            {IgnOveride, &Chart_Ovr, {QStringLiteral("Pressure"), QStringLiteral("Override %")}}};
        const TTablePage &t = tables[Index - 1];
        *t.Chart = new TTableChart(*t.Table, t.Look, Page);
        return *t.Chart;
    });
}

void TfrmIgnitionTune::FormCreate()
{
    // The frame's part is made; now the controls of the table, bound, and what the
    // rows cannot say.
    Problems = BuildTable(Table());
    FindParts();
    BuildCharts();
    // The strip along the bottom of the gauge panel says which map is active.
    BuildGaugePanelStrip(QStringLiteral("Map 1 is Active"));
    WireGrids();
    WireTables();
    WireMapGuards();
    WireControls();
    WatchPages({PageControl2, PageControl5, PageControl6});
    BuildMenus();
    FitMapColumns();
    SizeParts(IgnitionGrid);

    // The fixed headings; map 1 current at its first cell; the axes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetupEditFields();
    QApplication::restoreOverrideCursor();
    SetCurrentGrid(IgnitionGrid);
    IgnitionGrid->Grid().SetCurrent(1, 1);
    SetGridDisplay();

    // No trim until the ECU is read.
    IgnTrim->SetItemIndex(NoIgnTrimItem);
    igntrim2->SetItemIndex(NoIgnTrimItem);
    EthanolComp->SetCells(0, 1, QStringLiteral("Comp Deg"));
    const QStringList ethanol = EthanolCompHeadings();
    for (int c = 1; c <= int(ethanol.size()); ++c) EthanolComp->SetCells(c, 0, ethanol[c - 1]);

    // The first page; the feature-dependent lists of the other screens; the layout of
    // the slot.
    PageControl2->setCurrentIndex(0);
    if (FHost.ChangeFeatures) FHost.ChangeFeatures();
    InitializeScreen();
}

// ---------------------------------------------------------------- refresh and save

bool TfrmIgnitionTune::ReadECUBuffer()
{
    ReadECUBufferWalk(Components);
    // A tune read with another load type has other axes: rebuild them before the
    // texts and the chart.
    SetupEditFields();
    SetGridDisplay();
    RefreshChart();
    return true;
}

// ---------------------------------------------------------------- axes and headings

void TfrmIgnitionTune::SetGridDisplay()
{
    TVykComPort &port = *ComPort1();
    TIgnGridDisplayInput in;
    in.Version = port.ECUVersion();
    in.IgnLoadType = Param(LocIgnLoadType);
    in.FuelLoadType = Param(LocFuelLoadType);
    in.LoadSource = port.ECULoadSource();
    in.PressUnit = port.pressConversion();
    const TIgnGridDisplay d = ComputeIgnGridDisplay(in);
    FDisplay = d;

    // The translation switch passes along the chain map 1, map 2, anti-lag; the
    // anti-lag map never takes it.
    IgnitionGrid->SetUseTransaltionTable(d.Translation);
    AntiLagGrid->SetUseTransaltionTable(false);
    for (TVykGrid *g : {IgnitionGrid, IgnitionGrid2, AntiLagGrid}) {
        if (d.RowMax) g->SetECU_RowMaxValue(*d.RowMax);
        if (d.RowFormat) g->SetECU_RowlHeadingDisplay(*d.RowFormat);
        if (d.RowStep) g->SetECU_RowHeadInc(*d.RowStep);
    }
    // The live channels pass along the chain too.
    IgnitionGrid->SetRpmGaugeIndex(RpmChannel);
    if (d.LoadChannel) IgnitionGrid->SetLoadGaugeIndex(*d.LoadChannel);
    IgnitionGrid->RefreshGrid();
}

void TfrmIgnitionTune::SetupEditFields()
{
    TVykComPort &port = *ComPort1();
    const QStringList temps = AirTempHeadings(port.TempConversion());
    for (TVykGrid *g : {IgnAirTempGrid, IgnWaterTempGrid}) {
        for (int c = 1; c <= int(temps.size()); ++c) {
            // Breakpoint i is 10 i (raw, 20 below the degrees C).
            g->SetColumnRange(c, uint16_t(10 * (c - 1)));
            g->SetCells(c, 0, temps[c - 1]);
        }
        g->SetCells(0, 1, QStringLiteral("Comp %"));
    }
    const QStringList overrides = OverrideHeadings(port.ECUVersion(), Param(LocIgnLoadType), port.pressConversion());
    for (int c = 1; c <= int(overrides.size()); ++c) IgnOveride->SetCells(c, 0, overrides[c - 1]);
    IgnOveride->SetCells(0, 1, QStringLiteral("Override %"));
}

void TfrmIgnitionTune::InitialiseMaps()
{
    IgnitionGrid->InitialiseObject();
    IgnitionGrid2->InitialiseObject();
}

// ---------------------------------------------------------------- live data

TVykGrid *TfrmIgnitionTune::ShowingTable() const
{
    QWidget *page = PageControl2->currentWidget();
    if (!page) return nullptr;
    if (page->objectName() == QLatin1String("TabSheet3")) return IgnWaterTempGrid;
    if (page->objectName() == QLatin1String("TabSheet4")) return IgnAirTempGrid;
    return nullptr;
}

void TfrmIgnitionTune::LiveRefresh()
{
    // The gauges are refreshed; the current map's cross-hairs follow, and while a log
    // is replayed its cursor moves to the live cell. A temperature table on show
    // moves its live column too.
    FollowLive();
    if (TVykGrid *table = ShowingTable()) {
        table->Refresh();
        (table == IgnAirTempGrid ? Chart_AIR : Chart_EngTmp)->FollowLive();
    }
}

void TfrmIgnitionTune::AutoTraceKeyPress()
{
    if (CurrentGrid() && AutoTraceActive()) CurrentGrid()->KeyPress(u' ');
}

// ---------------------------------------------------------------- showing

void TfrmIgnitionTune::AfterShow()
{
    PageControl2->setCurrentIndex(0);
    PageControl5->setCurrentIndex(0);
    // The cursor of the current map to the live cell.
    if (CurrentGrid()) CurrentGrid()->KeyPress(u' ');
}

// ---------------------------------------------------------------- static timing

void TfrmIgnitionTune::StaticTimingChange()
{
    const TStaticTiming t =
        quillon::tuning::StaticTimingChange(StaticTiming->Value(), Param(LocSyncPulse), Param(LocIgniters), Param(LocCylinders));
    if (t.Value != StaticTiming->Value()) StaticTiming->SetValue(t.Value);
    Label2->setText(t.Label);
}

#include "moc_IgnitionTune.cpp"
