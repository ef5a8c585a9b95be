#pragma once
// TfrmFuelTune: the fuel screen. Everything that decides how much fuel the ECU
// injects: the two fuel maps over engine speed and load, the target air/fuel map,
// the fuel and cylinder trims, the injector scales, the compensation tables,
// injection timing, cam control and staged injection, with the tune analyser's
// page. It owns slot 3 of the screen template and stands on the map-screen frame
// (chart pages, gauge strip, current grid, grid menus) and the screen frame below it
// (gauges, layout, lay-out beside the main window).
//
// Its controls are the rows of FuelScreenTable (bound to the link's accessors by
// name); what the rows cannot say is wired here: the map grids' heading and cell
// conversions, the injector-scale units and events, the pages' current-grid
// handling, the grids' pop-up menus, the per-datagram marking of the active map and
// the staged-injection calculator. The decisions live in FuelScreenLogic.h.

#include <QPointer>

#include <vector>

#include "FuelAnalyser.h"
#include "FuelCompLogic.h"
#include "FuelScreenHost.h"
#include "FuelScreenLogic.h"
#include "MapScreenFrame.h"
#include "VEInjectorScale.h"

class QAction;
class QColor;
class QFrame;
class QLabel;
class QLineEdit;
class QCheckBox;
class QMenu;
class QPainter;
class QToolButton;
class TfrmCreateGrid;
class TfrmHeadings;
class QTabWidget;
class TInjectionChart;
class TVykGrid;
class TVYKSpinEdit;
class TVykCombo;
class TMapSurface;
namespace quillon::tuning {
enum class TChartGrid;
}

class TfrmFuelTune : public quillon::screens::TMapScreenFrame, public quillon::screens::TVEInjectorScaleHolder
{
    Q_OBJECT
public:
    explicit TfrmFuelTune(TVykComPort *ComPort1, quillon::tuning::TFuelScreenHost Host = {},
                          QWidget *AOwner = nullptr);
    ~TfrmFuelTune() override;

    // ---- screen operations ----
    // InitializeForm (the map-screen frame's) shows and hides the model-dependent
    // controls and pages, then rebuilds the headings and axes.
    // Every radio group, then every single-value control, then every grid from the
    // image; then the axes, map 1's texts and the charts.
    bool ReadECUBuffer() override;
    // The load axes and cell units of the map grids (FuelScreenLogic's table).
    void SetGridDisplay() override;
    // The fixed headings of the small tables.
    void SetupEditFields() override;
    // Per live datagram: the injection-cycle display.
    void CalcInjectStart() override;
    // Re-reads the two injector-scale edits from the image.
    void ReadInjectorScales() override;
    // Map 1's injector-scale edit, for the scale the ECU Setup screen recomputes.
    TVYKSpinEdit *VEInjectorScaleEdit() const override { return InjectScale; }
    // Per live datagram: the two fuel maps mark which of them is active; the tune
    // analyser's live step.
    void InitialiseMaps() override;

    // ---- the current grid ----
    // The grid the 3-D chart shows (CurrentGrid): chosen by the pages, chart and dot.
    void PageShown(QWidget *Page) override;
    // Change Headings edits map 1's axes: it is offered while map 1 is the current grid.
    void CurrentGridChanged() override;
    void RefreshChart() override;
    void PositionDot() override;
    // The injection-cycle chart from the valve profile.
    void SetInjectionChart();

    // ---- commands ----
    // "Calculate" on the staged-injection page.
    void Button3Click();
    // Connects the screen's buttons, and disables with a reason the commands not built yet.
    void WireCommands();
    // The "Auto Trace" item: the data module's Auto Trace flag follows its tick.
    void AutoTraceClick(bool Checked) override;

    // ---- the tune analyser (FuelTuneAnalyser.cpp) ----
    // One step of the live analysis per live datagram while "Run Analyser" is down,
    // shown or not: the active map's cursor to the live cell, the settle test, and a
    // sample into that cell. InitialiseMaps, which the data module calls once per
    // datagram, runs it last.
    void AutoTuneStep();
    // One pass over the log the log analyser handed over; False when there was none
    // or a field it needs is missing (the message names it).
    bool AutoTuneFromLog();
    // "Auto Tune": the live correction of the active map's current cell.
    void TuneCell();
    // "Apply changes": every cell of the active map towards its target.
    void ApplyTune();
    // Zeroes the hidden grid of tuned cells.
    void ClearTunedCells();
    // Counts and sums per cell, and the settle test.
    const quillon::tuning::TAnalyserCells &AnalyserCells() const { return FCells; }
    const quillon::tuning::TTuneCellState &TuneCellState() const { return FTuneCell; }
    // The map "Apply changes" and "Auto Tune" work on: by the data module's Activemap.
    TVykGrid *ActiveMap() const;
    QToolButton *SpeedButton6 = nullptr;  // "Run Analyser"
    QToolButton *SpeedButton14 = nullptr; // "Auto Tune"
    QCheckBox *Fastread = nullptr;

    // The decisions SetGridDisplay applied last.
    const quillon::tuning::TGridDisplay &GridDisplay() const { return FDisplay; }
    // The injector scales last read from the ECU (raw bytes), which the re-adjust
    // commands compare with.
    uint16_t PreviousInjectScale1 = 0;
    uint16_t PreviousInjectScale2 = 0;
    // A scale written but not yet folded into its map ("Re-Adjust MAP" waits).
    bool ScalePending1 = false;
    bool ScalePending2 = false;

    // ---- parts ----
    TVykGrid *LoadGrid = nullptr;
    TVykGrid *LoadGrid2 = nullptr;
    TVykGrid *AutoTuneGrid = nullptr;
    TVykGrid *ActualGrid = nullptr;
    TVykGrid *SeqInjGrid = nullptr;
    TVykGrid *ThrottleGrid = nullptr;
    TVykGrid *MainETC = nullptr;
    TVykGrid *EthanolETC = nullptr;
    TVykGrid *ICamGrid = nullptr;
    TVykGrid *ECamGrid = nullptr;
    TVykGrid *ICam1Grid = nullptr;
    TVykGrid *ICam2Grid = nullptr;
    TVykGrid *ECam1Grid = nullptr;
    TVykGrid *ECam2Grid = nullptr;
    TVykGrid *FuelOveride = nullptr;
    TVykGrid *EthanolComp = nullptr;
    TVykGrid *FuelAirTempGrid = nullptr;
    TVykGrid *BaroCompGrid = nullptr;
    TVykGrid *FuelFuelTempGrid = nullptr;
    TVykGrid *BatVoltComp = nullptr;
    TVykGrid *PoststartGrid = nullptr;
    TVykGrid *EthPostStartGrid = nullptr;
    TVykGrid *tunedcells = nullptr;
    TVYKSpinEdit *InjectScale = nullptr;
    TVYKSpinEdit *injectscale2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTabWidget *PageControl3 = nullptr;
    QTabWidget *PageControl4 = nullptr;
    QTabWidget *PageControl5 = nullptr;
    QTabWidget *PageControl7 = nullptr;
    // The read-outs of the cursor cell on the 3-D chart (TPSChart).
    QLabel *Label4 = nullptr;
    QLabel *Label24 = nullptr;
    // Cam positions on the "Cam Position settings" page, per live datagram.
    QLabel *ICam1Lable = nullptr;
    QLabel *ICam2Lable = nullptr;
    QLabel *ECam1Lable = nullptr;
    QLabel *ECam2Lable = nullptr;
    QLabel *Label18 = nullptr; // the tune method, on the gauge strip
    QAction *AutoTrace1 = nullptr;
    QAction *ShowCrosshairs1 = nullptr;
    // The injection-cycle chart, and the valve events it was last built from.
    TInjectionChart *chtSequential = nullptr;
    const quillon::tuning::TCycleState &CycleState() const { return FCycle; }

protected:
    void AfterInitializeScreen() override;
    void AfterShow() override;
    void LiveRefresh() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool AutoTraceActive() const override;
    // Map 1's "Show Crosshairs" is ShowCrosshairs1.
    void GridMenuMade(const quillon::screens::TGridMenu &Menu) override;
    // While the log analyser is docked it takes the room the gauges do not use; the
    // splitter comes back to its sizes when it leaves.
    void GiveAnalyserTheRoom(bool Docked);

private:
    void FindParts();
    // GraphPage's chart pages, and the room the docked log analyser takes.
    void BuildCharts();
    // The chart (FuelTuneChart.cpp): the surface on its page, the dot's hooks on the
    // grids, the live cam read-outs.
    TMapSurface *BuildSurface(QWidget *Page);
    // Label4 and Label24 in the chart's corner, each as large as its text.
    void PlaceChartReadOuts();
    void WireChart();
    quillon::tuning::TChartGrid ChartKind(const TVykGrid *Grid) const;
    void ShowCamReadOuts();
    // The analyser (FuelTuneAnalyser.cpp).
    void WireAnalyser();
    void WireAnalyserMenus();
    int AnalyserOption() const;
    // ActualGrid's cell (and the actual table) within its limits; the maps' marks redrawn.
    void SetActualCell(int ACol, int ARow, int Raw);
    // The same without redrawing the maps' cell; true when the value changed.
    bool StoreActualCell(int ACol, int ARow, int Raw);
    void Sample(int ACol, int ARow, double Afr1, double Afr2);
    // The reading of the leanest code the measured cells hold: leaner is no reading.
    double LeanestReading() const;
    void SnapshotHoldValues();
    void SetAutoTuning(bool On);
    void SpeedButton6Click();
    void SpeedButton14Click();
    void SpeedButton4Click();
    void ExcludeCell(TVykGrid *Map);
    void MapReadOuts(TVykGrid *Map, int ACol, int ARow);
    static void ShowReadOut(QLineEdit *Edit, const QString &Text);
    void LoadGridDrawCell(TVykGrid *Map, int ACol, int ARow, QPainter &Canvas, const QRect &Rect);
    // A map's data cell shows its actual-versus-target strip (not the frame of a visited
    // cell): only then does the cell's look depend on the actual value.
    static bool ShowsActualStrip(const TVykGrid &Map, int ACol, int ARow);
    void Button1Click();
    void Button2Click();
    // The map adjustments (FuelTuneAdjust.cpp).
    void WireAdjustments();
    void WireAdjustmentMenus();
    void ReAdjustByScale(TVykGrid *Map);
    void FoldTrim(TVykGrid *Map);
    void CopyMap(TVykGrid *From, TVykGrid *To);
    bool AcceptRemove(bool Column, int Index);
    bool AcceptInsert(bool Column, int Index);
    void ChangeHeadings(TVykGrid *Grid);
    void CreateTuningGrid();
    void WireGrids();
    void WireInjectorScales();
    void BuildMenus();
    void FormCreate();
    // The axis conversions' view of LoadGrid now.
    quillon::tuning::TLoadAxis LoadAxis() const;
    // Map cells: raw to shown and back, by grid.
    double CellShown(const TVykGrid *Grid, int ACol, int ARow, int Raw) const;
    int CellRaw(const TVykGrid *Grid, int ACol, int ARow, double Value) const;
    // The target map depends on map 1 while map 1 is in volumetric efficiency.
    void SetTargetAffectedGrid();
    // A grid's background: silver marks the map that is not active.
    static void SetGridColour(TVykGrid *Grid, const QColor &Colour);
    // Enabled state of the three combos that need the throttle sensor.
    void ApplyThrottleSensorRule();
    int32_t MAPUnits() const;
    int32_t MAPUnits2() const;
    bool FlexFuel() const;
    // The compensation tables, injection timing and cams: conversions, axes, live
    // columns and events (FuelTuneCompensation.cpp, FuelTuneInjection.cpp).
    void WireCompensation();
    void WireInjectionTiming();
    // The dead-time table from a preset of the injector list, written to the ECU.
    void LoadInjectorPreset(int Item);
    // Aspiration, Sensitivity and the boost list follow the throttle sensor.
    void ApplyTransientRule();
    // The cam maps' corner cells name the cams' direction of movement.
    void ShowCamDirections();
    // The live crosshair of a table on show that is not the current grid.
    void RefreshShowingTables();

    quillon::tuning::TFuelScreenHost FHost;
    quillon::tuning::TGridDisplay FDisplay;
    quillon::tuning::TCycleState FCycle;
    quillon::tuning::TAnalyserCells FCells;
    quillon::tuning::TTuneCellState FTuneCell;
    QString FTargetAfrFileName;
    TfrmHeadings *FHeadings = nullptr;
    TfrmCreateGrid *FCreateGrid = nullptr;
    QList<int> FSizesBeforeAnalyser;
    // The injector the tuner chose from the list and has not sent yet (-1: none): its
    // preset fills the dead-time table only when the choice itself is sent.
    int FInjectorChosen = -1;
};
