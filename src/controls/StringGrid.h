#pragma once
// TStringGrid: the cells of a string grid as an item model, without widgets. Column 0
// is the fixed heading column and row 0 the fixed heading row; data cells are columns
// 1 to ColCount - 1 and rows 1 to RowCount - 1. A grid without a fixed row
// (FixedRows 0) has data cells from row 0 on. The current cell and the selection live
// in the grid's own selection model, so the grid's decisions can be driven by tests
// without a display and a table view shares exactly the same state.
//
// To an item view the grid shows its data cells as items (item row r, column c is
// cell (c + 1, r + FixedRows)), the heading cells as header data and cell (0, 0),
// when the grid has a fixed row, through CornerText. Every change of a cell's text is reported for that cell alone, so a view
// repaints only the cells that changed; BeginUpdate/EndUpdate gather a bulk change
// into one report.

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QString>

#include <vector>

namespace quillon::bound {

// A rectangle of cells, inclusive, in grid indices.
struct TGridRect
{
    int Left = 1;
    int Top = 1;
    int Right = 1;
    int Bottom = 1;
    bool operator==(const TGridRect &) const = default;
};

class TStringGrid : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TStringGrid(QObject *Parent = nullptr);

    // ---- size (the fixed row and column included) ----
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    // At least 1: the fixed column (row) always exists. Cells that stay keep their text.
    void SetColCount(int Value);
    void SetRowCount(int Value);
    // 1 (the default): row 0 holds headings; 0: every row holds data cells. Cells keep
    // their text; the current cell moves to the first data cell.
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);

    // ---- cells ----
    // Empty outside the grid.
    QString Cells(int ACol, int ARow) const;
    // Ignored outside the grid.
    void SetCells(int ACol, int ARow, const QString &Text);
    // Gathers the change reports of a bulk change into one (calls nest).
    void BeginUpdate();
    void EndUpdate();
    // BeginUpdate for a scope; EndUpdate on every way out.
    class TUpdateScope
    {
    public:
        explicit TUpdateScope(TStringGrid &Grid) : FGrid(Grid) { FGrid.BeginUpdate(); }
        ~TUpdateScope() { FGrid.EndUpdate(); }
        TUpdateScope(const TUpdateScope &) = delete;
        TUpdateScope &operator=(const TUpdateScope &) = delete;

    private:
        TStringGrid &FGrid;
    };

    // ---- current cell and selection ----
    // The current cell; (1, FixedRows) while the grid has no data cell.
    int Col() const;
    int Row() const;
    // Move the current cell; the selection collapses onto it. A cell outside the data
    // cells is ignored. A move by the program does not count as the user's selection.
    void SetCol(int Value) { SetCurrent(Value, Row()); }
    void SetRow(int Value) { SetCurrent(Col(), Value); }
    void SetCurrent(int ACol, int ARow);
    // The selected rectangle; the current cell alone when nothing else is selected.
    TGridRect Selection() const;
    void SetSelection(const TGridRect &Rect);
    QItemSelectionModel *SelectionModel() { return &FSelection; }

    // ---- the enabled state the grid's operations set ----
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // ---- cell geometry (pixels), the same for every cell ----
    int DefaultColWidth() const { return FDefaultColWidth; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultColWidth(int Value);
    void SetDefaultRowHeight(int Value);

    // ---- item model ----
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    // Cell (0, 0).
    QString CornerText() const { return Cells(0, 0); }
    // The item of a data cell.
    QModelIndex CellIndex(int ACol, int ARow) const { return index(ARow - FFixedRows, ACol - 1); }

signals:
    // The current cell moved to (ACol, ARow); ByUser is false for moves by the program.
    void CellSelected(int ACol, int ARow, bool ByUser);
    void CornerTextChanged();
    void EnabledChanged(bool Enabled);
    void GeometryChanged();

private:
    int Slot(int ACol, int ARow) const { return ARow * FColCount + ACol; }
    void Report(int ACol, int ARow);
    void FlushReports();
    void EnsureCurrent();

    int FColCount = 5;
    int FRowCount = 5;
    int FFixedRows = 1;
    std::vector<QString> FCells;
    QItemSelectionModel FSelection;
    bool FEnabled = true;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FUpdating = 0;
    bool FMovingByProgram = false;
    // Bounds of the cells changed during an update, in grid indices; Left > Right when none.
    TGridRect FPending{1, 1, 0, 0};
    bool FPendingHeadings = false;
    bool FPendingCorner = false;
};

} // namespace quillon::bound
