#pragma once
// TMapScreenFrame: what the two map screens (fuel and ignition) share on top of the
// screen frame:
// - the chart pages in Panel2 (GraphPage, its tabs hidden: the screen picks the page)
//   with the panel the log analyser docks into below them;
// - the strip along the bottom of the gauge panel that says which map is active;
// - the current grid: the one the chart shows, the live display follows and the
//   map-wide commands act on, chosen by the pages the user shows;
// - the grids' pop-up menus with their interpolation, Clear Trace, Auto Trace and
//   crosshair items;
// - the model view, the save with its heading check, and the first sizes of the
//   table pages.
// Each screen says which pages, grids and charts it has; the chart itself (RefreshChart,
// PositionDot) and what a page shows (PageShown) are its own.

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ScreenFrame.h"

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTabWidget;
class TMapSurface;
class TVykGrid;

namespace quillon::screens {

// What a grid's pop-up menu offers.
struct TMapMenuItems
{
    bool ByRow = true;
    bool ByColumn = true;
    bool ClearTrace = true;
    bool AutoTrace = false;
    bool Crosshairs = true;
    bool Chart = true;      // the chart is rebuilt after an interpolation
    bool OnCurrent = false; // interpolation and Clear Trace act on the current grid
    // After Clear Trace: the grid's texts rebuilt and its cells repainted; otherwise
    // only the texts, and only where the menu acts on the current grid.
    bool RedrawAfterClear = false;
    // "Show Crosshairs" turns both directions on or off together; otherwise each
    // direction is inverted on its own.
    bool CrosshairsTogether = false;
};

// A grid's pop-up menu as made, for the items a screen adds after the common ones.
struct TGridMenu
{
    QMenu *Menu = nullptr;
    TVykGrid *Grid = nullptr;
    QAction *AutoTrace = nullptr;  // when the menu has it
    QAction *Crosshairs = nullptr; // when the menu has it
    // Adds an item; its short-cut (none when Keys is null) works while the grid has
    // the focus.
    QAction *Item(const QString &Text, const char *Keys) const;
};

// A chart page of GraphPage: its caption and the chart's object name.
struct TChartPageName
{
    const char *Caption;
    const char *Name;
};

// A heading axis of a map: a raw breakpoint to the shown value and back.
struct THeadingAxis
{
    std::function<double(uint16_t Raw)> Shown;
    std::function<uint16_t(double Shown)> Raw;
};

// How ShowGrid treats the focus.
enum class TGridFocus { Keep, IfEnabled, IfShowing };

class TMapScreenFrame : public TScreenFrame
{
    Q_OBJECT
public:
    TMapScreenFrame(const TScreenKind &Kind, TVykComPort *ComPort1, TControlTable Table, QWidget *AOwner = nullptr);
    ~TMapScreenFrame() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<TTableProblem> Problems;

    // Shows and hides the model-dependent controls and pages, then rebuilds the
    // headings and axes. The link's firmware version counts, not ECUVersion.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // Writes every bound control and grid in creation order; nothing at all when a
    // grid's headings are out of order (the message names the grid).
    bool SaveToECU();

    // ---- the current grid ----
    // Never empty once the screen is made.
    TVykGrid *CurrentGrid() const { return FCurrentGrid; }
    // The show handler of a page (by its widget): the current grid, the chart page.
    virtual void PageShown(QWidget *Page) = 0;
    // The chart of the current grid, and its dot.
    virtual void RefreshChart() = 0;
    virtual void PositionDot() = 0;
    // A typed or stepped cell of the shown map: the chart and its read-outs are
    // drawn again once the key's whole selection has changed.
    void QueueChartRefresh();
    // The "Auto Trace" items: the data module's Auto Trace flag follows their tick.
    virtual void AutoTraceClick(bool Checked) = 0;

    // ---- parts ----
    QTabWidget *GraphPage = nullptr;
    // The map being edited as a surface.
    TMapSurface *TPSChart = nullptr;
    QWidget *AnalyserPanel = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label68 = nullptr;
    QMenu *PopupMenu1 = nullptr; // map 1's, acting on the current grid
    // Every pop-up menu of a grid, by its grid.
    std::vector<std::pair<TVykGrid *, QMenu *>> GridMenus;

protected:
    const TControlTable &Table() const { return FTable; }
    // The screen's Auto Trace flag now.
    virtual bool AutoTraceActive() const = 0;
    // After the current grid changed.
    virtual void CurrentGridChanged() {}

    // GraphPage with a page per chart (MakeChart builds the chart of page Index on
    // it), and below it the panel the log analyser docks into.
    void BuildChartArea(std::span<const TChartPageName> Pages,
                        const std::function<QWidget *(int Index, QWidget *Page)> &MakeChart);
    // Panel1 along the bottom of the gauge panel with Label68 on its left; the
    // gauges keep their own places above it. The strip's layout, for more read-outs.
    QHBoxLayout *BuildGaugePanelStrip(const QString &ActiveText = {});
    // The window's first size, and the table pages' share of it. TypicalMap is the
    // map whose rows the table pages make room for once the screen shows.
    void SizeParts(TVykGrid *TypicalMap);
    // Every map grid of the screen (axes of its own or another map's, cross-hairs,
    // headings the tuner sets) narrowed as the fuel map is: columns as narrow as their
    // texts allow and the fixed column as wide as a load heading, so a typical map's
    // columns fit side by side on whichever page it lies. The tab pages that hold a
    // map, however deep, keep only a narrow margin inside their frames.
    void FitMapColumns();
    // The screen's map grids, as FitMapColumns finds them.
    std::vector<TVykGrid *> MapGrids() const;
    // The table pages as high as the typical map's rows need, the charts above them
    // keeping at least ChartLeastHeight; nothing while the map is not shown.
    void DefaultSplit() override;

    void SetCurrentGrid(TVykGrid *Grid);
    // The current grid with the chart page, the focus, the chart and the dot.
    void ShowGrid(TVykGrid *Grid, std::optional<int> ChartPage, TGridFocus Focus, bool Chart);
    // A page shown on these page controls goes to PageShown, unless the model's view
    // is moving them.
    void WatchPages(std::initializer_list<QTabWidget *> Pages);
    // Whether a page's tab is enabled on its page control.
    static bool PageEnabled(QWidget *Page);
    // The current grid's live cursor follows the gauges, and moves to the live cell
    // while a log is replayed.
    void FollowLive();
    // A map's heading conversions: Across the columns, Down the rows. A column
    // heading comes with its breakpoint in RowBase and no row (ARow 0).
    static void ConvertHeadings(TVykGrid *Grid, const THeadingAxis &Across, const THeadingAxis &Down);
    // A key that moves a grid's cursor redraws the chart when the grid is shown.
    void RefreshChartOnKeys(TVykGrid *Grid);

    TGridMenu AddGridMenu(const char *Name, TVykGrid *Grid, const TMapMenuItems &Items);
    // Map 1's menu, PopupMenu1: it acts on the current grid, and the screen's map
    // commands follow a separator.
    TGridMenu AddMapOneMenu(TVykGrid *Grid, TMapMenuItems Items);
    // Each grid menu once its common items are in.
    virtual void GridMenuMade(const TGridMenu &Menu) { (void)Menu; }
    // "Auto Trace" (Ctrl+A) on a grid's menu, ticked as the flag is when it opens.
    QAction *AddAutoTraceItem(const TGridMenu &Menu);

private:
    TControlTable FTable;
    TVykGrid *FCurrentGrid = nullptr;
    // The model's pages are being shown or hidden: a page control that moves off a
    // hidden page has not shown a page to the user.
    bool FApplyingView = false;
    bool FChartRefreshQueued = false;
    TVykGrid *FTypicalMap = nullptr;
};

} // namespace quillon::screens
