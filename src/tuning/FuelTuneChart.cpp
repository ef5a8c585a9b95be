// The fuel screen's 3-D chart of the current grid: the surface, its palette and value
// axis, the dot and marks of the cursor and selection, the chart's two read-outs, and
// the cam read-outs of the live display. The decisions are in FuelChartLogic.h.
#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>
#include <tuple>

#include "FuelChartLogic.h"
#include "FuelTune.h"
#include "MapSurface.h"
#include "VykComPort.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::tuning;

TMapSurface *TfrmFuelTune::BuildSurface(QWidget *Page)
{
    TPSChart = new TMapSurface(Page);
    TPSChart->setObjectName(QStringLiteral("TPSChart"));
    // The read-outs of the cursor cell in the chart's top-left corner. They are placed
    // by hand (PlaceChartReadOuts), not by a layout: a layout would pass every change
    // of their text up to the pages around the chart, which then repaint whole.
    Label4 = new QLabel(TPSChart);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label24 = new QLabel(TPSChart);
    Label24->setObjectName(QStringLiteral("Label24"));
    for (QLabel *l : {Label4, Label24}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        Components.Add(l);
    }
    PlaceChartReadOuts();
    return TPSChart;
}

void TfrmFuelTune::PlaceChartReadOuts()
{
    constexpr int left = 6, top = 4;
    int y = top;
    for (QLabel *l : {Label4, Label24}) {
        const QSize size = l->sizeHint();
        if (l->geometry() != QRect(QPoint(left, y), size)) l->setGeometry(QRect(QPoint(left, y), size));
        y += size.height();
    }
}

TChartGrid TfrmFuelTune::ChartKind(const TVykGrid *Grid) const
{
    const std::pair<const TVykGrid *, TChartGrid> kinds[] = {
        {LoadGrid, TChartGrid::LoadGrid},         {LoadGrid2, TChartGrid::LoadGrid2},
        {ActualGrid, TChartGrid::ActualGrid},     {AutoTuneGrid, TChartGrid::AutoTuneGrid},
        {ThrottleGrid, TChartGrid::ThrottleGrid}, {MainETC, TChartGrid::MainETC},
        {EthanolETC, TChartGrid::EthanolETC}};
    for (const auto &[grid, kind] : kinds)
        if (grid == Grid) return kind;
    return TChartGrid::Other;
}

void TfrmFuelTune::RefreshChart()
{
    TVykGrid *g = CurrentGrid();
    if (!g || !TPSChart) return;
    const TChartGrid kind = ChartKind(g);
    TVykComPort &port = *ComPort1();

    TSurfaceOptions o = TPSChart->Options();
    if (const auto palette = FuelChartPalette(kind)) std::tie(o.StartColour, o.EndColour) = *palette;
    TFuelChartAxisInput in;
    in.Grid = kind;
    in.Milliseconds = g->Milliseconds();
    in.MAPUnits = MAPUnits();
    in.MAPUnits2 = MAPUnits2();
    in.InjectorScale1 = Param(LocInjectorScale1);
    in.RichRatio = port.Convert_To_AFR(250);
    in.LeanRatio = port.Convert_To_AFR(80);
    if (const auto axis = FuelChartValueAxis(in)) std::tie(o.Min, o.Max) = *axis;
    TPSChart->SetOptions(o);

    TSurfaceLabelFormat format;
    format.RowFormat = FuelChartLoadFormat(port.pressConversion());
    format.ColFormat = g->ECU_ColHeadingDisplay();
    TSurfaceGrid surface = SurfaceGridOf(*g, FuelChartSign(kind), format);
    // The measured map holds nothing until a log or the live data has filled a cell:
    // no plane of zeros is drawn for it.
    if (kind == TChartGrid::ActualGrid && std::all_of(surface.Values.begin(), surface.Values.end(), [](double v) { return v == 0; }))
        surface = TSurfaceGrid{};
    TPSChart->SetGrid(std::move(surface));
    PositionDot();
}

void TfrmFuelTune::PositionDot()
{
    TVykGrid *g = CurrentGrid();
    if (!g || !TPSChart) return;
    TPSChart->SetMarks(SurfaceMarksOf(*g));
    const QString load = LoadPointText(g->Cells(g->Col(), g->Row()));
    const QString target = TargetAfrText(AutoTuneGrid->Cells(g->Col(), g->Row()));
    if (load == Label4->text() && target == Label24->text()) return;
    Label4->setText(load);
    Label24->setText(target);
    PlaceChartReadOuts();
}

void TfrmFuelTune::ShowCamReadOuts()
{
    const std::pair<QLabel **, int> cams[] = {
        {&ICam1Lable, 113}, {&ICam2Lable, 114}, {&ECam1Lable, 115}, {&ECam2Lable, 116}};
    for (const auto &[label, channel] : cams) {
        const QString text = CamReadOut(ComPort1()->ReadGaugeData(channel));
        if ((*label)->text() != text) (*label)->setText(text);
    }
}

void TfrmFuelTune::WireChart()
{
    ICam1Lable = Components.As<QLabel>(QStringLiteral("ICam1Lable"));
    ICam2Lable = Components.As<QLabel>(QStringLiteral("ICam2Lable"));
    ECam1Lable = Components.As<QLabel>(QStringLiteral("ECam1Lable"));
    ECam2Lable = Components.As<QLabel>(QStringLiteral("ECam2Lable"));
    // The dot follows the cursor of the map the chart shows, however it moves, and the
    // spheres its selection. The live cursor moves several of these grids at once:
    // only the shown one's move changes the chart.
    for (TVykGrid *g : {LoadGrid, LoadGrid2, AutoTuneGrid, ActualGrid}) {
        auto before = g->OnSelectCell;
        g->OnSelectCell = [this, g, before](int ACol, int ARow) {
            if (before) before(ACol, ARow);
            if (g == CurrentGrid()) PositionDot();
        };
        connect(g->Grid().SelectionModel(), &QItemSelectionModel::selectionChanged, this, [this, g] {
            if (g == CurrentGrid()) PositionDot();
        });
        RefreshChartOnKeys(g);
    }
}
