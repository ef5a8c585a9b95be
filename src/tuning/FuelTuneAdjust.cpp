// The fuel screen's whole-map commands: re-scaling a map to a new injector scale,
// folding a fuel trim into its map, copying one map over the other, the guards of
// inserting and removing breakpoints, the heading editor and a new tuning grid. The
// decisions are in FuelAdjust.h.
#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include "DialogService.h"
#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "FuelAdjust.h"
#include "FuelTune.h"
#include "ModalRunner.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "link/accessors/AccessorRow.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::tuning;

namespace {

// Returns the first action whose text matches exactly, so two items with the same text would leave
// the second unreachable; it returns null when nothing matches.
QAction *MenuItem(QMenu *Menu, const char *Text)
{
    // A null menu is allowed, since the search for the LoadGrid2PopUp menu by object name can come
    // back empty; that case returns null instead of reading from a missing menu.
    if (Menu)
        for (QAction *a : Menu->actions())
            if (a->text() == QLatin1String(Text)) return a;
    return nullptr;
}

} // namespace

// Connects each map's re-adjust and fold buttons, ties the fold buttons to their trim combos, and
// hooks map 1's insert, remove and double-click events to the guards and the heading editor below.
void TfrmFuelTune::WireAdjustments()
{
    const auto tool = [this](const char *Name) { return Components.As<QToolButton>(QLatin1String(Name)); };
    // SpeedButton1 and SpeedButton10 re-scale map 1 and map 2; SpeedButton7 and SpeedButton11 fold
    // map 1's and map 2's trims.
    connect(tool("SpeedButton1"), &QToolButton::clicked, this, [this] { ReAdjustByScale(LoadGrid); });
    connect(tool("SpeedButton10"), &QToolButton::clicked, this, [this] { ReAdjustByScale(LoadGrid2); });
    connect(tool("SpeedButton7"), &QToolButton::clicked, this, [this] { FoldTrim(LoadGrid); });
    connect(tool("SpeedButton11"), &QToolButton::clicked, this, [this] { FoldTrim(LoadGrid2); });
    // A trim's fold waits for a trim other than 0 %.
    const std::pair<const char *, const char *> trims[] = {{"FuelTrim", "SpeedButton7"}, {"fueltrim2", "SpeedButton11"}};
    // Each trim combo enables its own fold button. An index of -1 (nothing chosen) or
    // NoFuelTrimItem disables it, so a fold is only offered while a real trim is selected.
    for (const auto &[combo, button] : trims) {
        TVykCombo *c = Components.As<TVykCombo>(QLatin1String(combo));
        QToolButton *b = tool(button);
        connect(c, &QComboBox::currentIndexChanged, b, [b](int Index) { b->setEnabled(Index >= 0 && Index != NoFuelTrimItem); });
    }

    // Insert and remove on map 1 (and the grids after it) ask map 1's guards.
    LoadGrid->OnBeforeRemoveCol = [this](int Index, bool &Accept) { Accept = AcceptRemove(true, Index); };
    // Each guard sets Accept from AcceptRemove or AcceptInsert. The Column flag is true for the
    // column events and false for the row events.
    LoadGrid->OnBeforeRemoveRow = [this](int Index, bool &Accept) { Accept = AcceptRemove(false, Index); };
    LoadGrid->OnBeforeInsertCol = [this](int Index, bool &Accept) { Accept = AcceptInsert(true, Index); };
    LoadGrid->OnBeforeInsertRow = [this](int Index, bool &Accept) { Accept = AcceptInsert(false, Index); };
    // After a breakpoint is inserted or removed, the 3-D chart is rebuilt so it follows the new
    // shape of the grid.
    LoadGrid->OnAfterInsert = [this](int, int) { RefreshChart(); };
    LoadGrid->OnAfterRemove = [this](int, int) { RefreshChart(); };
    // A double-click always edits map 1's headings, whichever grid is current.
    LoadGrid->OnDblClick = [this] { ChangeHeadings(LoadGrid); };
}

// Wires the grid pop-up items by their text. Each lambda reads CurrentGrid() when it fires, so one
// menu serves whichever grid is current. The delete items pass the cursor's index plus one, while
// the insert items pass the index unchanged.
void TfrmFuelTune::WireAdjustmentMenus()
{
    const std::pair<const char *, std::function<void()>> items[] = {
        {"Delete Column", [this] { CurrentGrid()->DeleteColleft(CurrentGrid()->Col() + 1); }},
        {"Delete Row", [this] { CurrentGrid()->DeleteRowUp(CurrentGrid()->Row() + 1); }},
        {"Insert Column", [this] { CurrentGrid()->insertColright(CurrentGrid()->Col()); }},
        {"Insert Row", [this] { CurrentGrid()->insertrowDown(CurrentGrid()->Row()); }},
        {"Change Headings", [this] {
             // Runs only while map 1 is current. This matches CurrentGridChanged, which disables
             // the item for every other grid.
             if (CurrentGrid() == LoadGrid) ChangeHeadings(LoadGrid);
         }},
        {"Create New Tuning Grid", [this] { CreateTuningGrid(); }},
        {"Copy to Map 2", [this] { CopyMap(LoadGrid, LoadGrid2); }},
    };
    // An item whose text is not found in PopupMenu1 is skipped and left unconnected.
    for (const auto &[text, run] : items)
        if (QAction *a = MenuItem(PopupMenu1, text)) connect(a, &QAction::triggered, this, run);
    // "Copy to Map 1" lives on map 2's own menu, which is found by object name; if that menu or
    // the item is absent, no connection is made.
    if (QAction *a = MenuItem(findChild<QMenu *>(QStringLiteral("LoadGrid2PopUp")), "Copy to Map 1"))
        connect(a, &QAction::triggered, this, [this] { CopyMap(LoadGrid2, LoadGrid); });
}

// Called when the current grid changes, so the "Change Headings" item is only enabled while map 1
// is current.
void TfrmFuelTune::CurrentGridChanged()
{
    if (QAction *a = MenuItem(PopupMenu1, "Change Headings")) a->setEnabled(CurrentGrid() == LoadGrid);
}

// ---------------------------------------------------------------- re-scale and folds

void TfrmFuelTune::ReAdjustByScale(TVykGrid *Map)
{
    const bool map1 = Map == LoadGrid;
    // The scale now in the image is compared with the one recorded when the map last took a scale;
    // RescaleFactor turns the pair into the factor applied to every cell.
    const uint16_t now = Param(map1 ? LocInjectorScale1 : LocInjectorScale2);
    uint16_t &previous = map1 ? PreviousInjectScale1 : PreviousInjectScale2;
    const double f = RescaleFactor(previous, now);
    // TestPercentChange counts the cells the factor would push past their limits. Any such cell
    // stops the re-scale with a message; the map and the recorded scale stay as they were.
    if (const int n = Map->TestPercentChange(f); n > 0) {
        quillon::Dialogs().ShowMessage(SaturationText(n));
        return;
    }
    Map->TrimGrid(f);
    // The recorded scale moves on only after the cells are trimmed, so the next re-scale is
    // measured from the scale the map now holds.
    previous = now;
    (map1 ? ScalePending1 : ScalePending2) = false;
    SetCurrentGrid(Map);
    RefreshChart();
    // The button is disabled once the map has taken the new scale.
    Components.Widget(map1 ? QStringLiteral("SpeedButton1") : QStringLiteral("SpeedButton10"))->setEnabled(false);
}

void TfrmFuelTune::FoldTrim(TVykGrid *Map)
{
    const bool map1 = Map == LoadGrid;
    TVykCombo *trim = Components.As<TVykCombo>(map1 ? QStringLiteral("FuelTrim") : QStringLiteral("fueltrim2"));
    // The factor comes from the trim combo's selected index.
    const double f = TrimFactor(trim->ItemIndex());
    // Both maps fold over every cell; a cell the trim would saturate refuses the fold.
    if (const int n = Map->TestPercentChange(f); n > 0) {
        quillon::Dialogs().ShowMessage(SaturationText(n));
        return;
    }
    Map->TrimGrid(f);
    // After the trim is folded into the cells, the combo is set to no trim and sent to the ECU.
    // Otherwise the map would hold the trim and the ECU would still apply it again.
    trim->SetItemIndex(NoFuelTrimItem);
    trim->WriteToECU();
    SetCurrentGrid(Map);
    RefreshChart();
    Components.Widget(map1 ? QStringLiteral("SpeedButton7") : QStringLiteral("SpeedButton11"))->setEnabled(false);
}

void TfrmFuelTune::CopyMap(TVykGrid *From, TVykGrid *To)
{
    const QString question = To == LoadGrid2 ? QStringLiteral("This will overwrite map 2. Do you want to continue?")
                                             : QStringLiteral("This will overwrite map 1. Do you want to continue?");
    // Any answer other than Yes cancels the copy, leaving both maps untouched.
    if (quillon::Dialogs().Message(question, quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo) !=
        quillon::TMsgResult::Yes)
        return;
    // Values are clamped to the target grid's ECU limits. For example, with limits 0 to 1000, a
    // source cell of 1200 arrives as 1000.
    const int lower = To->ECU_LowerLimit(), upper = To->ECU_UpperLimit();
    // Indices start at 1 because row 0 and column 0 hold the headings, not cell values.
    for (int c = 1; c < From->ColCount(); ++c)
        for (int r = 1; r < From->RowCount(); ++r)
            To->SetBaseValue(c, r, uint16_t(std::clamp<int>(From->GetBaseValue(c, r), lower, upper)));
    // Map 2 shows map 1's breakpoints; map 1 keeps its own.
    if (To == LoadGrid2) {
        for (int c = 1; c < From->ColCount(); ++c) To->SetColumnRange(c, From->GetColumnRange(c));
        for (int r = 1; r < From->RowCount(); ++r) To->SetRowRange(r, From->GetRowRange(r));
    }
    // The whole target grid, including map 2's copied breakpoints, is written to the ECU in one
    // pass.
    To->WriteGridtoECU();
    RefreshChart();
}

// ---------------------------------------------------------------- guards

bool TfrmFuelTune::AcceptRemove(bool Column, int Index)
{
    // Indices below 2 are refused without a message. The breakpoint checked is the one at Index -
    // 1; for Index 3, that is column or row 2.
    if (Index < 2) return false;
    const uint16_t heading = Column ? LoadGrid->GetColumnRange(Index - 1) : LoadGrid->GetRowRange(Index - 1);
    // A breakpoint of 0 cannot be removed; the tuner is told why and the removal is refused.
    if (heading == 0) {
        quillon::Dialogs().ShowMessage(Column ? QStringLiteral("This column can not be removed")
                                              : QStringLiteral("This row can not be removed"));
        return false;
    }
    const QString text = Column ? LoadGrid->Cells(Index - 1, 0) : LoadGrid->Cells(0, Index - 1);
    return quillon::Dialogs().YesNo(QStringLiteral("Do you want to remove the ") + text +
                                    (Column ? QStringLiteral(" Column ") : QStringLiteral(" Row ")));
}

bool TfrmFuelTune::AcceptInsert(bool Column, int Index)
{
    if (Column) {
        // A column cannot be inserted before the first one, so indices below 2 are refused with a
        // message.
        if (Index < 2) {
            quillon::Dialogs().ShowMessage(QStringLiteral("Can not insert before the first column"));
            return false;
        }
        return quillon::Dialogs().YesNo(QStringLiteral("Do you want to insert a new column between ") +
                                        LoadGrid->Cells(Index - 1, 0) + QStringLiteral(" and ") + LoadGrid->Cells(Index, 0));
    }
    // Row index 1 has no heading above it, so the prompt shows (ECU_RowMaxValue() - 200) / 2
    // instead. For example, a maximum of 600 is shown as 200.
    const QString above =
        Index == 1 ? QString::number((LoadGrid->ECU_RowMaxValue() - 200) / 2) : LoadGrid->Cells(0, Index - 1);
    return quillon::Dialogs().YesNo(QStringLiteral("Do you want to insert a new row between ") + above +
                                    QStringLiteral(" and ") + LoadGrid->Cells(0, Index));
}

// ---------------------------------------------------------------- headings and new grids

void TfrmFuelTune::ChangeHeadings(TVykGrid *Grid)
{
    // The heading form is made on first use and reused after that, so it keeps its state between
    // calls.
    if (!FHeadings) FHeadings = new TfrmHeadings(this);
    // The values as the grid shows its headings (the headings of every map take
    // map 1's formats).
    FHeadings->SetHeadingFormats(LoadGrid->ECU_ColHeadingDisplay(), LoadGrid->ECU_RowlHeadingDisplay());
    FHeadings->RxSpinEdit1->setSingleStep(Grid->ECU_ColHeadInc());
    FHeadings->RxSpinEdit2->setSingleStep(Grid->ECU_RowHeadInc());
    const TLoadAxis axis = LoadAxis();
    THeadingAxes a;
    a.ColCount = Grid->ColCount();
    a.RowCount = Grid->RowCount();
    // Both lambdas convert raw breakpoints into shown values. The row conversion uses the load
    // axis captured at this moment.
    a.ColShown = [Grid](int C) { return SpeedHeadingShown(Grid->GetColumnRange(C)); };
    a.RowShown = [Grid, axis](int R) { return LoadHeadingShown(axis, Grid->GetRowRange(R)); };
    a.ColMaxShown = SpeedHeadingShown(Grid->ECU_ColMaxValue());
    a.RowMaxShown = LoadHeadingShown(axis, Grid->ECU_RowMaxValue());
    a.RowZeroShown = LoadHeadingShown(axis, 0);
    // HeadingLimits gives the allowed ranges and the starting values for the cursor cell's own
    // column and row breakpoints.
    const TFuelHeadingLimits l = HeadingLimits(a, Grid->Col(), Grid->Row());
    FHeadings->RxSpinEdit1->setRange(l.ColMin, l.ColMax);
    // The row range is ordered with min and max, so a load conversion that yields a high-to-low
    // pair still gives the spin edit a valid range.
    FHeadings->RxSpinEdit2->setRange(std::min(l.RowMin, l.RowMax), std::max(l.RowMin, l.RowMax));
    double col = l.ColValue, row = l.RowValue;
    // If the form is cancelled, nothing is changed.
    if (!FHeadings->FormExecute(col, row)) return;
    // Only what the tuner changed is written: a value left as the form showed it keeps
    // the breakpoint the map holds (which the form may not have been able to show).
    const std::optional<double> newCol = FHeadings->ColChanged() ? std::optional(col) : std::nullopt;
    const std::optional<double> newRow = FHeadings->RowChanged() ? std::optional(row) : std::nullopt;
    if (!newCol && !newRow) return;
    if (!Grid->SetHeadings(newCol, newRow)) return; // refused and told; nothing written
    // The heading check runs on the current grid. A non-zero result shows the out-of-sequence
    // message and the change is not announced.
    if (CurrentGrid()->CheckGridheadings() != 0) {
        quillon::Dialogs().ShowMessage(quillon::bound::TVykGridLogic::OutOfSequenceText());
        return;
    }
    Grid->TellHeadingsChanged();
}

void TfrmFuelTune::CreateTuningGrid()
{
    // The new axes are made on the grid that owns them; the maps that share them follow.
    TVykGrid *g = CurrentGrid();
    // If the current grid takes its axes from another grid, the new axes are built on that owner
    // instead.
    if (auto *owner = dynamic_cast<TVykGrid *>(g->AxisOwner())) g = owner;
    if (!FCreateGrid) FCreateGrid = new TfrmCreateGrid(this);
    FCreateGrid->RxSpinEdit2->setSingleStep(g->ECU_ColHeadInc());
    FCreateGrid->RxSpinEdit4->setSingleStep(g->ECU_RowHeadInc());
    TVykComPort &port = *ComPort1();
    // The allowed load range depends on the ECU version, the fuel load type, the load source, the
    // pressure conversion and the row step; it bounds the load spin edit.
    const TLoadRange range = NewGridLoadRange(port.ECUVersion(), Param(LocFuelLoadType), port.ECULoadSource(),
                                              port.pressConversion(), g->ECU_RowHeadInc());
    FCreateGrid->RxSpinEdit4->setRange(range.Min, range.Max);
    int cols = 0, rows = 0;
    double speed = 0, load = 0;
    bool createCols = false, createRows = false;
    // If the form is cancelled, nothing is changed.
    if (!FCreateGrid->ExecuteForm(cols, rows, speed, load, createCols, createRows)) return;
    TLoadAxis axis = LoadAxis();
    // The grid's own row increment is used as the step when it is positive; otherwise the axis
    // keeps its step.
    axis.Step = g->ECU_RowHeadInc() > 0 ? g->ECU_RowHeadInc() : axis.Step;
    const std::optional<TFuelNewGridEnds> ends =
        NewGridEnds(speed, g->ECU_ColMaxValue(), load, axis, cols, rows, createCols, createRows);
    // When NewGridEnds finds no valid ends for the requested breakpoint count, the grid is left as
    // it was and the tuner is told.
    if (!ends) {
        quillon::Dialogs().ShowMessage(
            QStringLiteral("The highest value is too small for that number of breakpoints: nothing was changed."));
        return;
    }
    g->CreateMAP(ends->Speed, ends->Load, cols, rows, createCols, createRows, true);
    RefreshChart();
}
