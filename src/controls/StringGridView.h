#pragma once
// TStringGridView: the table widget of the bound string grids. It shows a
// TStringGridLogic's cells (the fixed row and column as frozen headers, cell (0, 0)
// in the corner), routes keys through the grid's key and character handlers, runs the
// cell editor, and paints.
//
// Painting: the cells are drawn into a cache of the whole table (of a part around the
// view on a very large table), and a cell is drawn again only when its text,
// selection state or look changed; scrolling draws nothing but the cells that changed
// while out of view. A paint event copies the cache and then draws the overlay
// (PaintOverlay: the map grid's cross-hairs), so marks that move with live data
// repaint only the strips they cross.
// A screen whose own drawing of a cell (OnDrawCell) depends on state the grid does not
// know calls InvalidateCell or InvalidateGrid when that state changes.

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

#include "StringGridLogic.h"

class QAbstractButton;
class QProgressBar;

namespace quillon::bound {

// A progress bar widget as a grid's progress target.
class TProgressBarTarget : public TGridProgress
{
public:
    explicit TProgressBarTarget(QProgressBar *Bar);
    void SetMaximum(int Value) override;
    void SetPosition(int Value) override;

private:
    QPointer<QProgressBar> FBar;
};

class TStringGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TStringGridView(QWidget *Parent = nullptr);
    ~TStringGridView() override;

    // The screen's drawing of a data cell, after the grid's own; the painter is clipped
    // to the cell.
    using TDrawCell = std::function<void(int ACol, int ARow, QPainter &Canvas, const QRect &Rect, bool Selected)>;
    TDrawCell OnDrawCell;
    std::function<void()> OnDblClick;

    // Draw these cells again although their text did not change.
    void InvalidateCell(int ACol, int ARow);
    void InvalidateGrid();
    // The link's ledger of unsent work changed: the cells and headings whose mark, as
    // last drawn, is not the one the logic gives now are drawn again, and only those.
    void RefreshUnsentMarks();
    // A data cell's rectangle in the viewport.
    QRect CellRect(int ACol, int ARow) const;
    // The fixed column's width; 0 (the default): as wide as the data cells.
    void SetFixedColWidth(int Width);
    int FixedColWidth() const;
    // Cells drawn into the cache so far (a measure for benchmarks).
    long CellsDrawn() const { return FCellsDrawn; }

protected:
    // The derived widget hands over its logic once constructed, and takes it back in
    // its destructor (the logic, and with it the item model, goes before this base).
    void AttachLogic(TStringGridLogic &Logic);
    void DetachLogic();
    // Marks drawn over the cells in every paint (viewport coordinates).
    virtual void PaintOverlay(QPainter &Painter) { (void)Painter; }
    // The top-left corner of data cell (1, 1) in the viewport.
    QPoint DataOrigin() const;

    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void changeEvent(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight, const QList<int> &Roles) override;
    void selectionChanged(const QItemSelection &Selected, const QItemSelection &Deselected) override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The tooltip of a cell showing a value outside its range.
    bool viewportEvent(QEvent *Event) override;
    bool edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event) override;
    void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override;

private:
    friend class TGridCellDelegate;
    // A key through the grid's key and character handlers, then the table's own.
    void DeliverKey(QKeyEvent *Event);
    // A key typed into the cell editor; true when the grid took it.
    bool EditorKey(QWidget *Editor, QKeyEvent *Event);
    void ApplyGeometry();
    // The grid row of item row 0: the number of fixed rows.
    int ItemRowOffset() const { return FLogic ? FLogic->FixedRows() : 1; }
    // Rect/Region in viewport coordinates, in or out of view.
    void Dirty(const QRect &Rect);
    void Dirty(const QRegion &Region);
    void DirtyIndex(const QModelIndex &Index);
    // The cells of a selection, in viewport coordinates, in or out of view.
    QRegion SelectionArea(const QItemSelection &Selection) const;
    // True (and the whole cache to be drawn at the next paint) while the grid is hidden.
    bool MarkStale();
    void PaintCells(QPainter &Painter, const QRegion &Region);
    void PaintCell(QPainter &Painter, int Row, int Column, const QRect &Rect);
    void PaintCorner(QAbstractButton *Corner);
    // The unsent mark each data cell was last drawn with into the cache (by item row and
    // column), so that a change of the ledger draws again only the cells it changed; a
    // cell drawn only in part is drawn again at every change.
    enum : uint8_t { kMarkNotDrawn = 0, kMarkPlain = 1, kMarkUnsent = 2, kMarkInPart = 3 };
    void NoteDrawnMark(int Row, int Column, uint8_t Mark);

    TStringGridLogic *FLogic = nullptr;
    QAbstractButton *FCorner = nullptr;
    // FCache shows the table's area FCacheRect (table coordinates: cell (1, 1) of the
    // first data row at 0, 0); FDirty, in the same coordinates, is what it shows wrongly.
    QPixmap FCache;
    QRect FCacheRect;
    QRegion FDirty;
    bool FStale = false;
    int FFixedColWidth = 0;
    bool FOpeningEditor = false;
    // The modifiers the window system reported with the mouse press being handled.
    Qt::KeyboardModifiers FPressModifiers;
    // The cell whose editor is open, and whether the key that closes it is still to act.
    QPersistentModelIndex FEditIndex;
    bool FKeyAfterClose = false;
    long FCellsDrawn = 0;
    std::vector<uint8_t> FDrawnMarks; // FDrawnRows x FDrawnCols, kMark*
    int FDrawnRows = 0, FDrawnCols = 0;
};

} // namespace quillon::bound
