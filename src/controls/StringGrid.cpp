/*
 * Keeps every cell, headings included, in one row-major vector addressed by Slot, and shows the
 * data cells to item views shifted one column left and FixedRows rows up. Each text change goes
 * through Report, which either emits the matching model or header signal at once or, between
 * BeginUpdate and EndUpdate, folds it into FPending and two flags that FlushReports emits once at
 * the end. The current cell and selection live in FSelection. FMovingByProgram is raised around
 * every move the program makes, so CellSelected carries ByUser false for those moves. Every size
 * change ends with EnsureCurrent, so a grid with data cells keeps a current cell.
 */
#include "StringGrid.h"

#include <algorithm>

namespace quillon::bound {

TStringGrid::TStringGrid(QObject *Parent)
    : QAbstractTableModel(Parent), FCells(size_t(FColCount * FRowCount)), FSelection(this)
{
    // Maps the item back to grid indices: item row 0, column 0 with one fixed row is cell (1, 1).
    connect(&FSelection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Current) {
        if (Current.isValid()) emit CellSelected(Current.column() + 1, Current.row() + FFixedRows, !FMovingByProgram);
    });
    // With the default 5 by 5 grid this makes cell (1, 1) current.
    EnsureCurrent();
}

// ---------------------------------------------------------------- size

void TStringGrid::SetColCount(int Value)
{
    Value = std::max(1, Value);
    if (Value == FColCount) return;
    // A current cell that goes with a removed column moves, but not by the user.
    const bool was = FMovingByProgram;
    FMovingByProgram = true;
    const bool grew = Value > FColCount;
    // Item columns are grid columns less the heading column: growing from 5 to 8 inserts item
    // columns 4 to 6, and shrinking from 5 to 3 removes item columns 2 and 3.
    if (grew) beginInsertColumns({}, FColCount - 1, Value - 2);
    else beginRemoveColumns({}, Value - 1, FColCount - 2);
    // The row stride changes with the width, so the cells are laid out afresh. Only columns
    // present at both widths are moved, and new cells start empty.
    std::vector<QString> cells(size_t(Value * FRowCount));
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < std::min(Value, FColCount); ++c) cells[size_t(r * Value + c)] = std::move(FCells[size_t(Slot(c, r))]);
    FCells = std::move(cells);
    // Slot reads FColCount, so the width may change only after the copy above has used the old
    // stride.
    FColCount = Value;
    if (grew) endInsertColumns();
    else endRemoveColumns();
    FMovingByProgram = was;
    EnsureCurrent();
}

void TStringGrid::SetRowCount(int Value)
{
    Value = std::max(1, Value);
    if (Value == FRowCount) return;
    const bool was = FMovingByProgram;
    FMovingByProgram = true;
    const bool grew = Value > FRowCount;
    // Item rows are the rows below the fixed ones.
    const int items = FRowCount - FFixedRows, newItems = std::max(0, Value - FFixedRows);
    // With one fixed row, going from 5 to 8 rows gives items 4 and newItems 7, so item rows 4 to 6
    // are inserted.
    if (grew) beginInsertRows({}, items, newItems - 1);
    else if (newItems < items) beginRemoveRows({}, newItems, items - 1);
    // The stride is unchanged, so resizing keeps the leading rows in place and appends empty ones.
    FCells.resize(size_t(Value * FColCount));
    FRowCount = Value;
    if (grew) endInsertRows();
    else if (newItems < items) endRemoveRows();
    FMovingByProgram = was;
    EnsureCurrent();
}

void TStringGrid::SetFixedRows(int Value)
{
    Value = std::clamp(Value, 0, 1);
    if (Value == FFixedRows) return;
    const bool was = FMovingByProgram;
    FMovingByProgram = true;
    // A change of FixedRows shifts the mapping of every item, so the whole model is reset. The
    // reset drops the current index, and EnsureCurrent below picks the first data cell again.
    beginResetModel();
    FFixedRows = Value;
    endResetModel();
    FMovingByProgram = was;
    EnsureCurrent();
    emit GeometryChanged();
}

// ---------------------------------------------------------------- cells

QString TStringGrid::Cells(int ACol, int ARow) const
{
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return {};
    return FCells[size_t(Slot(ACol, ARow))];
}

void TStringGrid::SetCells(int ACol, int ARow, const QString &Text)
{
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return;
    QString &cell = FCells[size_t(Slot(ACol, ARow))];
    if (cell == Text) return;
    cell = Text;
    Report(ACol, ARow);
}

void TStringGrid::Report(int ACol, int ARow)
{
    const bool fixedRow = ARow < FFixedRows;
    if (FUpdating > 0) {
        // Data cells widen one bounding rectangle, which starts at the first changed cell while
        // FPending is empty (Left > Right). Changes at (2, 3) and then (4, 1) give {2, 1, 4, 3}.
        if (ACol == 0 && fixedRow) FPendingCorner = true;
        else if (ACol == 0 || fixedRow) FPendingHeadings = true;
        else if (FPending.Left > FPending.Right) FPending = {ACol, ARow, ACol, ARow};
        else FPending = {std::min(FPending.Left, ACol), std::min(FPending.Top, ARow), std::max(FPending.Right, ACol),
                         std::max(FPending.Bottom, ARow)};
        return;
    }
    // Heading cell (c, 0) is horizontal section c - 1; cell (0, r) is vertical section r -
    // FixedRows.
    if (ACol == 0 && fixedRow) emit CornerTextChanged();
    else if (fixedRow) emit headerDataChanged(Qt::Horizontal, ACol - 1, ACol - 1);
    else if (ACol == 0) emit headerDataChanged(Qt::Vertical, ARow - FFixedRows, ARow - FFixedRows);
    else emit dataChanged(CellIndex(ACol, ARow), CellIndex(ACol, ARow), {Qt::DisplayRole, Qt::EditRole});
}

void TStringGrid::BeginUpdate() { ++FUpdating; }

void TStringGrid::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored; only the outermost EndUpdate
    // flushes.
    if (FUpdating == 0 || --FUpdating > 0) return;
    FlushReports();
}

void TStringGrid::FlushReports()
{
    if (FPendingCorner) emit CornerTextChanged();
    if (FPendingHeadings) {
        // Which headings changed is not tracked, so every section of each orientation is reported.
        if (FColCount > 1 && FFixedRows > 0) emit headerDataChanged(Qt::Horizontal, 0, FColCount - 2);
        if (FRowCount > FFixedRows) emit headerDataChanged(Qt::Vertical, 0, FRowCount - FFixedRows - 1);
    }
    // Cells beyond a size that shrank meanwhile are gone; clip to the data cells.
    const TGridRect p{FPending.Left, FPending.Top, std::min(FPending.Right, FColCount - 1),
                      std::min(FPending.Bottom, FRowCount - 1)};
    if (p.Left <= p.Right && p.Top <= p.Bottom)
        emit dataChanged(CellIndex(p.Left, p.Top), CellIndex(p.Right, p.Bottom), {Qt::DisplayRole, Qt::EditRole});
    // Back to the empty rectangle, Left > Right.
    FPending = {1, 1, 0, 0};
    FPendingHeadings = FPendingCorner = false;
}

// ---------------------------------------------------------------- current cell, selection

int TStringGrid::Col() const
{
    const QModelIndex i = FSelection.currentIndex();
    // With no current index the result is (1, FixedRows), matching Row below.
    return i.isValid() ? i.column() + 1 : 1;
}

int TStringGrid::Row() const
{
    const QModelIndex i = FSelection.currentIndex();
    return i.isValid() ? i.row() + FFixedRows : FFixedRows;
}

void TStringGrid::SetCurrent(int ACol, int ARow)
{
    if (ACol < 1 || ARow < FFixedRows || ACol >= FColCount || ARow >= FRowCount) return;
    // The live cursor is put on its cell with every datagram: staying there changes nothing.
    const QModelIndex index = CellIndex(ACol, ARow);
    if (FSelection.currentIndex() == index) {
        const QItemSelection sel = FSelection.selection();
        // Returns early only when the cell is already current and is the sole selected cell.
        // Otherwise ClearAndSelect also collapses a wider selection onto it.
        if (sel.size() == 1 && sel.front().topLeft() == index && sel.front().bottomRight() == index) return;
    }
    const bool was = FMovingByProgram;
    FMovingByProgram = true;
    // setCurrentIndex emits currentChanged before it returns, so the CellSelected it triggers
    // still sees the flag set.
    FSelection.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FMovingByProgram = was;
}

TGridRect TStringGrid::Selection() const
{
    const QItemSelection sel = FSelection.selection();
    if (sel.isEmpty()) return {Col(), Row(), Col(), Row()};
    // Starts from the opposite extremes and takes the union box of every range. Ranges over item
    // rows 0 to 1 and columns 0 to 1, plus item row 3 at column 2, give {1, 1, 3, 4} with one
    // fixed row.
    TGridRect r{FColCount, FRowCount, 0, 0};
    for (const QItemSelectionRange &range : sel) {
        r.Left = std::min(r.Left, range.left() + 1);
        r.Top = std::min(r.Top, range.top() + FFixedRows);
        r.Right = std::max(r.Right, range.right() + 1);
        r.Bottom = std::max(r.Bottom, range.bottom() + FFixedRows);
    }
    return r;
}

void TStringGrid::SetSelection(const TGridRect &Rect)
{
    if (FColCount < 2 || FRowCount <= FFixedRows) return;
    // Each edge is held to the data cells. On a 5 by 5 grid with a fixed row, {0, 0, 99, 99}
    // becomes {1, 1, 4, 4}.
    const TGridRect r{std::clamp(Rect.Left, 1, FColCount - 1), std::clamp(Rect.Top, FFixedRows, FRowCount - 1),
                      std::clamp(Rect.Right, 1, FColCount - 1), std::clamp(Rect.Bottom, FFixedRows, FRowCount - 1)};
    const bool was = FMovingByProgram;
    FMovingByProgram = true;
    // NoUpdate moves only the current index, so the selection comes from the select call alone.
    FSelection.setCurrentIndex(CellIndex(r.Left, r.Top), QItemSelectionModel::NoUpdate);
    FSelection.select(QItemSelection(CellIndex(r.Left, r.Top), CellIndex(r.Right, r.Bottom)),
                      QItemSelectionModel::ClearAndSelect);
    FMovingByProgram = was;
}

void TStringGrid::EnsureCurrent()
{
    // Acts only when there is no current cell and at least one data cell exists.
    if (FSelection.currentIndex().isValid() || FColCount < 2 || FRowCount <= FFixedRows) return;
    SetCurrent(1, FFixedRows);
}

// ---------------------------------------------------------------- state, geometry

void TStringGrid::SetEnabled(bool Value)
{
    if (FEnabled == Value) return;
    FEnabled = Value;
    emit EnabledChanged(Value);
}

void TStringGrid::SetDefaultColWidth(int Value)
{
    // Widths below 2 pixels are raised to 2.
    Value = std::max(2, Value);
    if (Value == FDefaultColWidth) return;
    FDefaultColWidth = Value;
    emit GeometryChanged();
}

void TStringGrid::SetDefaultRowHeight(int Value)
{
    Value = std::max(2, Value);
    if (Value == FDefaultRowHeight) return;
    FDefaultRowHeight = Value;
    emit GeometryChanged();
}

// ---------------------------------------------------------------- item model

int TStringGrid::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FRowCount - FFixedRows; }

// The heading column is not an item column.
int TStringGrid::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FColCount - 1; }

QVariant TStringGrid::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
    return Cells(Index.column() + 1, Index.row() + FFixedRows);
}

bool TStringGrid::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    // Goes through SetCells, so an edit is reported as a program change would be, and text equal
    // to the old text reports nothing.
    SetCells(Index.column() + 1, Index.row() + FFixedRows, Value.toString());
    return true;
}

Qt::ItemFlags TStringGrid::flags(const QModelIndex &Index) const
{
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TStringGrid::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole) return {};
    // Without a fixed row there are no heading cells, so every horizontal header is empty.
    if (Orientation == Qt::Horizontal) return FFixedRows > 0 ? Cells(Section + 1, 0) : QString();
    return Cells(0, Section + FFixedRows);
}

} // namespace quillon::bound

#include "moc_StringGrid.cpp"
