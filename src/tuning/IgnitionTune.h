#pragma once
// TfrmIgnitionTune: the ignition screen. Where the tuner sets spark advance: the two
// ignition maps over engine speed and load, the turbo anti-lag map, the override
// curve, the temperature and ethanol corrections, static timing and crank locking,
// and the global and per-cylinder trims of both maps, with a surface chart of the
// map being edited and live cursors. It owns slot 2 of the screen template and
// stands on the map-screen frame (chart pages, gauge strip, current grid, grid menus)
// and the screen frame below it (gauges, layout, lay-out beside the main window).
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
#include "MapScreenFrame.h"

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

class TfrmIgnitionTune : public quillon::screens::TMapScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmIgnitionTune(TVykComPort *ComPort1, quillon::tuning::TIgnitionScreenHost Host = {},
                              QWidget *AOwner = nullptr);
    ~TfrmIgnitionTune() override;

    // ---- screen operations ----
    // InitializeForm (the map-screen frame's) shows and hides the model-dependent
    // trims and pages, then rebuilds the axes and headings.
    // Every radio group, then every single-value control, then every grid from the
    // image; then the axes and the chart.
    bool ReadECUBuffer() override;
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
    // The map the surface shows (CurrentGrid): chosen by the pages, surface and dot.
    void PageShown(QWidget *Page) override;
    void RefreshChart() override;
    void PositionDot() override;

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
    void AutoTraceClick(bool Checked) override;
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
    // The tables' line charts.
    quillon::screens::TTableChart *Chart_EngTmp = nullptr;
    quillon::screens::TTableChart *Chart_AIR = nullptr;
    quillon::screens::TTableChart *Chart_Eth = nullptr;
    quillon::screens::TTableChart *Chart_Ovr = nullptr;
    QMenu *IgnMap2Popup = nullptr;
    QMenu *AntiLagPopup = nullptr;
    QAction *ChangeHeadings1 = nullptr;
    std::vector<QAction *> AutoTraceItems;
    // The dialogs, made on first use.
    TfrmHeadings *frmHeadings = nullptr;
    TfrmCreateGrid *frmCreateGrid = nullptr;

protected:
    void AfterShow() override;
    void LiveRefresh() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool AutoTraceActive() const override;
    // The maps' "Auto Trace" items are AutoTraceItems.
    void GridMenuMade(const quillon::screens::TGridMenu &Menu) override;
    // Only map 1 has the heading editor.
    void CurrentGridChanged() override;

private:
    void FindParts();
    // The surface and the tables' line charts on GraphPage.
    void BuildCharts();
    void WireGrids();
    void WireTables();
    void WireMapGuards();
    void WireControls();
    void BuildMenus();
    void FormCreate();
    // Each "Re-Adjust MAP" is enabled while its trim is not on the 0 % item.
    void UpdateReadjustButtons();
    // The heading conversions' view of map 1's axis now.
    quillon::tuning::TLoadAxis LoadAxis() const;
    // A map's cell conversion now (map 2 follows the flex-fuel switch).
    quillon::tuning::TCellConversion Conversion(const TVykGrid *Grid) const;
    bool IsMap(const TVykGrid *Grid) const;
    // The temperature table showing on the table pages, if one is.
    TVykGrid *ShowingTable() const;

    quillon::tuning::TIgnitionScreenHost FHost;
    quillon::tuning::TIgnGridDisplay FDisplay;
};
