// The ignition screen's grids: the maps' heading and cell conversions, the tables'
// conversions and live columns, the guards of map 1's inserts and deletes, the
// trims and static timing, the pages that choose the current grid and the chart
// page, the grids' pop-up menus, the surface chart's model, and the map commands
// (re-adjust, new grid, headings, copies).
#include <QAbstractButton>
#include <QAction>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "DialogService.h"
#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "IgnitionTune.h"
#include "MapSurface.h"
#include "NumberFormat.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

#include <QDoubleSpinBox>

using namespace quillon::screens;
using namespace quillon::tuning;

namespace {

// A typed cell as a raw value: the conversion's, held within what the grid's int
// carries (the grid brings it into its limits); text that is not a number keeps the
// raw value the cell had.
template <class ToRaw> void UnCalc(const TVykGrid *G, int ACol, int ARow, const QString &Text, int &Raw, ToRaw Convert)
{
    // Surrounding spaces are trimmed first, so " 12.5 " still parses; text that is not a number
    // gives no value and takes the fallback below.
    const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
    // The converted value is clamped as a 64-bit integer before it is narrowed to int, so no
    // conversion result can overflow the int. For example, 70000 is stored as 65536 and -5 as -1,
    // and the grid then brings the value into its own limits.
    Raw = v ? int(std::clamp<int64_t>(Convert(*v), -1, 0x10000)) : G->GetBaseValue(ACol, ARow);
}

// The chart pages of GraphPage.
enum TChartPage : int { cpSurface = 0, cpEngTemp = 1, cpAirTemp = 2, cpEthanol = 3, cpOverride = 4 };

} // namespace

// ---------------------------------------------------------------- conversions

TLoadAxis TfrmIgnitionTune::LoadAxis() const
{
    // This is built fresh at every call from the ECU version, the ignition load type, the load
    // source, and map 1's current row step and maximum. Headings therefore follow the latest
    // SetGridDisplay without rewiring.
    return IgnLoadAxis(ComPort1()->ECUVersion(), Param(LocIgnLoadType), ComPort1()->ECULoadSource(),
                       IgnitionGrid->ECU_RowHeadInc(), IgnitionGrid->ECU_RowMaxValue());
}

// The anti-lag map has its own conversion pair. Both ignition maps share IgnMapConversion, whose
// flag is true only for map 2 while LocFlexFuel is 1; map 1 and any other grid get false.
TCellConversion TfrmIgnitionTune::Conversion(const TVykGrid *Grid) const
{
    if (Grid == AntiLagGrid) return {AntiLagShown, AntiLagTypedRaw};
    return IgnMapConversion(Grid == IgnitionGrid2 && Param(LocFlexFuel) == 1);
}

bool TfrmIgnitionTune::IsMap(const TVykGrid *Grid) const
{
    // Only the three maps count; the override, temperature and ethanol tables do not.
    return Grid == IgnitionGrid || Grid == IgnitionGrid2 || Grid == AntiLagGrid;
}

// Each of the three maps gets the same wiring: speed and load headings, cell conversions, trace
// framing, dot following and the focus filter. Only map 1 gets the double-click heading editor.
void TfrmIgnitionTune::WireGrids()
{
    // Engine speed across, load down, in map 1's units and formats.
    const THeadingAxis speed{SpeedHeadingShown, SpeedHeadingRaw};
    // Both lambdas call LoadAxis() on every conversion, so a later change of load type or row step
    // takes effect at the next redraw.
    const THeadingAxis load{[this](uint16_t Raw) { return LoadHeadingShown(LoadAxis(), Raw); },
                            [this](double Shown) { return LoadHeadingRaw(LoadAxis(), Shown); }};
    for (TVykGrid *g : {IgnitionGrid, IgnitionGrid2, AntiLagGrid}) {
        ConvertHeadings(g, speed, load);
        // All three maps format their column headings with map 1's display format, not their own.
        g->OnFormatColHeading = [this](int, uint16_t, double Value, QString &Heading) {
            Heading = quillon::FormatFloat(IgnitionGrid->ECU_ColHeadingDisplay(), Value);
        };
        g->OnFormatRowHeading = [this](int, uint16_t, double Value, QString &Heading) {
            // Row headings likewise use map 1's row format for map 2 and the anti-lag map.
            Heading = quillon::FormatFloat(IgnitionGrid->ECU_RowlHeadingDisplay(), Value);
        };
        // Advance in degrees; map 2 follows the flex-fuel switch at every use.
        g->OnCalcCellValue = [this, g](int, int, int BaseValue, double &CalcValue) {
            // Conversion(g) is evaluated at each call, so switching flex fuel changes map 2's
            // shown advance at its next refresh.
            CalcValue = Conversion(g).Shown(uint16_t(BaseValue));
        };
        g->OnUnCalcCellValue = [this, g](int ACol, int ARow, const QString &CellValue, int &CalcValue) {
            // Typed advance goes back to raw through the same conversion's Raw function.
            // Non-numeric text keeps the cell's old raw value.
            UnCalc(g, ACol, ARow, CellValue, CalcValue, Conversion(g).Raw);
        };
        // Any map refresh redraws the surface, which RefreshChart builds from the current grid,
        // not necessarily from g.
        g->OnRefreshevent = [this] { RefreshChart(); };
        // A cell the live cursor has visited is framed in green.
        g->OnDrawCell = [g](int ACol, int ARow, QPainter &Canvas, const QRect &Rect, bool) {
            // A trace value of 0 means the live cursor never visited the cell, so it is left
            // undrawn.
            if (g->GetTraceValue(ACol, ARow) == 0) return;
            Canvas.setPen(QPen(QColor(0, 128, 0), 1));
            Canvas.setBrush(Qt::NoBrush);
            // The rectangle is shrunk by one pixel on the right and bottom so the 1-pixel frame
            // stays inside the cell.
            Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
        };
        // Clicks, keys and entering move the surface's dot to the cursor cell.
        connect(&g->Grid(), &quillon::bound::TStringGrid::CellSelected, this, [this, g](int, int, bool) {
            // Only the grid the surface shows moves the dot; selecting in another map leaves the
            // chart alone.
            if (g == CurrentGrid()) PositionDot();
        });
        RefreshChartOnKeys(g);
        // Focus-in on the map is handled in eventFilter, which also repositions the dot.
        g->installEventFilter(this);
    }
    IgnitionGrid->OnDblClick = [this] { ChangeHeadings(); };
}

void TfrmIgnitionTune::WireTables()
{
    // The override and both temperature tables share the compensation conversion, so their cells
    // read as percent.
    for (TVykGrid *g : {IgnOveride, IgnAirTempGrid, IgnWaterTempGrid}) {
        g->OnCalcCellValue = [](int, int, int BaseValue, double &CalcValue) { CalcValue = IgnCompShown(uint16_t(BaseValue)); };
        g->OnUnCalcCellValue = [g](int ACol, int ARow, const QString &CellValue, int &CalcValue) {
            UnCalc(g, ACol, ARow, CellValue, CalcValue, IgnCompRaw);
        };
    }
    EthanolComp->OnCalcCellValue = [](int, int, int BaseValue, double &CalcValue) {
        CalcValue = EthanolAdvanceShown(uint16_t(BaseValue));
    };
    // The ethanol table converts between raw and advance degrees with its own pair.
    EthanolComp->OnUnCalcCellValue = [this](int ACol, int ARow, const QString &CellValue, int &CalcValue) {
        UnCalc(EthanolComp, ACol, ARow, CellValue, CalcValue, EthanolAdvanceRaw);
    };

    // The temperature tables show the live temperature as a vertical line. The
    // channel reads in the user's unit; the breakpoints are raw, 20 below degrees C.
    const std::pair<TVykGrid *, int> live[] = {{IgnAirTempGrid, AirTempChannel}, {IgnWaterTempGrid, EngineTempChannel}};
    for (const auto &[g, channel] : live) {
        // On these tables the "rpm" gauge index is the temperature channel, and it drives the
        // column crosshair.
        g->SetRpmGaugeIndex(channel);
        g->SetchVertical(true);
        g->SetchHorizontal(false);
        // The live reading arrives in the user's temperature unit. It is turned back into raw
        // terms so it can be placed among the raw breakpoints that SetupEditFields sets to 10
        // (c-1).
        g->OnGetRawColumnValue = [this](double ColValue, double &ReturnValue) {
            ReturnValue = ComPort1()->Convert_From_Temperature(ColValue);
        };
    }
}

// Only map 1 gets these guards; inserts and deletes on map 2 and the anti-lag map go unguarded
// here.
void TfrmIgnitionTune::WireMapGuards()
{
    TVykGrid *g = IgnitionGrid;
    const auto colHeading = [g](int c) { return g->Cells(c, 0); };
    const auto rowHeading = [g](int r) { return g->Cells(0, r); };
    g->OnBeforeRemoveCol = [g, colHeading](int c, bool &Accept) {
        // Checks look at column c-1. A c below 2 is refused silently, and a column whose
        // breakpoint is 0 cannot be removed. The map 1 menu's Delete Column passes Col()+1, so
        // with the cursor on column 3 the guard checks column 3.
        if (c < 2) {
            Accept = false;
        } else if (g->GetColumnRange(c - 1) == 0) {
            quillon::Dialogs().Warning(QStringLiteral("This column can not be removed"));
            Accept = false;
        } else {
            Accept = quillon::Dialogs().YesNo(QStringLiteral("Do you want to remove the ") + colHeading(c - 1) +
                                              QStringLiteral(" Column "));
        }
    };
    // Rows follow the same rule as columns: a row below 2 is refused silently, a zero breakpoint
    // is refused with a warning, and anything else asks for confirmation by heading.
    g->OnBeforeRemoveRow = [g, rowHeading](int r, bool &Accept) {
        if (r < 2) {
            Accept = false;
        } else if (g->GetRowRange(r - 1) == 0) {
            quillon::Dialogs().Warning(QStringLiteral("This row can not be removed"));
            Accept = false;
        } else {
            Accept = quillon::Dialogs().YesNo(QStringLiteral("Do you want to remove the ") + rowHeading(r - 1) +
                                              QStringLiteral(" Row "));
        }
    };
    // Unlike removal, an insert before the first column is refused with a warning. Otherwise the
    // tuner is asked to confirm a column between headings c-1 and c.
    g->OnBeforeInsertCol = [colHeading](int c, bool &Accept) {
        if (c < 2) {
            quillon::Dialogs().Warning(QStringLiteral("Can not insert before the first column"));
            Accept = false;
        } else {
            Accept = quillon::Dialogs().YesNo(QStringLiteral("Do you want to insert a new column between ") +
                                              colHeading(c - 1) + QStringLiteral(" and ") + colHeading(c));
        }
    };
    g->OnBeforeInsertRow = [rowHeading](int r, bool &Accept) {
        if (r < 2) {
            quillon::Dialogs().Warning(QStringLiteral("Can not insert before the first row"));
            Accept = false;
        } else {
            Accept = quillon::Dialogs().YesNo(QStringLiteral("Do you want to insert a new row between ") +
                                              rowHeading(r - 1) + QStringLiteral(" and ") + rowHeading(r));
        }
    };
    // The surface is rebuilt after any change to map 1's shape so it matches the new row and
    // column counts.
    g->OnAfterInsert = [this](int, int) { RefreshChart(); };
    g->OnAfterRemove = [this](int, int) { RefreshChart(); };
}

// Both re-adjust buttons start disabled; only a change of trim re-enables them, through
// UpdateReadjustButtons.
void TfrmIgnitionTune::WireControls()
{
    StaticTiming->OnChange = [this] { StaticTimingChange(); };
    IgnTrim->OnChange = [this] { UpdateReadjustButtons(); };
    igntrim2->OnChange = [this] { UpdateReadjustButtons(); };
    connect(SpeedButton8, &QAbstractButton::clicked, this, [this] { ReadjustMap(1); });
    connect(SpeedButton9, &QAbstractButton::clicked, this, [this] { ReadjustMap(2); });
    SpeedButton8->setEnabled(false);
    SpeedButton9->setEnabled(false);
}

void TfrmIgnitionTune::UpdateReadjustButtons()
{
    // An index of -1 (no selection) or the 0 % item keeps the button disabled.
    SpeedButton8->setEnabled(IgnTrim->ItemIndex() >= 0 && IgnTrim->ItemIndex() != NoIgnTrimItem);
    SpeedButton9->setEnabled(igntrim2->ItemIndex() >= 0 && igntrim2->ItemIndex() != NoIgnTrimItem);
}

// ---------------------------------------------------------------- the current grid and the pages

void TfrmIgnitionTune::CurrentGridChanged()
{
    // ChangeHeadings1 stays null until BuildMenus runs, so calls made before then are skipped.
    if (ChangeHeadings1) ChangeHeadings1->setEnabled(CurrentGrid() == IgnitionGrid);
}

// The page's object name chooses the current grid and the chart page. Names not listed change
// nothing, and a null page is ignored.
void TfrmIgnitionTune::PageShown(QWidget *Page)
{
    if (!Page) return;
    const QString n = Page->objectName();
    const auto is = [&n](const char *Name) { return n == QLatin1String(Name); };
    if (is("TabSheet5")) {
        ShowGrid(IgnitionGrid, cpSurface, TGridFocus::IfShowing, true);
    } else if (is("TabSheet6")) {
        ShowGrid(IgnitionGrid2, cpSurface, TGridFocus::IfShowing, true);
        // Every item of PopupMenu1 is enabled before map 2 becomes current, since that menu acts
        // on the current grid.
        for (QAction *a : PopupMenu1->actions()) a->setEnabled(true);
        SetCurrentGrid(IgnitionGrid2);
    } else if (is("TabSheet7")) {
        SetCurrentGrid(IgnitionGrid);
        // Showing the override page moves the current grid back to map 1 and the chart to the
        // override curve.
        GraphPage->setCurrentIndex(cpOverride);
    } else if (is("TabSheet8")) {
        GraphPage->setCurrentIndex(cpEthanol);
    } else if (is("TabSheet1")) {
        // This outer page holds PageControl5, so the choice is made again from the inner tab's
        // current page.
        PageShown(PageControl5->currentWidget());
    } else if (is("TabSheet3")) {
        GraphPage->setCurrentIndex(cpEngTemp);
    } else if (is("TabSheet4")) {
        GraphPage->setCurrentIndex(cpAirTemp);
    } else if (is("TabSheet12")) {
        // The anti-lag map is shown only when its page is enabled; a disabled page leaves the
        // current grid as it was.
        if (PageEnabled(Page)) ShowGrid(AntiLagGrid, cpSurface, TGridFocus::IfShowing, true);
    }
}

bool TfrmIgnitionTune::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn) {
        auto *g = dynamic_cast<TVykGrid *>(Watched);
        // Only the current grid moves the dot on focus. The event is always passed on, so normal
        // focus handling still happens.
        if (g && g == CurrentGrid()) PositionDot();
    }
    return TScreenFrame::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- surface

void TfrmIgnitionTune::RefreshChart()
{
    TVykGrid *g = CurrentGrid();
    // The chart is skipped before BuildCharts has made TPSChart, and when no grid is current.
    if (!g || !TPSChart) return;
    TSurfaceOptions o;
    const TIgnMap map = g == IgnitionGrid2 ? TIgnMap::Map2 : g == AntiLagGrid ? TIgnMap::AntiLag : TIgnMap::Map1;
    std::tie(o.StartColour, o.EndColour) = SurfacePalette(map);
    // The value axis spans every raw byte, shown.
    if (g->Milliseconds()) {
        const TCellConversion c = Conversion(g);
        o.Min = c.Shown(0);
        o.Max = c.Shown(255);
    } else {
        o.Min = 0;
        o.Max = 255;
    }
    // Loads at every second point from the first, in four decimals in bar; speeds in
    // the map's column format.
    TSurfaceLabelFormat f;
    // Loads get four decimals when pressure is in bar and two otherwise.
    f.RowFormat = ComPort1()->pressConversion() == puBar ? QStringLiteral("0.0000") : QStringLiteral("##0.00");
    f.ColFormat = g->ECU_ColHeadingDisplay();
    f.FirstXLabel = 0;
    f.FirstZLabel = 0;
    TPSChart->SetOptions(o);
    TPSChart->SetGrid(SurfaceGridOf(*g, 1, f));
    // The dot is placed after the new grid is loaded, so it sits on the reloaded data.
    PositionDot();
}

void TfrmIgnitionTune::PositionDot()
{
    if (CurrentGrid() && TPSChart) TPSChart->SetMarks(SurfaceMarksOf(*CurrentGrid()));
}

// ---------------------------------------------------------------- menus

namespace {

// What an ignition grid's pop-up menu offers: Auto Trace on the maps' menus, and
// after Clear Trace the grid drawn again; "Show Crosshairs" turns both directions
// on or off together.
struct TIgnMenuItems : TMapMenuItems
{
    // These flags add to the defaults of TMapMenuItems for every ignition menu unless a caller
    // turns them off.
    TIgnMenuItems()
    {
        AutoTrace = true;
        RedrawAfterClear = true;
        CrosshairsTogether = true;
    }
};

} // namespace

void TfrmIgnitionTune::BuildMenus()
{
    const auto menu = [this](const char *Name, TVykGrid *Grid, const TIgnMenuItems &Items = {}) {
        return AddGridMenu(Name, Grid, Items);
    };

    // Map 1's menu works on the current grid and carries the map commands.
    {
        // The map 1 menu's commands act on CurrentGrid(), so they reach map 2 or the anti-lag map
        // when those are current. The separator at 744 goes into PopupMenu1, before Copy to Map 2.
        const TGridMenu m = AddMapOneMenu(IgnitionGrid, TIgnMenuItems());
        connect(m.Item(QStringLiteral("Create New Tuning Grid"), "Ctrl+Alt+T"), &QAction::triggered, this,
                [this] { CreateNewGrid(); });
        ChangeHeadings1 = m.Item(QStringLiteral("Change Headings"), "Ctrl+Alt+H");
        connect(ChangeHeadings1, &QAction::triggered, this, [this] { ChangeHeadings(); });
        // Delete passes the cursor's column plus one, matching the guard's c-1; insert passes the
        // cursor column itself.
        connect(m.Item(QStringLiteral("Delete Column"), "Shift+Ctrl+C"), &QAction::triggered, this,
                [this] { CurrentGrid()->DeleteColleft(CurrentGrid()->Col() + 1); });
        connect(m.Item(QStringLiteral("Delete Row"), "Shift+Ctrl+R"), &QAction::triggered, this,
                [this] { CurrentGrid()->DeleteRowUp(CurrentGrid()->Row() + 1); });
        connect(m.Item(QStringLiteral("Insert Column"), "Shift+Alt+C"), &QAction::triggered, this,
                [this] { CurrentGrid()->insertColright(CurrentGrid()->Col()); });
        connect(m.Item(QStringLiteral("Insert Row"), "Shift+Alt+R"), &QAction::triggered, this,
                [this] { CurrentGrid()->insertrowDown(CurrentGrid()->Row()); });
        PopupMenu1->addSeparator();
        connect(m.Item(QStringLiteral("Copy to Map 2"), nullptr), &QAction::triggered, this, [this] { CopyToMap2(); });
    }
    {
        const TGridMenu m = menu("IgnMap2Popup", IgnitionGrid2);
        IgnMap2Popup = m.Menu;
        IgnMap2Popup->addSeparator();
        connect(m.Item(QStringLiteral("Copy to Map 1"), nullptr), &QAction::triggered, this, [this] { CopyToMap1(); });
    }
    AntiLagPopup = menu("AntiLagPopup", AntiLagGrid).Menu;

    TIgnMenuItems byRow;
    // The four small tables get menus without by-column editing, trace, auto trace, crosshairs or
    // chart items.
    byRow.ByColumn = byRow.ClearTrace = byRow.AutoTrace = byRow.Crosshairs = byRow.Chart = false;
    const std::pair<const char *, TVykGrid *> tables[] = {{"IgnOverridePopup", IgnOveride},
                                                          {"IgnWaterTempPopup", IgnWaterTempGrid},
                                                          {"IgnAirTempPopup", IgnAirTempGrid},
                                                          {"EthanolCompPopup", EthanolComp}};
    for (const auto &[name, grid] : tables) menu(name, grid, byRow);
}

void TfrmIgnitionTune::GridMenuMade(const TGridMenu &Menu)
{
    // Only menus that carry an Auto Trace item are collected, so the tables' menus add nothing
    // here.
    if (Menu.AutoTrace) AutoTraceItems.push_back(Menu.AutoTrace);
}

void TfrmIgnitionTune::AutoTraceClick(bool Checked)
{
    // The host flag is set only if the host supplied a setter. Every collected item then takes the
    // same tick, so all the maps' menus agree.
    if (FHost.SetAutoTraceActive) FHost.SetAutoTraceActive(Checked);
    for (QAction *a : AutoTraceItems) a->setChecked(Checked);
}

// ---------------------------------------------------------------- commands

void TfrmIgnitionTune::ReadjustMap(int Map)
{
    // Any Map value other than 1 selects map 2 and its trim.
    TVykCombo *trim = Map == 1 ? IgnTrim : igntrim2;
    TVykGrid *g = Map == 1 ? IgnitionGrid : IgnitionGrid2;
    std::vector<uint16_t> cells;
    // Cells are gathered row by row with columns inside, skipping heading row 0 and column 0. The
    // write-back at 793 must walk the same order. With ColCount 4, cell (2,3) sits at index
    // (3-1)*3+(2-1)=7.
    for (int r = 1; r < g->RowCount(); ++r)
        for (int c = 1; c < g->ColCount(); ++c) cells.push_back(g->GetBaseValue(c, r));
    const TTrimFold fold = FoldTrim(cells, trim->ItemIndex(), Conversion(g));
    // A refused fold leaves the map untouched and reloads the trim from the ECU, so the combo
    // shows what is really set.
    if (!fold.Refusal.isEmpty()) {
        // The map stays as it is; the trim shows what the ECU holds.
        quillon::Dialogs().Warning(fold.Refusal);
        trim->ReadFromECU();
        UpdateReadjustButtons();
        return;
    }
    size_t i = 0;
    for (int r = 1; r < g->RowCount(); ++r)
        for (int c = 1; c < g->ColCount(); ++c) g->SetBaseValue(c, r, fold.Cells[i++]);
    // After the folded map is written, the trim goes back to the no-trim item and is written too,
    // which disables this button.
    g->WriteGridtoECU();
    trim->SetItemIndex(NoIgnTrimItem);
    trim->WriteToECU();
    // The adjusted map becomes current so the surface shows its new values.
    SetCurrentGrid(g);
    RefreshChart();
    UpdateReadjustButtons();
}

void TfrmIgnitionTune::CreateNewGrid()
{
    // The new axes are made on the grid that owns them; the maps that share them follow.
    TVykGrid *g = CurrentGrid();
    // When another grid owns the axes, the dialog limits and CreateMAP act on that owner, and the
    // maps sharing its axes follow.
    if (auto *owner = dynamic_cast<TVykGrid *>(g->AxisOwner())) g = owner;
    if (!frmCreateGrid) frmCreateGrid = new TfrmCreateGrid(this);
    TVykComPort &port = *ComPort1();
    frmCreateGrid->RxSpinEdit2->setSingleStep(g->ECU_ColHeadInc());
    // The column range always comes from map 1's maximum, while the step comes from the chosen
    // grid.
    frmCreateGrid->RxSpinEdit2->setRange(0, IgnitionGrid->ECU_ColMaxValue());
    frmCreateGrid->RxSpinEdit4->setSingleStep(g->ECU_RowHeadInc());
    // The row range is changed only when CreateGridRowRange gives one. Since the dialog is kept
    // between uses, it otherwise keeps its previous range.
    if (const auto range = CreateGridRowRange(port.ECUVersion(), Param(LocIgnLoadType), port.ECULoadSource(),
                                              port.pressConversion(), IgnitionGrid->ECU_RowHeadInc()))
        frmCreateGrid->RxSpinEdit4->setRange(range->first, range->second);
    int cols = 0, rows = 0;
    double maxCol = 0, maxRow = 0;
    bool createCols = false, createRows = false;
    if (!frmCreateGrid->ExecuteForm(cols, rows, maxCol, maxRow, createCols, createRows)) return;
    const std::optional<TNewGridEnds> ends = NewGridEnds(LoadAxis(), maxRow, maxCol, IgnitionGrid->ECU_ColMaxValue(),
                                                         cols, rows, createCols, createRows);
    // No ends means the requested grid cannot fit; the tuner is warned and the map is not touched.
    if (!ends) {
        quillon::Dialogs().Warning(NewGridTooSmallText());
        return;
    }
    g->CreateMAP(ends->EndCol, ends->EndRow, cols, rows, createCols, createRows, true);
    RefreshChart();
}

void TfrmIgnitionTune::ChangeHeadings()
{
    TVykGrid *g = CurrentGrid();
    // The heading editor works only when map 1 is current; double clicks elsewhere do nothing.
    if (g != IgnitionGrid) return;
    if (!frmHeadings) frmHeadings = new TfrmHeadings(this);
    // The values as the grid shows its headings.
    frmHeadings->SetHeadingFormats(IgnitionGrid->ECU_ColHeadingDisplay(), IgnitionGrid->ECU_RowlHeadingDisplay());
    const int col = g->Col(), row = g->Row();
    // A cursor on a heading cell opens nothing.
    if (!g->IsDataCell(col, row)) return;
    std::vector<double> cols, rows;
    for (int c = 1; c < g->ColCount(); ++c) cols.push_back(g->ColHeadingValue(c));
    for (int r = 1; r < g->RowCount(); ++r) rows.push_back(g->RowHeadingValue(r));
    const TLoadAxis axis = LoadAxis();
    // The column limits come from the neighbouring breakpoints, the column order, and a span from
    // 0 to the shown maximum speed.
    const THeadingLimits colLimits =
        HeadingLimits(cols, col, g->ECU_DescendingCols(), 0, SpeedHeadingShown(g->ECU_ColMaxValue()));
    // The row limits span the shown loads of raw 0 and raw RowMax on the current load axis.
    const THeadingLimits rowLimits = HeadingLimits(rows, row, g->ECU_DescendingRows(), LoadHeadingShown(axis, 0),
                                                   LoadHeadingShown(axis, axis.RowMax));
    frmHeadings->RxSpinEdit1->setSingleStep(g->ECU_ColHeadInc());
    frmHeadings->RxSpinEdit1->setRange(colLimits.Lower, colLimits.Upper);
    frmHeadings->RxSpinEdit2->setSingleStep(g->ECU_RowHeadInc());
    frmHeadings->RxSpinEdit2->setRange(rowLimits.Lower, rowLimits.Upper);
    // Headings are indexed from 0, so the cursor's column c reads cols[c-1].
    double colValue = cols[size_t(col - 1)], rowValue = rows[size_t(row - 1)];
    if (!frmHeadings->FormExecute(colValue, rowValue)) return;
    // Only what the tuner changed is written: a value left as the form showed it keeps
    // the breakpoint the map holds (which the form may not have been able to show).
    const std::optional<double> newCol = frmHeadings->ColChanged() ? std::optional(colValue) : std::nullopt;
    const std::optional<double> newRow = frmHeadings->RowChanged() ? std::optional(rowValue) : std::nullopt;
    if (!newCol && !newRow) return;
    // SetHeadings reports a refusal itself, so nothing more is done here.
    if (!g->SetHeadings(newCol, newRow)) return; // refused and told; nothing written
    // A non-zero result means the headings are out of sequence. The tuner is warned, and no change
    // notice or chart refresh follows.
    if (g->CheckGridheadings() != 0) {
        quillon::Dialogs().Warning(TVykGrid::OutOfSequenceText());
        return;
    }
    g->TellHeadingsChanged();
    RefreshChart();
}

void TfrmIgnitionTune::CopyToMap2()
{
    // Anything but Yes leaves map 2 untouched.
    if (quillon::Dialogs().Message(QStringLiteral("This will overwrite map 2. Do you want to continue?"),
                                   quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo) != quillon::TMsgResult::Yes)
        return;
    // Map 1's counts bound the loops, and map 2's cells, column breakpoints and row breakpoints
    // are all overwritten before it is written to the ECU.
    for (int c = 1; c < IgnitionGrid->ColCount(); ++c)
        for (int r = 1; r < IgnitionGrid->RowCount(); ++r)
            IgnitionGrid2->SetBaseValue(c, r, IgnitionGrid->GetBaseValue(c, r));
    for (int c = 1; c < IgnitionGrid->ColCount(); ++c) IgnitionGrid2->SetColumnRange(c, IgnitionGrid->GetColumnRange(c));
    for (int r = 1; r < IgnitionGrid->RowCount(); ++r) IgnitionGrid2->SetRowRange(r, IgnitionGrid->GetRowRange(r));
    IgnitionGrid2->WriteGridtoECU();
    // The surface is rebuilt only if it is showing map 2.
    if (CurrentGrid() == IgnitionGrid2) RefreshChart();
}

void TfrmIgnitionTune::CopyToMap1()
{
    if (quillon::Dialogs().Message(QStringLiteral("This will overwrite map 1. Do you want to continue?"),
                                   quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo) != quillon::TMsgResult::Yes)
        return;
    // Only cells are copied to map 1; its breakpoints are kept. Map 2's counts bound the loops.
    for (int c = 1; c < IgnitionGrid2->ColCount(); ++c)
        for (int r = 1; r < IgnitionGrid2->RowCount(); ++r)
            IgnitionGrid->SetBaseValue(c, r, IgnitionGrid2->GetBaseValue(c, r));
    IgnitionGrid->WriteGridtoECU();
    // The surface is rebuilt only if it is showing map 1.
    if (CurrentGrid() == IgnitionGrid) RefreshChart();
}
