#pragma once
// TfrmIgnitionTune: the ignition screen. Where the tuner sets spark advance: the two
// ignition maps over engine speed and load, the turbo anti-lag map, the override
// curve, the temperature and ethanol corrections, static timing and crank locking,
// and the global and per-cylinder trims of both maps, with a surface chart of the
// map being edited and live cursors. It owns slot 2 of the screen template and
// stands on the screen frame (gauges, layout, lay-out beside the main window).
//
// Its controls are the rows of IgnitionScreenTable (bound to the link's accessors
// by name); what the rows cannot say is wired here: the maps' heading and cell
// conversions, the tables' fixed headings and live columns, the pages' current-grid
// handling, the grids' pop-up menus with the new-grid and heading dialogs, the
// static timing and the trim folding. The decisions live in IgnitionScreenLogic.h.

#include <memory>
#include <optional>
#include <vector>

#include "IgnitionScreenHost.h"
#include "IgnitionScreenLogic.h"
#include "ScreenFrame.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class TfrmCreateGrid;
class TfrmHeadings;
class TVykGrid;
class TVYKSpinEdit;
class TVykCombo;
class QAbstractButton;
class TMapSurface;
namespace quillon::screens {
class TTableChart;
}

class TfrmIgnitionTune : public quillon::screens::TScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmIgnitionTune(TVykComPort *ComPort1, quillon::tuning::TIgnitionScreenHost Host = {},
                              QWidget *AOwner = nullptr);
    ~TfrmIgnitionTune() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<quillon::screens::TTableProblem> Problems;

    // ---- screen operations ----
    // Shows and hides the model-dependent trims and pages, then rebuilds the axes and
    // headings. The link's firmware version counts, not ECUVersion.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // Every radio group, then every single-value control, then every grid from the
    // image; then the axes and the chart.
    bool ReadECUBuffer() override;
    // Writes every bound control and grid in creation order; nothing at all when a
    // grid's headings are out of order (the message names the grid).
    bool SaveToECU();
    // The load axis of the three maps (ComputeIgnGridDisplay). Also called by the ECU
    // Setup screen when the ignition load source changes.
    void SetGridDisplay() override;
    // The fixed headings of the small tables.
    void SetupEditFields() override;
    // Per live datagram: the maps' active marking (they have none to show).
    void InitialiseMaps() override;
    // Auto Trace: the current grid's cursor to the live cell.
    void AutoTraceKeyPress() override;

    // ---- the current grid ----
    // The map the surface shows, the live display refreshes and the map-wide commands
    // act on; never empty.
    TVykGrid *CurrentGrid() const { return FCurrentGrid; }
    // The show handler of a page (by its widget): the current grid, the chart page.
    void PageShown(QWidget *Page);
    // The surface of the current grid, and its dot.
    void RefreshChart();
    void PositionDot();
    // A typed or stepped cell of the shown map: the surface and its read-outs are
    // drawn again once the key's whole selection has changed.
    void QueueChartRefresh();

    // ---- commands ----
    // "Re-Adjust MAP" of map 1 (SpeedButton8) and map 2 (SpeedButton9).
    void ReadjustMap(int Map);
    // "Create New Tuning Grid" on the current grid.
    void CreateNewGrid();
    // The heading editor on the current cell of map 1.
    void ChangeHeadings();
    // "Copy to Map 2" and "Copy to Map 1".
    void CopyToMap2();
    void CopyToMap1();
    // The "Auto Trace" items: the data module's Auto Trace flag follows their tick.
    void AutoTraceClick(bool Checked);
    // A changed static timing: the wrap, the igniter rule and Label2.
    void StaticTimingChange();

    // The decisions SetGridDisplay applied last.
    const quillon::tuning::TIgnGridDisplay &GridDisplay() const { return FDisplay; }

    // ---- parts ----
    TVykGrid *IgnitionGrid = nullptr;
    TVykGrid *IgnitionGrid2 = nullptr;
    TVykGrid *AntiLagGrid = nullptr;
    TVykGrid *IgnOveride = nullptr;
    TVykGrid *EthanolComp = nullptr;
    TVykGrid *IgnWaterTempGrid = nullptr;
    TVykGrid *IgnAirTempGrid = nullptr;
    TVykCombo *IgnTrim = nullptr;
    TVykCombo *igntrim2 = nullptr;
    QAbstractButton *SpeedButton8 = nullptr;
    QAbstractButton *SpeedButton9 = nullptr;
    TVYKSpinEdit *StaticTiming = nullptr;
    TVYKSpinEdit *LockDeg = nullptr;
    QLabel *Label2 = nullptr;
    QTabWidget *PageControl5 = nullptr;
    QTabWidget *PageControl6 = nullptr;
    QTabWidget *GraphPage = nullptr;
    TMapSurface *TPSChart = nullptr;
    // The tables' line charts.
    quillon::screens::TTableChart *Chart_EngTmp = nullptr;
    quillon::screens::TTableChart *Chart_AIR = nullptr;
    quillon::screens::TTableChart *Chart_Eth = nullptr;
    quillon::screens::TTableChart *Chart_Ovr = nullptr;
    QWidget *AnalyserPanel = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label68 = nullptr;
    QMenu *PopupMenu1 = nullptr;     // map 1's, acting on the current grid
    QMenu *IgnMap2Popup = nullptr;
    QMenu *AntiLagPopup = nullptr;
    QAction *ChangeHeadings1 = nullptr;
    std::vector<QAction *> AutoTraceItems;
    // Every pop-up menu of a grid, by its grid.
    std::vector<std::pair<TVykGrid *, QMenu *>> GridMenus;
    // The dialogs, made on first use.
    TfrmHeadings *frmHeadings = nullptr;
    TfrmCreateGrid *frmCreateGrid = nullptr;

protected:
    void AfterShow() override;
    void LiveRefresh() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FindParts();
    void BuildGaugePanelStrip();
    void BuildChartArea();
    void WireGrids();
    void WireTables();
    void WireMapGuards();
    void WireControls();
    void WirePages();
    void BuildMenus();
    void FormCreate();
    void ShowGrid(TVykGrid *Grid, std::optional<int> ChartPage, bool Chart);
    // The current grid; the heading editor's item follows it.
    void SetCurrentGrid(TVykGrid *Grid);
    // Each "Re-Adjust MAP" is enabled while its trim is not on the 0 % item.
    void UpdateReadjustButtons();
    // The heading conversions' view of map 1's axis now.
    quillon::tuning::TLoadAxis LoadAxis() const;
    // A map's cell conversion now (map 2 follows the flex-fuel switch).
    quillon::tuning::TCellConversion Conversion(const TVykGrid *Grid) const;
    bool IsMap(const TVykGrid *Grid) const;
    // The temperature table showing on the table pages, if one is.
    TVykGrid *ShowingTable() const;
    bool AutoTraceActive() const;

    quillon::tuning::TIgnitionScreenHost FHost;
    quillon::screens::TControlTable FTable;
    quillon::tuning::TIgnGridDisplay FDisplay;
    TVykGrid *FCurrentGrid = nullptr;
    // The model's pages are being shown or hidden: a page control that moves off a
    // hidden page has not shown a page to the user.
    bool FApplyingView = false;
    bool FChartRefreshQueued = false;
};
