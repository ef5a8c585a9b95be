// The fuel screen's map grids: the shared heading conversions, the cell units of
// the two fuel maps and the air/fuel maps, the injector-scale edits, the marking of
// the active map, the pages that choose the current grid and the chart page, and
// the grids' pop-up menus.
#include <QAction>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "FuelTune.h"
#include "NumberFormat.h"
#include "VEInjectorScale.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::tuning;

namespace {

// Base colours for marking the active map. With an active value of 0, map 1 is white and map 2
// silver; with 1 it is the reverse.
const QColor Silver(192, 192, 192);
const QColor White(255, 255, 255);

} // namespace

// ---------------------------------------------------------------- conversions

TLoadAxis TfrmFuelTune::LoadAxis() const
{
    // Built fresh on every call from the ECU's version and load source, the load-type parameter
    // and map 1's row step and maximum. Any heading conversion that goes through it therefore
    // follows map 1's current axis.
    TLoadAxis a;
    a.Version = ComPort1()->ECUVersion();
    a.LoadType = Param(LocFuelLoadType);
    a.LoadSource = ComPort1()->ECULoadSource();
    a.Step = LoadGrid->ECU_RowHeadInc();
    a.RowMax = LoadGrid->ECU_RowMaxValue();
    return a;
}

// Turns a cell's raw count into the value shown. Map 1 follows MAPUnits(): 1 gives milliseconds, 2
// gives efficiency from the host hook and anything else gives the raw count. Map 2 shows flex-fuel
// units when flex fuel is on, otherwise milliseconds or the count. Every other grid shows air/fuel
// ratio.
double TfrmFuelTune::CellShown(const TVykGrid *Grid, int ACol, int ARow, int Raw) const
{
    TVykComPort &port = *ComPort1();
    const uint16_t raw = uint16_t(Raw);
    // The time and efficiency conversions take the row's load breakpoint, not its shown heading.
    if (Grid == LoadGrid) {
        const uint16_t load = LoadGrid->GetRowRange(ARow);
        switch (MAPUnits()) {
        case 1: return port.Calc_To_MS(raw, load);
        case 2:
            // Without the host's efficiency hook every map 1 cell shows 0 in efficiency units.
            if (!FHost.Calc_To_Efficiency) return 0;
            // The efficiency also depends on AutoTuneGrid's ECU value at the same column and row.
            // That is why SetTargetAffectedGrid links the two grids in efficiency units.
            return FHost.Calc_To_Efficiency(ParamWord(LocInjCCPerMin), ParamWord(LocEngCapacity), Param(LocCylinders),
                                            raw, load, AutoTuneGrid->ReadECUValue(ACol, ARow));
        default: return raw;
        }
    }
    if (Grid == LoadGrid2) {
        if (Param(LocFlexFuel) != 0) return FlexCellShown(raw);
        if (MAPUnits2() == 1) return port.Calc_To_MS(raw, LoadGrid2->GetRowRange(ARow));
        return raw;
    }
    // In WireGrids this branch serves AutoTuneGrid and ActualGrid.
    return port.Convert_To_AFR(raw);
}

// The inverse of CellShown, branch for branch. Only the time and efficiency paths go through the
// nearest-count search; raw counts and air/fuel ratios convert directly.
int TfrmFuelTune::CellRaw(const TVykGrid *Grid, int ACol, int ARow, double Value) const
{
    TVykComPort &port = *ComPort1();
    // A time or efficiency takes the count shown nearest it: the conversions truncate,
    // so a value typed as the cell shows it (rounded to its places) would store the
    // count below.
    const auto nearest = [&](int Raw) {
        // Tries only the counts one either side of the converted count. Say count 101 shows as
        // 5.0449 ms, which displays as 5.04, and typing 5.04 converts back to 100. Count 101's
        // shown value is closer to 5.04, so 101 is stored.
        const quillon::bound::TValueRange range = Grid->CellRange();
        int best = Raw;
        double gap = std::abs(CellShown(Grid, ACol, ARow, Raw) - Value);
        for (const int r : {Raw - 1, Raw + 1}) {
            // A neighbour outside the grid's cell range is never chosen.
            if (!range.Contains(r)) continue;
            const double d = std::abs(CellShown(Grid, ACol, ARow, r) - Value);
            // The comparison is strict, so on a tie the converted count stands.
            if (d < gap) {
                gap = d;
                best = r;
            }
        }
        return best;
    };
    if (Grid == LoadGrid) {
        const uint16_t load = LoadGrid->GetRowRange(ARow);
        switch (MAPUnits()) {
        case 1: return nearest(port.Calc_From_MS(Value, load));
        case 2:
            // Without the host's inverse hook, a typed efficiency leaves the cell's raw value
            // unchanged.
            if (!FHost.Calc_From_Efficiency) return Grid->GetBaseValue(ACol, ARow);
            return nearest(FHost.Calc_From_Efficiency(ParamWord(LocInjCCPerMin), ParamWord(LocEngCapacity),
                                                      Param(LocCylinders), Value, load,
                                                      AutoTuneGrid->ReadECUValue(ACol, ARow)));
        default: return int(quillon::Trunc(Value));
        }
    }
    if (Grid == LoadGrid2) {
        if (Param(LocFlexFuel) != 0) return FlexCellRaw(Value);
        if (MAPUnits2() == 1) return nearest(port.Calc_From_MS(Value, LoadGrid2->GetRowRange(ARow)));
        return int(quillon::Trunc(Value));
    }
    return port.Convert_From_AFR(Value);
}

void TfrmFuelTune::WireGrids()
{
    // Engine speed across, load down: the same conversion on every grid with the
    // fuel map's axes.
    const THeadingAxis speed{SpeedHeadingShown, SpeedHeadingRaw};
    // Both directions call LoadAxis() at conversion time rather than capturing it once, so a later
    // change to map 1's load settings reaches every grid listed below.
    const THeadingAxis load{[this](uint16_t Raw) { return LoadHeadingShown(LoadAxis(), Raw); },
                            [this](double Shown) { return LoadHeadingRaw(LoadAxis(), Shown); }};
    for (TVykGrid *g : {LoadGrid, LoadGrid2, AutoTuneGrid, ActualGrid, SeqInjGrid, ThrottleGrid, ICamGrid, ECamGrid})
        ConvertHeadings(g, speed, load);
    // Heading texts in map 1's formats.
    for (TVykGrid *g : {LoadGrid, LoadGrid2, AutoTuneGrid, ActualGrid, ThrottleGrid, ICamGrid, ECamGrid})
        g->OnFormatColHeading = [this](int, uint16_t, double Value, QString &Heading) {
            // Column headings use map 1's display format. MainETC and EthanolETC are left out
            // because WireCompensation gives them their own whole-number column format.
            Heading = quillon::FormatFloat(LoadGrid->ECU_ColHeadingDisplay(), Value);
        };
    for (TVykGrid *g : {LoadGrid, LoadGrid2, AutoTuneGrid, ActualGrid, ThrottleGrid, ICamGrid, ECamGrid, SeqInjGrid,
                        MainETC, EthanolETC})
        g->OnFormatRowHeading = [this](int, uint16_t, double Value, QString &Heading) {
            // Row headings also take map 1's format on the injection, engine-temperature and cam
            // maps.
            Heading = quillon::FormatFloat(LoadGrid->ECU_RowlHeadingDisplay(), Value);
        };
    // Cell units of the fuel maps and the air/fuel maps. Typed text that is not a
    // number leaves the cell's raw value as it is.
    for (TVykGrid *g : {LoadGrid, LoadGrid2, AutoTuneGrid, ActualGrid}) {
        // The same CellShown/CellRaw pair serves all four grids; each handler passes its own grid
        // so the right branch is taken.
        g->OnCalcCellValue = [this, g](int ACol, int ARow, int BaseValue, double &CalcValue) {
            CalcValue = CellShown(g, ACol, ARow, BaseValue);
        };
        g->OnUnCalcCellValue = [this, g](int ACol, int ARow, const QString &CellValue, int &CalcValue) {
            const std::optional<double> v = quillon::StrToFloat(CellValue.trimmed());
            // Surrounding spaces are trimmed before parsing.
            CalcValue = v ? CellRaw(g, ACol, ARow, *v) : g->GetBaseValue(ACol, ARow);
        };
        // Every refresh of these grids also redraws the chart.
        g->OnRefreshevent = [this] { RefreshChart(); };
    }

    // The active map, once per live datagram.
    LoadGrid->OnInitialiseObject = [this](quillon::bound::TVykGridLogic *) {
        // A host with no Activemap hook is treated as running active map 0.
        const uint32_t active = FHost.Activemap ? FHost.Activemap() : 0;
        SetGridColour(LoadGrid, active == 1 ? Silver : White);
        // This is re-run with each datagram, so a change of map 1's units reaches AutoTuneGrid's
        // link within one datagram.
        SetTargetAffectedGrid();
    };
    LoadGrid2->OnInitialiseObject = [this](quillon::bound::TVykGridLogic *) {
        const bool flex = FlexFuel();
        // Map 2 keeps the units SetGridDisplay chose for it; flex fuel only adds them.
        LoadGrid2->SetMilliseconds(flex || FDisplay.Map2Milliseconds);
        if (flex) {
            // In flex fuel the cell limit drops to 200. The early return skips the colour update,
            // so map 2 keeps whatever colour it had last.
            LoadGrid2->SetECU_UpperLimit(200);
            return;
        }
        LoadGrid2->SetECU_UpperLimit(255);
        const uint32_t active = FHost.Activemap ? FHost.Activemap() : 0;
        SetGridColour(LoadGrid2, active != 0 ? White : Silver);
    };

    // Entering these grids makes them current.
    for (TVykGrid *g : {SeqInjGrid, ICam1Grid, ICam2Grid, ECam1Grid, ECam2Grid}) g->installEventFilter(this);
    PageControl1->tabBar()->installEventFilter(this);
    PageControl5->tabBar()->installEventFilter(this);
}

// Called once per datagram for each map, so it returns early when the base colour already matches.
// The palette is then set only when the active map switches.
void TfrmFuelTune::SetGridColour(TVykGrid *Grid, const QColor &Colour)
{
    QPalette p = Grid->palette();
    if (p.color(QPalette::Base) == Colour) return;
    p.setColor(QPalette::Base, Colour);
    Grid->setPalette(p);
}

void TfrmFuelTune::SetTargetAffectedGrid()
{
    // Volumetric-efficiency cells of map 1 depend on the target ratio.
    AutoTuneGrid->SetAffectedGrid(MAPUnits() == 2 ? LoadGrid : nullptr);
}

// ---------------------------------------------------------------- injector scales

void TfrmFuelTune::WireInjectorScales()
{
    // Evaluated at each use, so a different ECU version or model changes the scale's units without
    // rewiring.
    const auto tenths = [this] { return ScaleInTenths(ComPort1()->ECUVersion(), ComPort1()->ECUModel()); };
    // Wires one injector-scale edit. It sets the text conversion both ways and records the last
    // value read from the ECU into *Previous.
    const auto units = [this, tenths](TVYKSpinEdit *Scale, uint16_t *Previous) {
        Scale->OnCalcBaseValue = [tenths](uint16_t Raw, QString &Text) { Text = InjectorScaleText(tenths(), Raw); };
        Scale->OnCalcValueBase = [tenths](uint16_t &Raw, const QString &Text) {
            const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
            if (!v) throw std::invalid_argument("not a number");
            // A typed scale beyond the byte is refused, not held at its end.
            const double top = tenths() ? 25.5 : 255;
            if (*v < 0 || quillon::bound::TruncEntered(tenths() ? *v * 10 : *v) > 255)
                throw quillon::bound::ERangeError(quillon::bound::RangeErrorText(0, top, tenths() ? 1 : 0));
            Raw = InjectorScaleRaw(tenths(), *v);
        };
        // The scale read from the ECU is what the re-adjust commands compare with.
        TOnReadFromECU get = Scale->OnReadFromECU;
        Scale->OnReadFromECU = [this, get, Previous](uint16_t &DataValue) {
            if (get) get(DataValue);
            // A failed read leaves the previous value as it was, so a lost reply cannot make a
            // later write look like a change.
            if (!ComPort1()->ReadError) *Previous = DataValue;
        };
    };
    units(InjectScale, &PreviousInjectScale1);
    units(injectscale2, &PreviousInjectScale2);

    QWidget *readjust1 = Components.Widget(QStringLiteral("SpeedButton1"));
    QWidget *readjust2 = Components.Widget(QStringLiteral("SpeedButton10"));
    InjectScale->OnAfterWritetoECU = [this, readjust1] {
        // The re-adjust command is pending whenever the written parameter differs from the last
        // value read. Writing back the original value clears the pending state.
        ScalePending1 = Param(LocInjectorScale1) != PreviousInjectScale1;
        // Map 1's button is enabled only outside efficiency units (MAPUnits() below 2), and it
        // stays hidden either way. Map 2's button below has no such condition.
        if (ScalePending1 && MAPUnits() < 2) readjust1->setEnabled(true);
    };
    injectscale2->OnAfterWritetoECU = [this, readjust2] {
        ScalePending2 = Param(LocInjectorScale2) != PreviousInjectScale2;
        if (ScalePending2) readjust2->setEnabled(true);
    };
    // In VE tuning a new injector flow sets map 1's scale for 100 % efficiency.
    Components.As<TVYKSpinEdit>(QStringLiteral("InjCCPerMin"))->OnAfterWritetoECU = [this] {
        // Only in efficiency units (MAPUnits() == 2) does a new injector flow rewrite map 1's
        // scale.
        if (MAPUnits() == 2) quillon::screens::WriteVEInjectorScale(*InjectScale, *ComPort1(), FHost.Calc_InjScale, true);
    };

    // The re-adjust buttons wait for a change; map 1's stays out of sight.
    readjust1->hide();
    // All four buttons start disabled; only the two scale writes above enable any of them.
    for (const char *name : {"SpeedButton1", "SpeedButton7", "SpeedButton10", "SpeedButton11"})
        Components.Widget(QLatin1String(name))->setEnabled(false);
}

// ---------------------------------------------------------------- the current grid and the pages

void TfrmFuelTune::PageShown(QWidget *Page)
{
    // A null page is ignored.
    if (!Page) return;
    const QString n = Page->objectName();
    const auto is = [&n](const char *Name) { return n == QLatin1String(Name); };
    if (is("TabSheet17")) {
        ShowGrid(LoadGrid, 0, TGridFocus::IfEnabled, true);
        for (QAction *a : PopupMenu1->actions()) a->setEnabled(true);
        if (FlexFuel()) Label68->setText(QStringLiteral("Map 1 for normal fuel"));
    } else if (is("TabSheet18")) {
        ShowGrid(LoadGrid2, 0, TGridFocus::IfEnabled, true);
        if (FlexFuel()) Label68->setText(QStringLiteral("Map 2 ethanol content compensation"));
    } else if (is("TabSheet5")) {
        // The outer fuel page passes control to its inner page, but only when that inner page is
        // one of the two fuel-map pages. Any other inner page changes nothing.
        QWidget *sub = PageControl4->currentWidget();
        if (sub && (sub->objectName() == QLatin1String("TabSheet17") || sub->objectName() == QLatin1String("TabSheet18")))
            PageShown(sub);
    } else if (is("TabSheet10")) {
        // The auto-tune and measured pages make their grid current only while the page is enabled.
        if (PageEnabled(Page)) ShowGrid(AutoTuneGrid, 0, TGridFocus::IfEnabled, true);
    } else if (is("TabSheet2")) {
        if (PageEnabled(Page)) ShowGrid(ActualGrid, 0, TGridFocus::IfEnabled, true);
    } else if (is("TabSheet13")) {
        ShowGrid(LoadGrid, 0, TGridFocus::Keep, true);
    } else if (is("TabSheet14")) {
        ShowGrid(LoadGrid2, 0, TGridFocus::Keep, true);
    } else if (is("TabSheet15")) {
        ShowGrid(ThrottleGrid, 0, TGridFocus::IfEnabled, true);
    } else if (is("TabSheet7")) {
        // The engine-temperature container page sets MainETC as current without showing it. Its
        // inner pages below show the grid.
        SetCurrentGrid(MainETC);
    } else if (is("ETCMainPage")) {
        ShowGrid(MainETC, 0, TGridFocus::IfEnabled, true);
    } else if (is("ETCEthanolPage")) {
        ShowGrid(EthanolETC, 0, TGridFocus::IfEnabled, true);
    } else if (is("TabSheet9")) {
        ShowGrid(SeqInjGrid, 1, TGridFocus::Keep, false);
    } else if (is("ICamPage")) {
        SetCurrentGrid(ICamGrid);
    } else if (is("ECamPage")) {
        SetCurrentGrid(ECamGrid);
    } else if (is("TabSheet33")) {
        // Index 1 is the page CalcInjectStart requires before it moves the cycle chart with live
        // data.
        GraphPage->setCurrentIndex(1);
    } else {
        // The one-row tables show their line charts.
        const std::pair<const char *, int> charts[] = {{"TabSheet6", 2},  {"TabSheet4", 3},  {"TabSheet8", 4},
                                                       {"InjBatComp", 5}, {"TabSheet23", 6}, {"TabSheet3", 7}};
        // Each one-row table's page selects that table's chart page. A page not listed here leaves
        // GraphPage where it was.
        for (const auto &[page, chart] : charts)
            if (is(page)) GraphPage->setCurrentIndex(chart);
    }
}

void TfrmFuelTune::GiveAnalyserTheRoom(bool Docked)
{
    // On undocking, the sizes saved at docking are restored once and then forgotten.
    if (!Docked) {
        if (!FSizesBeforeAnalyser.isEmpty()) Panel13->setSizes(FSizesBeforeAnalyser);
        FSizesBeforeAnalyser.clear();
        return;
    }
    // Sizes are saved only when none are held, so a repeated dock keeps the layout from before the
    // first one.
    if (FSizesBeforeAnalyser.isEmpty()) FSizesBeforeAnalyser = Panel13->sizes();
    // The gauge panel keeps what its gauges cover (its strip's own width at least);
    // the docked analyser takes the rest.
    int used = Panel1 ? Panel1->minimumSizeHint().width() : 0;
    for (const TGaugeForm *g : GaugeForms)
        if (g && g->isVisible()) used = std::max(used, g->geometry().right() + 1);
    // The gauge side is clamped to between 1 pixel and half the usable width. For 1000 usable
    // pixels, gauges reaching 620 get 500 and the analyser 500, while gauges reaching 300 get 300
    // and the analyser 700.
    const int total = Panel13->width() - Panel13->handleWidth();
    const int gauges = std::clamp(used, 1, std::max(1, total / 2));
    Panel13->setSizes({gauges, std::max(1, total - gauges)});
}

bool TfrmFuelTune::eventFilter(QObject *Watched, QEvent *Event)
{
    // The analyser panel's show and hide events resize the splitter; this runs before the focus
    // checks.
    if (Watched == AnalyserPanel && (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
        GiveAnalyserTheRoom(Event->type() == QEvent::ShowToParent);
    // Focus arriving on a watched grid or tab bar sets the current grid the way opening its page
    // would.
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == SeqInjGrid) {
            PageShown(Components.Widget(QStringLiteral("TabSheet9")));
        } else if (Watched == PageControl5->tabBar()) {
            PageShown(PageControl5->currentWidget());
        } else if (Watched == PageControl1->tabBar()) {
            // Focus on PageControl1's tab bar moves on to the measured map.
            ActualGrid->setFocus();
        } else {
            for (TVykGrid *g : {ICam1Grid, ICam2Grid, ECam1Grid, ECam2Grid})
                if (Watched == g) SetCurrentGrid(g);
        }
    }
    // No event is consumed here; the base frame's filter gives the answer.
    return TScreenFrame::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- menus

namespace {

// What a fuel grid's pop-up menu offers: Auto Trace only on map 1's, after its map
// commands.
struct TMenuItems : TMapMenuItems
{
};

} // namespace

void TfrmFuelTune::BuildMenus()
{
    // A menu built with no item set gets TMenuItems' defaults.
    const auto menu = [this](const char *Name, TVykGrid *Grid, const TMenuItems &Items = {}) {
        return AddGridMenu(Name, Grid, Items);
    };

    // Map 1's menu works on the current grid and carries the map commands.
    {
        const TGridMenu m = AddMapOneMenu(LoadGrid, TMenuItems{});
        const std::pair<const char *, const char *> commands[] = {
            {"Create New Tuning Grid", "Ctrl+Alt+T"}, {"Change Headings", "Ctrl+Alt+H"},
            {"Delete Column", "Shift+Ctrl+C"},        {"Delete Row", "Shift+Ctrl+R"},
            {"Insert Column", "Shift+Alt+C"},         {"Insert Row", "Shift+Alt+R"},
            {"Copy to Map 2", nullptr}};
        // Every map command has a shortcut except Copy to Map 2.
        for (const auto &[text, keys] : commands) m.Item(QLatin1String(text), keys);
        PopupMenu1->addSeparator();
        // The Auto Trace item is kept so its check state can be set and read later.
        AutoTrace1 = AddAutoTraceItem(m);
        m.Item(QStringLiteral("Show Tune Analyser"), nullptr)->setCheckable(true);
    }
    {
        const TGridMenu m = menu("LoadGrid2PopUp", LoadGrid2);
        m.Menu->addSeparator();
        m.Item(QStringLiteral("Copy to Map 1"), nullptr);
        m.Item(QStringLiteral("Show Tune Analyser"), nullptr)->setCheckable(true);
    }
    const std::pair<const char *, TVykGrid *> maps[] = {
        {"AutoTuneGridPopup", AutoTuneGrid}, {"SequGridPopup", SeqInjGrid}, {"ThrottleGridPopup", ThrottleGrid},
        {"MainECTPopup", MainETC},           {"EthanolETCPopup", EthanolETC}, {"InletCamPopup", ICamGrid},
        {"ExhaustCamPopup", ECamGrid}};
    for (const auto &[name, grid] : maps) menu(name, grid);
    // Among the four cam temperature grids, only the two inlet ones get a menu here, and those
    // menus have no clear-trace or chart items.
    TMenuItems camTemp;
    camTemp.ClearTrace = false;
    camTemp.Chart = false;
    menu("ICam1Menu", ICam1Grid, camTemp);
    menu("ICam2Menu", ICam2Grid, camTemp);
    TMenuItems byRow;
    // The one-row tables drop the column, clear-trace, crosshair and chart items.
    byRow.ByColumn = byRow.ClearTrace = byRow.Crosshairs = byRow.Chart = false;
    const std::pair<const char *, TVykGrid *> tables[] = {{"FuelOverridePopup", FuelOveride},
                                                          {"EthanolCompPopup", EthanolComp},
                                                          {"FuelAirTempGridPopup", FuelAirTempGrid},
                                                          {"BaroCompGridPopup", BaroCompGrid},
                                                          {"FuelFuelTempGridPopUp", FuelFuelTempGrid}};
    for (const auto &[name, grid] : tables) menu(name, grid, byRow);
    // The measured map's own interpolation.
    TMenuItems actual;
    // The measured map keeps its column and chart items but has no clear-trace or crosshair items.
    actual.ClearTrace = actual.Crosshairs = false;
    menu("ActualGridPopup", ActualGrid, actual);
}

void TfrmFuelTune::GridMenuMade(const TGridMenu &Menu)
{
    // Only map 1's crosshair item is kept, and only when its menu made one.
    if (Menu.Grid == LoadGrid && Menu.Crosshairs) ShowCrosshairs1 = Menu.Crosshairs;
}

void TfrmFuelTune::AutoTraceClick(bool Checked)
{
    // Without the host hook, checking Auto Trace changes only the menu item.
    if (FHost.SetAutoTraceActive) FHost.SetAutoTraceActive(Checked);
}
