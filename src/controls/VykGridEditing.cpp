// The map grid's editing: key handlers, steps, the value operations, linear fills,
// inserting and deleting rows and columns, creating a map, and the space bar.
//
// A step or entry over a small selection writes each cell to the ECU at once; larger
// ones update the link's memory image only and commit whole memory blocks at the end.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "AccessorBinding.h"
#include "VykComPort.h"
#include "platform/LinkWaits.h"
#include "VykGridLogic.h"
#include "link/accessors/AccessorTable.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {
// The byte range the value operations keep cells in.
// Parameter-image bytes of the two load-source settings.
constexpr size_t kLoadSource1 = accessors::RowOf(accessors::row_LoadSource1).Location - TVykComPort::ParameterFirstLoc;
constexpr size_t kLoadSource2 = accessors::RowOf(accessors::row_LoadSource2).Location - TVykComPort::ParameterFirstLoc;
// The dyno's RAM location for the current column's breakpoint.
constexpr uint32_t kDynoLocation = quillon::accessors::kLocDynoBreakpoint;
} // namespace

// ---------------------------------------------------------------- key steps

void TVykGridLogic::SGKeyPress(QChar Key)
{
    if (FWait) return;
    TBusyScope wait(FWait);
    const TGridRect s = Selection();
    const bool small = (s.Right - s.Left) * (s.Bottom - s.Top) < 2;
    const bool writes = Key == u'+' || Key == u'-' || Key == u'R';
    const int inc = int(quillon::Round(FECU_CellInc));
    bool reported = false;
    // A large selection changes the image only: its cells are shown together.
    std::optional<TStringGrid::TUpdateScope> update;
    if (!small) update.emplace(Grid());
    ForEachSelected([&](int c, int r) {
        // Enter on an emptied cell enters nothing: the cell shows its value again. A
        // step starts an empty cell from 0.
        if (Key == u'R' && Cells(c, r).trimmed().isEmpty()) {
            SetCellValue(c, r);
            return;
        }
        if (Cells(c, r).isEmpty()) SetCells(c, r, ZeroCellText());
        const int old = GetBaseValue(c, r);
        int value = old;
        if (Key == u'+') {
            if (old + inc <= FECU_UpperLimit) value = old + inc;
            else if (FLoopIncrement) value = FECU_LowerLimit;
        } else if (Key == u'-') {
            if (old - inc >= FECU_LowerLimit && old - inc >= 0) value = old - inc;
            else if (FLoopIncrement) value = FECU_UpperLimit;
        } else if (Key == u'R') {
            const QString text = Cells(c, r);
            std::optional<int> typed;
            try {
                typed = CellTextToRaw(c, r, text);
            } catch (const ERangeError &e) {
                // The screen's conversion refused the number with its range: the cell
                // shows its value again and nothing is written.
                if (!reported) quillon::Dialogs().Error(QString::fromStdString(e.what()));
                reported = true;
                SetCellValue(c, r);
                return;
            }
            if (!typed) {
                // The value stays; the cell shows it again.
                if (!reported) ReportConversionError(text);
                reported = true;
                SetCellValue(c, r);
                return;
            }
            // A typed value outside the cells' range is refused: the cell shows its
            // value again and nothing is written.
            if (!CellRange().Contains(*typed)) {
                if (!reported) ReportOutOfRange(c, r);
                reported = true;
                SetCellValue(c, r);
                return;
            }
            value = *typed;
        }
        value = ClampToLimits(value);
        if (!writes) return;
        SetBaseValue(c, r, uint16_t(value));
        WriteToECU(c, r, small);
        if (OnSGkeyPressed) OnSGkeyPressed(Key, c, r, old, value);
        FECU_SaveChanges = false;
    });
    update.reset();
    RefreshChart();
    if (!small) SetECUBlock();
}

namespace {
// Steps one cell by a raw unit within the limits; "R" keeps it.
int StepByOne(QChar Key, int Value, int Lower, int Upper)
{
    if (Key == u'+' && Value < Upper) return Value + 1;
    if (Key == u'-' && Value > Lower) return Value - 1;
    return Value;
}
} // namespace

void TVykGridLogic::SGCtrlPress(QChar Key)
{
    const bool writes = Key == u'+' || Key == u'-' || Key == u'R';
    const int r = Row();
    for (int c = 1; c < ColCount(); ++c) {
        if (Cells(c, r).isEmpty()) SetCells(c, r, ZeroCellText());
        const int value = ClampToLimits(StepByOne(Key, GetBaseValue(c, r), FECU_LowerLimit, FECU_UpperLimit));
        if (!writes) continue;
        SetBaseValue(c, r, uint16_t(value));
        WriteToECU(c, r, true);
    }
}

void TVykGridLogic::SGAltPress(QChar Key)
{
    const bool writes = Key == u'+' || Key == u'-' || Key == u'R';
    const int c = Col();
    for (int r = 1; r < RowCount(); ++r) {
        if (Cells(c, r).isEmpty()) SetCells(c, r, ZeroCellText());
        const int value = ClampToLimits(StepByOne(Key, GetBaseValue(c, r), FECU_LowerLimit, FECU_UpperLimit));
        if (!writes) continue;
        SetBaseValue(c, r, uint16_t(value));
        WriteToECU(c, r, true);
    }
}

// ---------------------------------------------------------------- value operations

int TVykGridLogic::EntryToRaw(int ACol, int ARow, double Amount) const
{
    if (FMilliseconds && OnUnCalcCellValue) {
        int value = 0;
        try {
            OnUnCalcCellValue(ACol, ARow, quillon::FloatToStr(Amount), value);
        } catch (const std::exception &) {
            // A computed value the conversion does not take as typed text (a fraction
            // in a table of whole numbers): the raw value shown nearest it.
            return NearestRaw(ACol, ARow, Amount);
        }
        return value;
    }
    return int(std::clamp<int64_t>(quillon::Trunc(Amount), -0x10000, 0x10000));
}

int TVykGridLogic::NearestRaw(int ACol, int ARow, double Shown) const
{
    const TValueRange range = CellRange();
    int best = int(range.Min);
    double gap = std::numeric_limits<double>::infinity();
    for (int raw = int(range.Min); raw <= int(range.Max); ++raw) {
        const double d = std::abs(ShownValue(ACol, ARow, raw) - Shown);
        if (d < gap) {
            gap = d;
            best = raw;
        }
    }
    return best;
}

void TVykGridLogic::Commit(bool Blocks)
{
    if (Blocks) SetECUBlock();
    if (OnRefreshevent) OnRefreshevent();
}

int TVykGridLogic::AdjustGrid(double Percentage)
{
    const TValueRange range = CellRange();
    {
        const TStringGrid::TUpdateScope update(Grid());
        ForEachSelected([&](int c, int r) {
            const int old = GetBaseValue(c, r);
            SetBaseValue(c, r, range.ClampRaw(double(old + quillon::Round(old * Percentage))));
            WriteToECU(c, r, false);
        });
    }
    Commit(true);
    return 0;
}

int TVykGridLogic::AdjustGridbyValue(double Amount)
{
    {
        const TStringGrid::TUpdateScope update(Grid());
        ForEachSelected([&](int c, int r) {
            const int old = GetBaseValue(c, r);
            SetBaseValue(c, r, ChangedBy(c, r, old, Amount));
            WriteToECU(c, r, false);
        });
    }
    Commit(true);
    return 0;
}

uint16_t TVykGridLogic::ChangedBy(int ACol, int ARow, int Old, double Amount) const
{
    const TValueRange range = CellRange();
    if (!(FMilliseconds && OnUnCalcCellValue)) return range.ClampRaw(double(Old) + quillon::Trunc(Amount));
    // A converted cell changes in the unit it shows, held to the range as shown, and
    // goes back to raw: a negative change lowers it like a positive one raises it.
    const double a = FShownRange ? FShownRange->Min : ShownValue(ACol, ARow, int(range.Min));
    const double b = FShownRange ? FShownRange->Max : ShownValue(ACol, ARow, int(range.Max));
    const double shown = std::clamp(ShownValue(ACol, ARow, Old) + Amount, std::min(a, b), std::max(a, b));
    return range.ClampRaw(EntryToRaw(ACol, ARow, shown));
}

int TVykGridLogic::ShownDecimals() const
{
    if (!FMilliseconds) return 0;
    const QString format = FECU_CellDisplay;
    const qsizetype point = format.indexOf(u'.');
    if (point < 0) return 0;
    int places = 0;
    for (qsizetype i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i) ++places;
    return places;
}

std::pair<double, double> TVykGridLogic::ShownEnds(int ACol, int ARow) const
{
    const TValueRange range = CellRange();
    if (!(FMilliseconds && OnUnCalcCellValue)) return {range.Min, range.Max};
    const double a = FShownRange ? FShownRange->Min : ShownValue(ACol, ARow, int(range.Min));
    const double b = FShownRange ? FShownRange->Max : ShownValue(ACol, ARow, int(range.Max));
    double half = 0.5;
    for (int i = 0; i < ShownDecimals(); ++i) half /= 10;
    return {std::min(a, b) - half, std::max(a, b) + half};
}

bool TVykGridLogic::TypedValueFits(double Value) const
{
    const TGridRect s = Selection();
    for (int r = s.Top; r <= s.Bottom; ++r)
        for (int c = s.Left; c <= s.Right; ++c) {
            if (!IsDataCell(c, r)) continue;
            const auto [low, high] = ShownEnds(c, r);
            bool fits = Value >= low && Value <= high;
            if (fits && FMilliseconds && OnUnCalcCellValue) {
                std::optional<int> raw;
                const QString text = quillon::FloatToStr(Value);
                try {
                    raw = CellTextToRaw(c, r, text);
                } catch (const ERangeError &e) {
                    quillon::Dialogs().Error(QString::fromStdString(e.what()));
                    return false;
                }
                // A number the cells do not take as typed (a fraction in a table of
                // whole numbers) is refused as it is when typed into a cell.
                if (!raw) {
                    ReportConversionError(text);
                    return false;
                }
                fits = CellRange().Contains(*raw);
            } else if (fits) {
                fits = CellRange().Contains(double(quillon::Trunc(Value)));
            }
            if (!fits) {
                ReportOutOfRange(c, r);
                return false;
            }
        }
    return true;
}

bool TVykGridLogic::TypedAmountFits(double Amount) const
{
    // The amounts every selected cell can take: from the largest step down to the low
    // end to the smallest step up to the high end.
    double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
    const bool converted = FMilliseconds && OnUnCalcCellValue;
    const TValueRange range = CellRange();
    // The first selected cell holding a value outside the range (its place and value).
    std::optional<std::pair<int, int>> outside;
    ForEachSelected([&](int c, int r) {
        if (!IsDataCell(c, r)) return;
        const int old = GetBaseValue(c, r);
        if (!outside && !range.Contains(old)) outside = std::pair(c, r);
        if (converted) {
            const auto [a, b] = ShownEnds(c, r);
            const double shown = ShownValue(c, r, old);
            low = std::max(low, a - shown);
            high = std::min(high, b - shown);
        } else {
            low = std::max(low, range.Min - old);
            high = std::min(high, range.Max - old);
        }
    });
    const double amount = converted ? Amount : double(quillon::Trunc(Amount));
    if (amount >= low && amount <= high) return true;
    if (!outside) {
        quillon::Dialogs().Error(RangeErrorText(low, high, ShownDecimals()));
        return false;
    }
    // A cell outside its range takes only the changes that bring it inside: the range
    // is told as the cells show it, and the change that would do, where one does.
    const auto [c, r] = *outside;
    QString shown;
    if (converted && FShownRange)
        shown = QStringLiteral("%1 to %2").arg(quillon::FormatFloat(FECU_CellDisplay, FShownRange->Min).trimmed(),
                                              quillon::FormatFloat(FECU_CellDisplay, FShownRange->Max).trimmed());
    else shown = CellRangeTextOf(c, r, int(range.Min), int(range.Max));
    QString text = QStringLiteral("The selection holds values outside the range of its cells (%1): cell [%2, %3] "
                                  "holds %4.\n")
                       .arg(shown)
                       .arg(r - 1)
                       .arg(c - 1)
                       .arg(ValueTextOf(c, r, GetBaseValue(c, r)));
    if (low <= high)
        text += QStringLiteral("Change them by an amount from %1 to %2 to bring them into it, or set them with \"=\".")
                    .arg(RangeEndTextOf(low, ShownDecimals(), true), RangeEndTextOf(high, ShownDecimals(), false));
    else text += QStringLiteral("No one change brings every selected cell into it: set them with \"=\".");
    quillon::Dialogs().Error(text);
    return false;
}

int TVykGridLogic::SetGrid(double Value)
{
    const TValueRange range = CellRange();
    {
        const TStringGrid::TUpdateScope update(Grid());
        ForEachSelected([&](int c, int r) {
            SetBaseValue(c, r, range.ClampRaw(EntryToRaw(c, r, Value)));
            WriteToECU(c, r, false);
        });
    }
    Commit(true);
    return 0;
}

int TVykGridLogic::TrimGrid(double Percentage)
{
    const TValueRange range = CellRange();
    {
        const TStringGrid::TUpdateScope update(Grid());
        for (int r = 1; r < RowCount(); ++r)
            for (int c = 1; c < ColCount(); ++c) {
                int64_t value = quillon::Round(Percentage * GetBaseValue(c, r));
                if (value < 0) value = 1;
                SetBaseValue(c, r, range.ClampRaw(double(value)));
                WriteToECU(c, r, false);
            }
    }
    Commit(true);
    return 0;
}

int TVykGridLogic::TestPercentChange(double Percentage) const
{
    const int top = int(CellRange().Max);
    int saturated = 0;
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < ColCount(); ++c) {
            const int old = GetBaseValue(c, r);
            const int64_t value = quillon::Round(Percentage * old);
            if ((value > top - 1 && old < top) || (value <= 0 && old != 0)) ++saturated;
        }
    return saturated;
}

// ---------------------------------------------------------------- linear fills

void TVykGridLogic::ExtrapColumns()
{
    const TGridRect s = Selection();
    const int span = s.Right - s.Left;
    if (span < 2) return;
    {
        const TStringGrid::TUpdateScope update(Grid());
        for (int r = s.Top; r <= s.Bottom; ++r) {
            const int a = GetBaseValue(s.Left, r), b = GetBaseValue(s.Right, r);
            const int step = (b - a) / span;  // toward zero
            for (int k = 1; k < span; ++k) {
                SetBaseValue(s.Left + k, r, ClampToLimits(a + k * step));
                WriteToECU(s.Left + k, r, false);
            }
        }
    }
    SetECUBlock();
}

void TVykGridLogic::ExtrapRows()
{
    const TGridRect s = Selection();
    const int span = s.Bottom - s.Top;
    if (span < 2) return;
    {
        const TStringGrid::TUpdateScope update(Grid());
        for (int c = s.Left; c <= s.Right; ++c) {
            const int a = GetBaseValue(c, s.Top), b = GetBaseValue(c, s.Bottom);
            const int step = (b - a) / span;
            for (int k = 1; k < span; ++k) {
                SetBaseValue(c, s.Top + k, ClampToLimits(a + k * step));
                WriteToECU(c, s.Top + k, false);
            }
        }
    }
    SetECUBlock();
}

void TVykGridLogic::ExtrapColumnHeadings()
{
    FillBreakpoints(Selection().Left, Selection().Right, [this](int c) { return GetColumnRange(c); },
                    [this](int c, uint16_t v) { SetColumnRange(c, v); });
}

void TVykGridLogic::ExtrapRowHeadings()
{
    FillBreakpoints(Selection().Top, Selection().Bottom, [this](int r) { return GetRowRange(r); },
                    [this](int r, uint16_t v) { SetRowRange(r, v); });
}

// ---------------------------------------------------------------- structure

void TVykGridLogic::MoveCell(size_t From, size_t To)
{
    FECU_BaseArray[To] = FECU_BaseArray[From];
    FECU_HoldBaseArray[To] = FECU_HoldBaseArray[From];
    FECU_TraceArray[To] = FECU_TraceArray[From];
    FECU_TraceCoord[To] = FECU_TraceCoord[From];
}

void TVykGridLogic::ClearCell(size_t At)
{
    FECU_BaseArray[At] = FECU_HoldBaseArray[At] = FreedCellValue();
    FECU_TraceArray[At] = 0;
    FECU_TraceCoord[At] = QPoint();
}

// Moves the cells of column (row) From to column (row) To with their breakpoint.
void TVykGridLogic::ShiftColumns(int From, int To)
{
    for (int r = 1; r <= MaxRows; ++r) {
        MoveCell(size_t(Slot(From, r)), size_t(Slot(To, r)));
        SetCellValue(To, r);
    }
    SetColumnRange(To, GetColumnRange(From));
}

void TVykGridLogic::ShiftRows(int From, int To)
{
    for (int c = 1; c <= MaxColumns; ++c) {
        MoveCell(size_t(Slot(c, From)), size_t(Slot(c, To)));
        SetCellValue(c, To);
    }
    SetRowRange(To, GetRowRange(From));
}

namespace {
// The new cell between two neighbours: half-way, rounded toward the one after it.
int Between(int Before, int After) { return After + (Before - After) / 2; }
} // namespace

void TVykGridLogic::NewCellBetween(size_t Here, std::optional<size_t> Before, int BeforeEnd, size_t After)
{
    const auto before = [&](const auto &Store) { return Before ? int(Store[*Before]) : BeforeEnd; };
    FECU_BaseArray[Here] = uint16_t(Between(before(FECU_BaseArray), FECU_BaseArray[After]));
    FECU_HoldBaseArray[Here] = uint16_t(Between(before(FECU_HoldBaseArray), FECU_HoldBaseArray[After]));
    FECU_TraceArray[Here] = 0;  // no visits yet
    FECU_TraceCoord[Here] = QPoint();
}

void TVykGridLogic::insertColright(int ACol) { ChangeStructure(TShift::InsertColumn, ACol); }
void TVykGridLogic::insertrowDown(int ARow) { ChangeStructure(TShift::InsertRow, ARow); }
void TVykGridLogic::DeleteColleft(int ACol) { ChangeStructure(TShift::DeleteColumn, ACol); }
void TVykGridLogic::DeleteRowUp(int ARow) { ChangeStructure(TShift::DeleteRow, ARow); }

bool TVykGridLogic::AcceptsShift(TShift Kind, int Index)
{
    // What the grid cannot do is no question for its guards.
    if (ShiftRefusal(Kind, Index)) return false;
    bool accept = true;
    switch (Kind) {
    case TShift::InsertColumn:
        if (OnBeforeInsert) OnBeforeInsert(Index, Row(), accept);
        if (OnBeforeInsertCol) OnBeforeInsertCol(Index, accept);
        break;
    case TShift::InsertRow:
        if (OnBeforeInsert) OnBeforeInsert(Col(), Index, accept);
        if (OnBeforeInsertRow) OnBeforeInsertRow(Index, accept);
        break;
    case TShift::DeleteColumn:
        if (OnBeforeRemove) OnBeforeRemove(Index, Row(), accept);
        if (OnBeforeRemoveCol) OnBeforeRemoveCol(Index, accept);
        break;
    case TShift::DeleteRow:
        if (OnBeforeRemove) OnBeforeRemove(Col(), Index, accept);
        if (OnBeforeRemoveRow) OnBeforeRemoveRow(Index, accept);
        break;
    }
    return accept;
}

std::optional<QString> TVykGridLogic::ShiftRefusal(TShift Kind, int Index) const
{
    const bool columns = Kind == TShift::InsertColumn || Kind == TShift::DeleteColumn;
    const int count = (columns ? ColCount() : RowCount()) - 1;
    const QString what = columns ? QStringLiteral("column") : QStringLiteral("row");
    if (columns && FFixedColumns) return QStringLiteral("The columns of this table are fixed: none can be inserted or removed");
    if (Kind == TShift::InsertColumn || Kind == TShift::InsertRow) {
        if (Index < 1 || Index > count) return QStringLiteral("There is no %1 here to insert a new one beside").arg(what);
        return std::nullopt;
    }
    // A delete removes the row above Index (the column left of it): the last one too.
    if (Index < 2)
        return columns ? QStringLiteral("There is no column left of this one to remove")
                       : QStringLiteral("There is no row above this one to remove");
    if (Index > count + 1) return QStringLiteral("There is no such %1 to remove").arg(what);
    if (count < 2) return QStringLiteral("The map's only %1 can not be removed").arg(what);
    return std::nullopt;
}

bool TVykGridLogic::HasRoomFor(TShift Kind) const
{
    if (Kind == TShift::InsertColumn) return FECU_MaxColumns >= ColCount() && ColCount() <= MaxColumns;
    if (Kind == TShift::InsertRow) return FECU_MaxRows >= RowCount() && RowCount() <= MaxRows;
    return true;
}

void TVykGridLogic::ShiftHere(TShift Kind, int Index)
{
    // The grid's own shift only: a breakpoint set here must not reach the grids along
    // the chain, which each make the same shift themselves (a heading passed on would
    // widen them first, and their own insert would then add a second row).
    const TBusyScope quiet(FChainQuiet);
    const TStringGrid::TUpdateScope update(Grid());
    switch (Kind) {
    case TShift::InsertColumn: {
        const int ACol = Index;
        SetColCount(ColCount() + 1);
        for (int c = ColCount() - 1; c > ACol; --c) ShiftColumns(c - 1, c);
        for (int r = 1; r <= MaxRows; ++r) {
            NewCellBetween(size_t(Slot(ACol, r)), ACol > 1 ? std::optional(size_t(Slot(ACol - 1, r))) : std::nullopt, 0,
                           size_t(Slot(ACol + 1, r)));
            SetCellValue(ACol, r);
        }
        SetColumnRange(ACol, uint16_t(Between(ACol > 1 ? GetColumnRange(ACol - 1) : 0, GetColumnRange(ACol + 1))));
        break;
    }
    case TShift::InsertRow: {
        const int ARow = Index;
        SetRowCount(RowCount() + 1);
        for (int r = RowCount() - 1; r > ARow; --r) ShiftRows(r - 1, r);
        // Above row 1 lies the axis end: the upper limit (the axis maximum and more for
        // breakpoints) on a descending axis, 0 on an ascending one.
        const int cellTop = FECU_DescendingRows ? FECU_UpperLimit : 0;
        for (int c = 1; c <= MaxColumns; ++c) {
            NewCellBetween(size_t(Slot(c, ARow)), ARow > 1 ? std::optional(size_t(Slot(c, ARow - 1))) : std::nullopt,
                           cellTop, size_t(Slot(c, ARow + 1)));
            SetCellValue(c, ARow);
        }
        const int bpTop = FECU_DescendingRows ? FECU_RowMaxValue + 200 : 0;
        SetRowRange(ARow, uint16_t(Between(ARow > 1 ? GetRowRange(ARow - 1) : bpTop, GetRowRange(ARow + 1))));
        break;
    }
    case TShift::DeleteColumn: {
        const int last = ColCount() - 1;
        for (int c = Index - 1; c < last; ++c) ShiftColumns(c + 1, c);
        for (int r = 1; r <= MaxRows; ++r) ClearCell(size_t(Slot(last, r)));
        FECU_ColumnRange[size_t(last - 1)] = 0;
        SetColCount(ColCount() - 1);
        break;
    }
    case TShift::DeleteRow: {
        const int last = RowCount() - 1;
        for (int r = Index - 1; r < last; ++r) ShiftRows(r + 1, r);
        for (int c = 1; c <= MaxColumns; ++c) ClearCell(size_t(Slot(c, last)));
        FECU_RowRange[size_t(last - 1)] = 0;
        SetRowCount(RowCount() - 1);
        break;
    }
    }
}

void TVykGridLogic::ChangeStructure(TShift Kind, int Index)
{
    const bool columns = Kind == TShift::InsertColumn || Kind == TShift::DeleteColumn;
    // Every map that takes this axis from the grid owning it shifts with it, and only
    // then: the change starts there, whichever of them it was asked of. A change that
    // grid (or this one: columns of their own are no shared axis) cannot make is
    // refused before anyone is asked, and says why.
    TVykGridLogic *owner = AxisOwner();
    std::optional<QString> refused =
        columns && FFixedColumns ? ShiftRefusal(Kind, Index) : owner->ShiftRefusal(Kind, Index);
    if (!refused && !owner->HasRoomFor(Kind)) {
        const int most = columns ? std::max<int>(std::min<int>(owner->FECU_MaxColumns, MaxColumns), owner->ColCount() - 1)
                                 : std::max<int>(std::min<int>(owner->FECU_MaxRows, MaxRows), owner->RowCount() - 1);
        const QString what = columns ? QStringLiteral("column") : QStringLiteral("row");
        refused = QStringLiteral("The map holds no more than %1 %2s: no %2 was inserted").arg(most).arg(what);
    }
    if (refused) {
        quillon::Dialogs().Warning(*refused);
        return;
    }
    const std::vector<TVykGridLogic *> chain = AxisChain();
    if (std::any_of(chain.begin(), chain.end(), [](const TVykGridLogic *g) { return g->FWriting; })) return;
    // Each grid is written, whether it had room to shift or not.
    std::vector<TVykGridLogic *> shifted;
    bool ownerShifted = false;
    for (TVykGridLogic *g : chain) {
        // A grid of fixed columns passes a column change on to the grids after it.
        if (columns && g->FFixedColumns) continue;
        // A refusal ends the change at that grid (by the axis owner: nothing changes).
        if (!g->AcceptsShift(Kind, Index)) break;
        // Where the axis owner has no room, no map shifts: they would no longer line up.
        if (g->HasRoomFor(Kind) && (g == owner || ownerShifted)) {
            if (Kind == TShift::InsertColumn || Kind == TShift::InsertRow) g->NoteBeforeUse(columns);
            g->ShiftHere(Kind, Index);
            ownerShifted = ownerShifted || g == owner;
        }
        shifted.push_back(g);
    }
    // A deletion frees the ECU's last row (column) of every map that shifted.
    TFreed freed;
    if ((Kind == TShift::DeleteColumn || Kind == TShift::DeleteRow) && ownerShifted)
        freed = {columns, columns ? owner->ColCount() - 1 : owner->RowCount() - 1};
    // The corner counts show the new layout while the ECU takes it.
    for (TVykGridLogic *g : shifted) g->RefreshCountText();
    WriteShiftedGrids(shifted, freed);
    for (TVykGridLogic *g : shifted) {
        g->RefreshCountText();
        const bool insert = Kind == TShift::InsertColumn || Kind == TShift::InsertRow;
        const int c = columns ? (insert ? Index : Index - 1) : g->Col();
        const int r = columns ? g->Row() : (insert ? Index : Index - 1);
        if (insert && g->OnAfterInsert) g->OnAfterInsert(c, r);
        if (!insert && g->OnAfterRemove) g->OnAfterRemove(c, r);
    }
}

namespace {
// What a change of the maps' axes shows it waits for, once it takes a while.
QString ChangeWaitText() { return QStringLiteral("the ECU to take the changed maps"); }
} // namespace

void TVykGridLogic::WriteShiftedGrids(const std::vector<TVykGridLogic *> &Grids, TFreed Freed)
{
    TVykComPort *port = nullptr;
    for (TVykGridLogic *g : Grids)
        if (g->FECU_ComPort) port = g->FECU_ComPort;
    if (!port) return;
    // While the maps go to the ECU the grids take no edits: the tuner's keys and clicks
    // wait for the whole change (a message or question it raises takes its answer).
    std::vector<TVykGridLogic *> writing;
    for (TVykGridLogic *g : Grids) {
        if (!g->FECU_ComPort) continue;
        g->FWriting = true;
        writing.push_back(g);
    }
    if (writing.empty()) return;
    const quillon::TLinkWaitScope hold(ChangeWaitText);
    // Every map's cells reach the image first, with whatever an earlier change of the
    // axis left pending; then the change is one unit (CommitUnit): the blocks of every
    // map's cells go in one run, and the axes after them, so the ECU meets the new axis
    // only once every map already lines up with it (before that, the old axis finds
    // each new map's rows and columns where the old ones were, or beside them). The
    // ECU restarts once, at the end. What it misses stays pending for the next commit.
    bool reset = false;
    for (TVykGridLogic *g : writing) {
        RunReportingErrors([&] {
            if (g->FAllowinsert || g->FVariableHeadings) {
                for (int c = 1; c < g->ColCount(); ++c) g->WriteColumnHeading(c, false);
                for (int r = 1; r < g->RowCount(); ++r) g->WriteRowHeading(r, false);
            }
            if (g->AxisBlock() && g->FUncommittedHeadings.empty()) g->FAxisBlockPending = true;
            for (int c = 1; c < g->ColCount(); ++c)
                for (int r = 1; r < g->RowCount(); ++r) g->WriteToECU(c, r, false);
            g->ClearFreedCells(Freed);
        });
        reset = reset || g->FAllowinsert;
    }
    writing.front()->MarkUnitPending();
    TVykGridLogic *unit = writing.front()->PendingUnitOf();
    if (unit) unit->FResetPending = unit->FResetPending || reset;
    const bool held = !unit || unit->CommitUnit();
    for (TVykGridLogic *g : writing) g->FWriting = false;
    // Refused, the new layout is not the ECU's: the tuner keeps it to send once the
    // values named are mended, or goes back to the layout the ECU holds.
    bool dropped = false;
    if (!held && writing.front()->ChangeRefused() &&
        !quillon::Dialogs().YesNo(QStringLiteral("The ECU did not take the new rows or columns: nothing of them was sent.\n"
                                                 "Keep them on the screen, not sent, to send once the values named are "
                                                 "mended?\nNo shows the maps as the ECU holds them again.")))
        dropped = writing.front()->DropPendingChange();
    // Each map the ECU does not hold all of yet hears of it.
    if (!held && !dropped)
        for (TVykGridLogic *g : writing)
            if (g->OnWriteError) g->OnWriteError();
}

bool TVykGridLogic::AcceptsNewAxes(int NumberOfCols, int NumberOfRows, bool CreateCols, bool CreateRows) const
{
    // An axis needs two breakpoints to be spaced, and no more than the storage holds.
    const int maxCols = FECU_MaxColumns > 0 ? FECU_MaxColumns : MaxColumns;
    const int maxRows = FECU_MaxRows > 0 ? FECU_MaxRows : MaxRows;
    return !((CreateCols && (NumberOfCols < 2 || NumberOfCols > maxCols)) ||
             (CreateRows && (NumberOfRows < 2 || NumberOfRows > maxRows)));
}

bool TVykGridLogic::CreateMAP(uint16_t EndColHeading, uint16_t EndRowHeading, int NumberOfCols, int NumberOfRows,
                              bool CreateCols, bool CreateRows, bool WriteToECU)
{
    if (!AcceptsNewAxes(NumberOfCols, NumberOfRows, CreateCols, CreateRows)) {
        // Refused before anything changes, and said why.
        const bool cols = CreateCols && (NumberOfCols < 2 || NumberOfCols > (FECU_MaxColumns > 0 ? FECU_MaxColumns : MaxColumns));
        const int most = cols ? (FECU_MaxColumns > 0 ? FECU_MaxColumns : MaxColumns) : (FECU_MaxRows > 0 ? FECU_MaxRows : MaxRows);
        quillon::Dialogs().Warning(QStringLiteral("The map takes 2 to %1 %2: nothing was changed")
                                       .arg(most)
                                       .arg(cols ? QStringLiteral("columns") : QStringLiteral("rows")));
        return false;
    }
    // Every grid's map before anything changes: a breakpoint set here already reaches
    // the heading texts (and so the row counts) of the grids along the chain.
    struct TBefore
    {
        TVykGridLogic *Grid;
        TOldMap Old; // the breakpoints the ECU holds, and the cells at them
    };
    std::vector<TBefore> chain;
    for (TVykGridLogic *g = this; g; g = g->FLinkGrid) {
        if (std::any_of(chain.begin(), chain.end(), [g](const TBefore &b) { return b.Grid == g; })) break;
        chain.push_back({g, g->OldMap()});
    }
    if (std::any_of(chain.begin(), chain.end(), [](const TBefore &b) { return b.Grid->FWriting; })) return false;
    // New counts use and free places apart from any insertion's.
    for (const TBefore &b : chain) b.Grid->FHeldBeforeUse.clear();
    struct TMade
    {
        TVykGridLogic *Grid;
        std::vector<std::pair<int, int>> Filled;
        bool OwnAxes;  // its new axes go to the ECU
        const TBefore *Before;
    };
    std::vector<TMade> made;
    for (const TBefore &b : chain) {
        // A grid of its own axes is created alike; one that takes its axes from a
        // parent follows them.
        if (b.Grid == this || !b.Grid->FParentGrid) {
            if (b.Grid == this || b.Grid->AcceptsNewAxes(NumberOfCols, NumberOfRows, CreateCols, CreateRows)) {
                const bool cols = CreateCols && !b.Grid->FFixedColumns;
                made.push_back({b.Grid,
                                b.Grid->MakeNewAxes(EndColHeading, EndRowHeading, NumberOfCols, NumberOfRows,
                                                    CreateCols, CreateRows, b.Old),
                                cols || CreateRows, &b});
            }
        } else {
            made.push_back({b.Grid, b.Grid->FollowNewAxes(CreateCols, CreateRows, b.Old), false, &b});
        }
    }
    if (!WriteToECU) return true;
    // Every cell of a map whose axes change holds a new value: the cells reach the ECU
    // first, by their blocks, and then the axes; the ECU restarts once, at the end.
    std::vector<TVykGridLogic *> writing;
    for (const TMade &m : made)
        if (m.Grid->FECU_ComPort) {
            m.Grid->FWriting = true;
            writing.push_back(m.Grid);
        }
    if (writing.empty()) return true;
    const quillon::TLinkWaitScope hold(ChangeWaitText);
    TVykComPort &port = *writing.front()->FECU_ComPort;
    const bool refused = UnreadImageEditsRefused(port);
    // The new map is one unit with whatever an earlier change of the axes left
    // pending. Sent at once while the ECU takes each commit; from the first it does not
    // take (or while an earlier change waits) the rest joins the pending unit, which
    // sends the cells before the axes.
    bool pending = !refused && !writing.front()->SettlePending();
    for (const TMade &m : made) {
        TVykGridLogic *g = m.Grid;
        if (!g->FECU_ComPort || m.Filled.empty()) continue;
        // A map whose cells' places are not known is written cell by cell.
        if (!g->OnCellLocation) {
            RunReportingErrors([&] {
                for (const auto &[c, r] : m.Filled) {
                    if (!pending && !g->WriteToECU(c, r, true) && !refused) pending = true;
                    if (pending) g->WriteToECU(c, r, false);
                }
            });
            continue;
        }
        RunReportingErrors([&] {
            for (const auto &[c, r] : m.Filled) g->WriteToECU(c, r, false);
        });
        if (pending) continue;
        bool sent = false;
        RunReportingErrors([&] {
            sent = g->CommitPending(true, false) && (!g->FAffectedGrid || g->FAffectedGrid->CommitPending(true, false));
        });
        if (!sent && !refused) pending = true;
    }
    bool reset = false;
    for (const TMade &m : made) {
        if (!m.OwnAxes || !m.Grid->FECU_ComPort) continue;
        TVykGridLogic *g = m.Grid;
        const bool cols = CreateCols && !g->FFixedColumns;
        bool axesOk = !pending;
        if (!pending)
            RunReportingErrors([&] {
                // No write may leave the ECU's axis falling on the way to the new one.
                // A shorter axis ends at its new count first: the old points past it
                // would otherwise lie below the new ones they follow. Then, of the places
                // both axes use, the breakpoints that rise above what the ECU holds at
                // their place, highest place first (each then lies below the new point
                // after it), then those that fall, lowest place first (each then lies
                // above the new point before it and below the ECU's point after it). A
                // longer axis then fills the places past the old end from the top down
                // (the ECU reads none of them before its end marker), the new end marker
                // with them, and last the place of the old marker. The first breakpoint
                // the ECU does not take ends the writes: one sent after it could land
                // beyond the point it missed, and the unit sends the whole axis.
                const auto inOrder = [&](int Count, int OldCount, const auto &New, const auto &Old,
                                         const auto &Write, const auto &WriteEnd) {
                    const int common = std::min(Count, OldCount);
                    if (Count < OldCount && axesOk) axesOk = WriteEnd();
                    for (int e = common - 1; e >= 0 && axesOk; --e)
                        if (New(e) > Old(e)) axesOk = Write(e);
                    for (int e = 0; e < common && axesOk; ++e)
                        if (New(e) <= Old(e)) axesOk = Write(e);
                    if (Count <= OldCount) return;
                    for (int e = Count - 1; e > OldCount && axesOk; --e) axesOk = Write(e);
                    if (axesOk) axesOk = WriteEnd();
                    if (axesOk) axesOk = Write(OldCount);
                };
                const TOldMap &b = m.Before->Old;
                if (cols) {
                    // A column's place in the ECU is its grid column less one.
                    inOrder(
                        g->ColCount() - 1, b.Cols, [&](int e) { return uint32_t(g->GetColumnRange(e + 1)); },
                        [&](int e) { return b.ColRange[size_t(e)]; },
                        [&](int e) { return g->WriteColumnHeading(e + 1, true); },
                        [&] { return g->WriteAxisEnd(true); });
                }
                if (CreateRows) {
                    const auto rowAt = [&](int Count, int e) { return g->FECU_DescendingRows ? Count - e : e + 1; };
                    const int count = g->RowCount() - 1;
                    inOrder(
                        count, b.Rows, [&](int e) { return uint32_t(g->GetRowRange(rowAt(count, e))); },
                        [&](int e) { return b.RowRange[size_t(rowAt(b.Rows, e) - 1)]; },
                        [&](int e) { return g->WriteRowHeading(rowAt(count, e), true); },
                        [&] { return g->WriteAxisEnd(false); });
                }
            });
        // A breakpoint refused or not taken is reported as a cell's is; one not taken
        // is sent again with the unit.
        if (!axesOk && !refused) {
            g->NoteAxesPending();
            pending = true;
        }
        if (!axesOk && g->OnWriteError) g->OnWriteError();
        reset = reset || g->FAllowinsert;
    }
    if (pending) {
        // The cells written to the image only are the unit's too; the ECU restarts once
        // it holds all of it.
        writing.front()->MarkUnitPending();
        if (TVykGridLogic *unit = writing.front()->PendingUnitOf())
            unit->FResetPending = unit->FResetPending || reset;
    } else if (reset && !refused) {
        // A refused edit sent nothing, and the ECU is not restarted for it.
        port.ForceECUReset();
    }
    for (TVykGridLogic *g : writing) g->FWriting = false;
    return true;
}

TVykGridLogic::TOldMap TVykGridLogic::OldMap() const
{
    TOldMap m;
    m.Cols = ColCount() - 1;
    m.Rows = RowCount() - 1;
    m.ColRange = FECU_ColumnRange;
    m.RowRange = FECU_RowRange;
    m.Base = FECU_BaseArray;
    m.Hold = FECU_HoldBaseArray;
    return m;
}

std::vector<std::pair<int, int>> TVykGridLogic::MakeNewAxes(uint16_t EndColHeading, uint16_t EndRowHeading,
                                                            int NumberOfCols, int NumberOfRows, bool CreateCols,
                                                            bool CreateRows, const TOldMap &Old)
{
    // Fixed columns are not this axis's: they keep their breakpoints.
    const bool cols = CreateCols && !FFixedColumns;
    std::vector<std::pair<int, int>> made;
    {
        const TStringGrid::TUpdateScope update(Grid());
        if (cols) SetColCount(NumberOfCols + 1);
        if (CreateRows) SetRowCount(NumberOfRows + 1);
        if (cols) {
            const int step = EndColHeading / (NumberOfCols - 1);
            const int count = ColCount() - 1;
            for (int k = 0; k < count; ++k)
                SetColumnRange(FECU_DescendingCols ? count - k : k + 1, uint16_t(std::min(k * step, 0xFFFE)));
        }
        if (CreateRows) {
            const int step = EndRowHeading / (NumberOfRows - 1);
            const int count = RowCount() - 1;
            for (int k = 0; k < count; ++k)
                SetRowRange(FECU_DescendingRows ? count - k : k + 1, uint16_t(std::min(k * step, 0xFFFE)));
        }
        made = Resample(Old, cols, CreateRows);
    }
    RefreshCountText();
    return made;
}

std::vector<std::pair<int, int>> TVykGridLogic::FollowNewAxes(bool CreateCols, bool CreateRows, const TOldMap &Old)
{
    const bool cols = CreateCols && !FFixedColumns;
    std::vector<std::pair<int, int>> made;
    {
        const TStringGrid::TUpdateScope update(Grid());
        if (cols) SetColCount(FParentGrid->ColCount());
        if (CreateRows) SetRowCount(FParentGrid->RowCount());
        if (cols)
            for (int c = 1; c < ColCount(); ++c) SetColumnRange(c, FParentGrid->GetColumnRange(c));
        if (CreateRows)
            for (int r = 1; r < RowCount(); ++r) SetRowRange(r, FParentGrid->GetRowRange(r));
        made = Resample(Old, cols, CreateRows);
    }
    RefreshCountText();
    RefreshChart();
    return made;
}

namespace {
// Where a breakpoint lies on an old axis (its points by the ECU's index): between the
// points Low and High, Part of the way from Low to High; at the nearer end beyond the
// axis's ends.
struct TOldAxisPlace
{
    int Low = 0, High = 0;
    double Part = 0;
};

TOldAxisPlace PlaceOnOldAxis(const std::vector<double> &Axis, double At)
{
    const int n = int(Axis.size());
    if (n == 0 || At <= Axis[0]) return {};
    for (int k = 0; k + 1 < n; ++k)
        if (Axis[size_t(k)] <= At && At < Axis[size_t(k + 1)])
            return {k, k + 1, (At - Axis[size_t(k)]) / (Axis[size_t(k + 1)] - Axis[size_t(k)])};
    if (At >= Axis[size_t(n - 1)]) return {n - 1, n - 1, 0};
    // An axis out of order: the last point at or below the breakpoint.
    int below = 0;
    for (int k = 0; k < n; ++k)
        if (Axis[size_t(k)] <= At) below = k;
    return {below, below, 0};
}
} // namespace

void TVykGridLogic::KeepEcuPlaces(const TOldMap &Old)
{
    // Each cell stays at its place in the ECU's map (its speed and load index), wherever
    // the new counts put that on the grid; a place the grid did not show before shows
    // what the map memory holds there.
    const int newCols = ColCount() - 1, newRows = RowCount() - 1;
    const auto place = [](bool Descending, int Count, int EcuIndex) {
        return Descending ? Count - EcuIndex : EcuIndex + 1;
    };
    const auto trace = FECU_TraceArray;
    const auto coord = FECU_TraceCoord;
    FECU_BaseArray.fill(0);
    FECU_HoldBaseArray.fill(0);
    FECU_TraceArray.fill(0);
    FECU_TraceCoord.fill(QPoint());
    for (int r = 1; r <= std::min<int>(Old.Rows, MaxRows); ++r)
        for (int c = 1; c <= std::min<int>(Old.Cols, MaxColumns); ++c) {
            const int ec = FECU_DescendingCols ? Old.Cols - c : c - 1;
            const int er = FECU_DescendingRows ? Old.Rows - r : r - 1;
            if (ec >= newCols || er >= newRows) continue;
            const auto from = size_t(Slot(c, r));
            const auto to = size_t(Slot(place(FECU_DescendingCols, newCols, ec), place(FECU_DescendingRows, newRows, er)));
            FECU_BaseArray[to] = Old.Base[from];
            FECU_HoldBaseArray[to] = Old.Hold[from];
            FECU_TraceArray[to] = trace[from];
            FECU_TraceCoord[to] = coord[from];
        }
    for (int r = 1; r <= newRows; ++r)
        for (int c = 1; c <= newCols; ++c) {
            if (EcuColumn(c) >= Old.Cols || EcuRow(r) >= Old.Rows) {
                const uint16_t v = ReadECUValue(c, r);
                FECU_BaseArray[size_t(Slot(c, r))] = v;
                FECU_HoldBaseArray[size_t(Slot(c, r))] = v;
            }
            SetCellValue(c, r);
        }
}

std::vector<std::pair<int, int>> TVykGridLogic::Resample(const TOldMap &Old, bool NewCols, bool NewRows)
{
    if (!(NewCols || NewRows) || Old.Cols < 1 || Old.Rows < 1) return {};
    // A map the program does not write (the ECU's own measurements, or one bound to
    // nothing) keeps showing what the ECU holds at each place.
    if (!OnWritetoECU || FReadOnly) {
        KeepEcuPlaces(Old);
        return {};
    }
    const int oldCols = std::min<int>(Old.Cols, MaxColumns), oldRows = std::min<int>(Old.Rows, MaxRows);
    // The old map by the ECU's indexes: its breakpoints and its cells' grid places.
    const auto oldCol = [&](int EcuIndex) { return FECU_DescendingCols ? oldCols - EcuIndex : EcuIndex + 1; };
    const auto oldRow = [&](int EcuIndex) { return FECU_DescendingRows ? oldRows - EcuIndex : EcuIndex + 1; };
    std::vector<double> colAxis, rowAxis;
    for (int e = 0; e < oldCols; ++e) colAxis.push_back(double(Old.ColRange[size_t(oldCol(e) - 1)]));
    for (int e = 0; e < oldRows; ++e) rowAxis.push_back(double(Old.RowRange[size_t(oldRow(e) - 1)]));
    const int cols = ColCount() - 1, rows = RowCount() - 1;
    // An axis not made anew keeps its places (its count and breakpoints are the old ones).
    const auto colPlace = [&](int c) {
        const int e = std::min(EcuColumn(c), oldCols - 1);
        return NewCols ? PlaceOnOldAxis(colAxis, GetColumnRange(c)) : TOldAxisPlace{e, e, 0};
    };
    const auto rowPlace = [&](int r) {
        const int e = std::min(EcuRow(r), oldRows - 1);
        return NewRows ? PlaceOnOldAxis(rowAxis, GetRowRange(r)) : TOldAxisPlace{e, e, 0};
    };
    const auto read = [&](const auto &Store, const TOldAxisPlace &X, const TOldAxisPlace &Y) {
        const auto at = [&](int EcuCol, int EcuRow) { return double(Store[size_t(Slot(oldCol(EcuCol), oldRow(EcuRow)))]); };
        const double low = at(X.Low, Y.Low) + X.Part * (at(X.High, Y.Low) - at(X.Low, Y.Low));
        const double high = at(X.Low, Y.High) + X.Part * (at(X.High, Y.High) - at(X.Low, Y.High));
        return uint16_t(ClampToLimits(int(std::lround(low + Y.Part * (high - low)))));
    };
    FECU_BaseArray.fill(0);
    FECU_HoldBaseArray.fill(0);
    // Visits counted at the old breakpoints belong to none of the new cells.
    FECU_TraceArray.fill(0);
    FECU_TraceCoord.fill(QPoint());
    std::vector<std::pair<int, int>> made;
    for (int r = 1; r <= std::min(rows, int(MaxRows)); ++r) {
        const TOldAxisPlace y = rowPlace(r);
        for (int c = 1; c <= std::min(cols, int(MaxColumns)); ++c) {
            const TOldAxisPlace x = colPlace(c);
            FECU_BaseArray[size_t(Slot(c, r))] = read(Old.Base, x, y);
            FECU_HoldBaseArray[size_t(Slot(c, r))] = read(Old.Hold, x, y);
            SetCellValue(c, r);
            made.emplace_back(c, r);
        }
    }
    return made;
}

// ---------------------------------------------------------------- key handlers

void TVykGridLogic::PasteHeld(int ACol, int ARow)
{
    if (!IsDataCell(ACol, ARow)) return;
    SetBaseValue(ACol, ARow, FHoldValue);
    WriteToECU(ACol, ARow, true);
}

bool TVykGridLogic::KeyDown(int Key, TShiftState Shift)
{
    if (FBussy || FWriting) {
        // A page key pressed while a step waits for the ECU counts: it is done after
        // the ones before it. Other keys are not taken meanwhile.
        const QChar step = Shift & (ssCtrl | ssAlt) ? QChar() : StepKeyChar(Key, FKeyReverse);
        if (!FWriting && (step == u'+' || step == u'-')) FQueuedSteps.push_back(step);
        return true;
    }
    bool taken = false;
    if (CopyModeKey(Key, Shift, taken)) return taken;
    TBusyScope busy(FBussy);
    if (!(Shift & (ssCtrl | ssAlt))) {
        const QChar step = StepKeyChar(Key, FKeyReverse);
        if (!step.isNull()) {
            FQueuedSteps.clear();
            SGKeyPress(step);
            // The steps pressed meanwhile, in order (each may queue more).
            while (!FQueuedSteps.empty()) {
                const QChar next = FQueuedSteps.front();
                FQueuedSteps.erase(FQueuedSteps.begin());
                SGKeyPress(next);
            }
            return true;
        }
        if (FDynoTech && FECU_ComPort && (Key == 'S' || Key == kKeyF4)) {
            uint32_t value = GetColumnRange(Col());
            FECU_ComPort->WriteMem(kDynoLocation, 2, MemoryKind(mtOnboard16), value);
        }
        return false;
    }
    return StructureKey(Key, Shift, FAllowinsert);
}

TCharResult TVykGridLogic::KeyPress(QChar Key)
{
    if (FBussy || FWriting) return TCharResult::Drop;
    TBusyScope busy(FBussy);
    if (Key.unicode() == kKeyBackspace) return TCharResult::Drop;
    if (Key == u'%' || Key == u'$' || Key == u'+' || Key == u'=') {
        if (const std::optional<double> change = AskChangeValue(Key)) {
            // A typed value or amount that would take a selected cell out of its range
            // is refused as a value typed into one cell is; a percentage is computed.
            if (Key == u'+') {
                if (TypedAmountFits(*change)) AdjustGridbyValue(*change);
            } else if (Key == u'=') {
                if (TypedValueFits(*change)) SetGrid(*change);
            } else AdjustGrid(*change);
            FECU_SaveChanges = true;
        }
        return TCharResult::Consumed;
    }
    if (Key == u' ' && FECU_ComPort) {
        SpaceBar();
        return TCharResult::Consumed;
    }
    if (!AcceptedChar(Key)) return TCharResult::DropAndClose;
    FECU_SaveChanges = true;
    FTypedCell = std::pair(Col(), Row());
    return TCharResult::Pass;
}

void TVykGridLogic::EditorClosed(int ACol, int ARow)
{
    if (FTypedCell != std::pair(ACol, ARow)) return;
    FTypedCell.reset();
    // Enter has written the text or refused it by now; any other way out leaves the
    // typed text unentered, and the cell shows what the image and the ECU hold.
    SetCellValue(ACol, ARow);
    RefreshChart();
}

void TVykGridLogic::KeyUp(int Key, TShiftState Shift)
{
    FWait = false;
    if ((Key == kKeyAlt || (Shift & ssAlt)) && CopyCell() && !KeyboardCopyMode()) EndCopyMode();
}

void TVykGridLogic::SpaceBar()
{
    TVykComPort &port = *FECU_ComPort;
    const auto rawInput = [&] { return double(port.ReadRawData(FLoadGaugeIndex)); };
    double speed = port.RawRPMValue, load = 0;
    bool move = true;
    if (port.ECUVersion() > 14) {
        switch (FLoadSource) {
        case 0: load = port.ParameterImage[kLoadSource1] < 3 ? double(port.FuelLoad) : rawInput(); break;
        case 1: load = port.ParameterImage[kLoadSource2] < 3 ? double(port.IntLoad) : rawInput(); break;
        case 64:
            speed = double(quillon::Trunc(port.ReadGaugeData(FRpmGaugeIndex)));
            load = rawInput();
            break;
        default: move = false;
        }
        if (!move) return;
        CellPosition(speed, load);
    } else {
        switch (port.ECULoadSource()) {
        case 0:
        case 5: load = port.IntLoad; break;
        case 10: load = rawInput(); break;
        default: move = false;
        }
        if (move) CellPosition(speed, load);
    }
    if (OnSpaceBarPressed) OnSpaceBarPressed();
}

} // namespace quillon::bound
