#include "StringGridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

#include "BoundColour.h"
#include "BoundControl.h"
#include "CacheBlit.h"
#include "ScrollBarPictures.h"

namespace quillon::bound {

namespace {

TShiftState ShiftOf(const QKeyEvent &Event)
{
    const Qt::KeyboardModifiers m = Event.modifiers();
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    // A modifier key going down is held with itself, whatever state the window system
    // reported beside it.
    if (Event.type() == QEvent::KeyPress) {
        switch (Event.key()) {
        case Qt::Key_Shift: s |= ssShift; break;
        case Qt::Key_Alt: s |= ssAlt; break;
        case Qt::Key_Control: s |= ssCtrl; break;
        default: break;
        }
    }
    return s;
}

// Keys with which the user leaves the cell editor: the editor's text goes into the
// cell and the key then acts on the grid (Enter enters the typed value).
bool LeavesEditor(int Key, TShiftState Shift)
{
    if (Shift & (ssAlt | ssCtrl)) return true;
    return Key == 13 || Key == 9 || Key == kKeyPageUp || Key == kKeyPageDown || Key == kKeyUp || Key == kKeyDown;
}

} // namespace

// The cell editor: a plain line edit whose keys pass the grid's handlers first.
class TGridCellDelegate : public QStyledItemDelegate
{
public:
    explicit TGridCellDelegate(TStringGridView *View) : QStyledItemDelegate(View), FView(View) {}

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(Parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return editor;
    }

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress)
            if (auto *editor = qobject_cast<QWidget *>(Object))
                if (FView->EditorKey(editor, static_cast<QKeyEvent *>(Event))) return true;
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TStringGridView *FView;
};

// A heading row or column that marks a breakpoint the ECU does not hold yet on red, as
// the grid marks such a cell, and says so in its tooltip.
class TGridHeaderView : public QHeaderView
{
public:
    TGridHeaderView(Qt::Orientation Orientation, QWidget *View) : QHeaderView(Orientation, View)
    {
        // As a table's own headers are.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    std::function<bool(int Section)> Unsent;

    // The sections whose mark, as last drawn, is not the one Unsent gives now are drawn
    // again (a section not known to be drawn whole counts as changed).
    void RefreshMarks()
    {
        if (!Unsent) return;
        const int n = count();
        for (int s = 0; s < n; ++s) {
            const uint8_t drawn = size_t(s) < FDrawn.size() ? FDrawn[size_t(s)] : uint8_t(kNotKnown);
            if (drawn == kNotKnown || (drawn == kMarked) != Unsent(s)) updateSection(s);
        }
    }

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        FPainting = Event->region();
        QHeaderView::paintEvent(Event);
        FPainting = QRegion();
    }
    void paintSection(QPainter *Painter, const QRect &Rect, int Section) const override
    {
        // The style may leave the painter changed: the mark is drawn on a clean state.
        Painter->save();
        QHeaderView::paintSection(Painter, Rect, Section);
        Painter->restore();
        const bool marked = Unsent && Unsent(Section);
        NoteDrawn(Section, Rect, marked);
        if (!marked) return;
        Painter->save();
        const QPalette &pal = palette();
        Painter->fillRect(Rect.adjusted(1, 1, -1, -1), ResolveBoundColour(quillon::clRed, pal));
        Painter->setPen(pal.color(QPalette::Text));
        const QVariant text = model() ? model()->headerData(Section, orientation()) : QVariant();
        Painter->drawText(Rect.adjusted(2, 0, -2, 0), Qt::AlignCenter, text.toString());
        Painter->restore();
    }
    bool viewportEvent(QEvent *Event) override
    {
        if (Event->type() == QEvent::ToolTip && Unsent) {
            const auto *help = static_cast<QHelpEvent *>(Event);
            const int section = logicalIndexAt(help->pos());
            if (section >= 0 && Unsent(section)) {
                const int at = sectionViewportPosition(section);
                const QRect rect = orientation() == Qt::Horizontal ? QRect(at, 0, sectionSize(section), height())
                                                                   : QRect(0, at, width(), sectionSize(section));
                QToolTip::showText(help->globalPos(), quillon::bound::NotSentTip(), viewport(), rect);
                return true;
            }
        }
        return QHeaderView::viewportEvent(Event);
    }

private:
    enum : uint8_t { kNotKnown = 0, kPlain = 1, kMarked = 2 };
    // A section drawn only in part keeps the rest of it as it was: not known.
    void NoteDrawn(int Section, const QRect &Rect, bool Marked) const
    {
        if (Section < 0) return;
        if (size_t(Section) >= FDrawn.size()) FDrawn.resize(size_t(Section) + 1, kNotKnown);
        const bool whole = (QRegion(Rect) - FPainting).isEmpty();
        FDrawn[size_t(Section)] = uint8_t(!whole ? kNotKnown : Marked ? kMarked : kPlain);
    }
    QRegion FPainting; // the region of the paint event being handled
    mutable std::vector<uint8_t> FDrawn;
};

TProgressBarTarget::TProgressBarTarget(QProgressBar *Bar) : FBar(Bar) {}

void TProgressBarTarget::SetMaximum(int Value)
{
    if (FBar) FBar->setRange(0, Value);
}

void TProgressBarTarget::SetPosition(int Value)
{
    if (FBar) FBar->setValue(Value);
}

TStringGridView::TStringGridView(QWidget *Parent) : QTableView(Parent)
{
    setItemDelegate(new TGridCellDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setShowGrid(false);  // the cells draw their own lines
    setWordWrap(false);
    setCornerButtonEnabled(false);
    auto *columns = new TGridHeaderView(Qt::Horizontal, this);
    columns->Unsent = [this](int Section) { return FLogic && FLogic->HeadingUnsent(Section + 1, 0); };
    setHorizontalHeader(columns);
    auto *rows = new TGridHeaderView(Qt::Vertical, this);
    rows->Unsent = [this](int Section) { return FLogic && FLogic->HeadingUnsent(0, Section + ItemRowOffset()); };
    setVerticalHeader(rows);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(2);
    verticalHeader()->setMinimumSectionSize(2);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FCorner = findChild<QAbstractButton *>();
    if (FCorner) FCorner->installEventFilter(this);
    // Every paint copies the cell cache over the whole region: the viewport's own
    // background fill would be painted over at once.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A live cursor scrolls a map often: its bars repaint from pictures of their states.
    new TScrollBarPictures(verticalScrollBar());
    new TScrollBarPictures(horizontalScrollBar());
}

TStringGridView::~TStringGridView() = default;

void TStringGridView::AttachLogic(TStringGridLogic &Logic)
{
    FLogic = &Logic;
    // The keyboard's state as the window system has it now, not as the last key event
    // the grid saw said.
    // (or with the click being handled).
    Logic.AltHeld = [this] {
        return bool((QGuiApplication::queryKeyboardModifiers() | FPressModifiers) & Qt::AltModifier);
    };
    TStringGrid &grid = Logic.Grid();
    setModel(&grid);
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(grid.SelectionModel());
    if (own && own != grid.SelectionModel()) own->deleteLater();
    connect(&grid, &TStringGrid::CornerTextChanged, this, [this] {
        if (FCorner) FCorner->update();
    });
    connect(&grid, &TStringGrid::EnabledChanged, this, [this](bool On) { setEnabled(On); });
    connect(&grid, &TStringGrid::GeometryChanged, this, [this] { ApplyGeometry(); });
    // Structure changes move every cell: draw them all again.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(&grid, signal, this, [this] { InvalidateGrid(); });
    connect(&grid, &QAbstractItemModel::modelReset, this, [this] { InvalidateGrid(); });
    connect(&grid, &QAbstractItemModel::layoutChanged, this, [this] { InvalidateGrid(); });
    setEnabled(grid.Enabled());
    ApplyGeometry();
}

void TStringGridView::DetachLogic()
{
    if (!FLogic) return;
    disconnect(&FLogic->Grid(), nullptr, this, nullptr);
    FLogic->AltHeld = nullptr;
    setModel(nullptr);
    FLogic = nullptr;
}

void TStringGridView::ApplyGeometry()
{
    if (!FLogic) return;
    const int w = FLogic->DefaultColWidth(), h = FLogic->DefaultRowHeight();
    horizontalHeader()->setDefaultSectionSize(w);
    verticalHeader()->setDefaultSectionSize(h);
    for (int c = 0; c < horizontalHeader()->count(); ++c) horizontalHeader()->resizeSection(c, w);
    for (int r = 0; r < verticalHeader()->count(); ++r) verticalHeader()->resizeSection(r, h);
    // The fixed column and row are as wide and as high as the data cells, unless the
    // column was given its own width; a grid without a fixed row shows no column
    // headings.
    verticalHeader()->setFixedWidth(FFixedColWidth > 0 ? FFixedColWidth : w);
    horizontalHeader()->setFixedHeight(h);
    horizontalHeader()->setVisible(ItemRowOffset() > 0);
    InvalidateGrid();
}

void TStringGridView::SetFixedColWidth(int Width)
{
    Width = std::max(0, Width);
    if (Width == FFixedColWidth) return;
    FFixedColWidth = Width;
    ApplyGeometry();
}

int TStringGridView::FixedColWidth() const
{
    return FFixedColWidth > 0 ? FFixedColWidth : FLogic ? FLogic->DefaultColWidth() : 0;
}

// ---------------------------------------------------------------- invalidation

void TStringGridView::Dirty(const QRect &Rect)
{
    if (Rect.isEmpty() || MarkStale()) return;
    FDirty += Rect.translated(-DataOrigin()) & FCacheRect;
    viewport()->update(Rect & viewport()->rect());
}

void TStringGridView::Dirty(const QRegion &Region)
{
    if (Region.isEmpty() || MarkStale()) return;
    FDirty += Region.translated(-DataOrigin()) & FCacheRect;
    viewport()->update(Region & viewport()->rect());
}

bool TStringGridView::MarkStale()
{
    // A hidden grid (a page not shown, a map of a link chain) changes cells and its
    // cursor as often as the shown one: gathering each change would cost a region
    // operation per change and grow the region without end. It draws everything
    // again when it shows instead.
    if (isVisible()) return false;
    FStale = true;
    return true;
}

void TStringGridView::DirtyIndex(const QModelIndex &Index)
{
    if (Index.isValid() && !MarkStale()) Dirty(CellRect(Index.column() + 1, Index.row() + ItemRowOffset()));
}

void TStringGridView::InvalidateCell(int ACol, int ARow) { Dirty(CellRect(ACol, ARow)); }

void TStringGridView::RefreshUnsentMarks()
{
    if (!FLogic || MarkStale()) {
        // Hidden, the grid draws everything again when it shows.
        InvalidateGrid();
        return;
    }
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()})
        if (auto *marked = dynamic_cast<TGridHeaderView *>(header)) marked->RefreshMarks();
    // The whole cache is drawn at the next paint anyway.
    if (FStale || !model()) return;
    const int rows = model()->rowCount(), cols = model()->columnCount();
    if (rows != FDrawnRows || cols != FDrawnCols) {
        InvalidateGrid();
        return;
    }
    // A cell not drawn since the cache was last made is still to be drawn (FDirty), with
    // the mark it has then.
    QRegion changed;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const uint8_t drawn = FDrawnMarks[size_t(r) * size_t(cols) + size_t(c)];
            if (drawn == kMarkNotDrawn) continue;
            if (drawn == kMarkInPart || (drawn == kMarkUnsent) != FLogic->CellUnsent(c + 1, r + ItemRowOffset()))
                changed += CellRect(c + 1, r + ItemRowOffset());
        }
    Dirty(changed);
}

void TStringGridView::NoteDrawnMark(int Row, int Column, uint8_t Mark)
{
    if (!model()) return;
    const int rows = model()->rowCount(), cols = model()->columnCount();
    if (rows != FDrawnRows || cols != FDrawnCols) {
        FDrawnRows = rows;
        FDrawnCols = cols;
        FDrawnMarks.assign(size_t(rows) * size_t(cols), kMarkNotDrawn);
    }
    if (Row >= 0 && Row < rows && Column >= 0 && Column < cols) FDrawnMarks[size_t(Row) * size_t(cols) + size_t(Column)] = Mark;
}

void TStringGridView::InvalidateGrid()
{
    FStale = true;
    viewport()->update();
}

QRect TStringGridView::CellRect(int ACol, int ARow) const
{
    const int item = ARow - ItemRowOffset();
    if (!model() || ACol < 1 || item < 0 || ACol > model()->columnCount() || item >= model()->rowCount()) return {};
    return QRect(columnViewportPosition(ACol - 1), rowViewportPosition(item), columnWidth(ACol - 1), rowHeight(item));
}

QPoint TStringGridView::DataOrigin() const
{
    if (!model() || model()->rowCount() == 0 || model()->columnCount() == 0) return {};
    return {columnViewportPosition(0), rowViewportPosition(0)};
}

QRegion TStringGridView::SelectionArea(const QItemSelection &Selection) const
{
    // The view's own selection region leaves out what is out of view; the cache holds
    // those cells too.
    QRegion area;
    for (const QItemSelectionRange &range : Selection) {
        const int top = range.top() + ItemRowOffset(), bottom = range.bottom() + ItemRowOffset();
        area += CellRect(range.left() + 1, top) | CellRect(range.right() + 1, bottom);
    }
    return area;
}

void TStringGridView::dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight, const QList<int> &Roles)
{
    QTableView::dataChanged(TopLeft, BottomRight, Roles);
    if (!TopLeft.isValid() || !BottomRight.isValid() || MarkStale()) return;
    const QRect a = CellRect(TopLeft.column() + 1, TopLeft.row() + ItemRowOffset());
    const QRect b = CellRect(BottomRight.column() + 1, BottomRight.row() + ItemRowOffset());
    Dirty(a | b);
}

void TStringGridView::selectionChanged(const QItemSelection &Selected, const QItemSelection &Deselected)
{
    QTableView::selectionChanged(Selected, Deselected);
    if (MarkStale()) return;
    for (const QRect &r : SelectionArea(Selected) + SelectionArea(Deselected)) Dirty(r);
}

void TStringGridView::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTableView::currentChanged(Current, Previous);
    DirtyIndex(Current);
    DirtyIndex(Previous);
}

void TStringGridView::hideEvent(QHideEvent *Event)
{
    QTableView::hideEvent(Event);
    // The cache of a whole table is large and a hidden grid's goes stale with its first
    // change: only the grids that show keep one.
    FCache = QPixmap();
    FCacheRect = QRect();
    FDirty = QRegion();
}

void TStringGridView::focusInEvent(QFocusEvent *Event)
{
    QTableView::focusInEvent(Event);
    DirtyIndex(currentIndex());
}

void TStringGridView::focusOutEvent(QFocusEvent *Event)
{
    // Copy mode belongs to the keys held over this grid: a dialog, a menu or another
    // window taking the focus ends it (the cell editor is the grid's own).
    const QWidget *to = QApplication::focusWidget();
    if (FLogic && !(to && isAncestorOf(to))) FLogic->EndCopyMode();
    QTableView::focusOutEvent(Event);
    DirtyIndex(currentIndex());
}

void TStringGridView::scrollContentsBy(int Dx, int Dy)
{
    // The cache holds the cells out of view too: the window's pixels move and the
    // strips scrolled in are copied from it (paintEvent).
    QTableView::scrollContentsBy(Dx, Dy);
}

void TStringGridView::changeEvent(QEvent *Event)
{
    QTableView::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange: InvalidateGrid(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- painting

void TStringGridView::paintEvent(QPaintEvent *Event)
{
    QWidget *port = viewport();
    const qreal ratio = port->devicePixelRatioF();
    const QPoint origin = DataOrigin();
    const QRect shown = port->rect().translated(-origin); // in table coordinates
    if (FCache.isNull() || FCache.devicePixelRatio() != ratio) FCacheRect = QRect();
    if (!FCacheRect.contains(shown)) {
        // The whole table (with the view's empty part past its end), unless it is very
        // large: then a part around the view, placed again (and drawn again) when the
        // view leaves it.
        const QRect whole =
            QRect(0, 0, horizontalHeader()->length(), verticalHeader()->length()).united(shown);
        constexpr double mostPixels = 8e6;
        if (double(whole.width()) * whole.height() * ratio * ratio <= mostPixels) {
            FCacheRect = whole;
        } else {
            const auto span = [](int From, int Length, int ShownFrom, int ShownLength) {
                const int most = std::max(2048, 2 * ShownLength);
                if (Length <= most) return std::pair(From, Length);
                return std::pair(std::clamp(ShownFrom - (most - ShownLength) / 2, From, From + Length - most), most);
            };
            const auto [x, width] = span(whole.x(), whole.width(), shown.x(), shown.width());
            const auto [y, height] = span(whole.y(), whole.height(), shown.y(), shown.height());
            FCacheRect = QRect(x, y, width, height);
        }
        if (FCache.size() != FCacheRect.size() * ratio) {
            FCache = QPixmap(FCacheRect.size() * ratio);
            FCache.setDevicePixelRatio(ratio);
        }
        FStale = true;
    }
    if (FStale) {
        FDirty = FCacheRect;
        FStale = false;
    }
    // Only what shows is drawn now; the rest of what is wrong waits until it shows.
    const QRegion now = FDirty & shown;
    if (!now.isEmpty()) {
        QPainter cache(&FCache);
        cache.translate(-(FCacheRect.topLeft() + origin));
        const QRegion area = now.translated(origin);
        cache.setClipRegion(area);
        PaintCells(cache, area);
        FDirty -= now;
    }
    QPainter painter(port);
    DrawCacheInBands(painter, Event->region(), FCache, FCacheRect.topLeft() + origin);
    PaintOverlay(painter);
}

void TStringGridView::PaintCells(QPainter &Painter, const QRegion &Region)
{
    const QRect bounds = Region.boundingRect();
    Painter.fillRect(bounds, palette().brush(QPalette::Base));
    if (!model() || model()->rowCount() == 0 || model()->columnCount() == 0) return;
    const int lastRow = model()->rowCount() - 1, lastCol = model()->columnCount() - 1;
    const auto first = [](int At, int Last) { return At < 0 ? 0 : std::min(At, Last); };
    const int r0 = first(rowAt(bounds.top()), lastRow);
    const int r1 = rowAt(bounds.bottom()) < 0 ? lastRow : rowAt(bounds.bottom());
    const int c0 = first(columnAt(bounds.left()), lastCol);
    const int c1 = columnAt(bounds.right()) < 0 ? lastCol : columnAt(bounds.right());
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const QRect cell = CellRect(c + 1, r + ItemRowOffset());
            if (!Region.intersects(cell)) continue;
            PaintCell(Painter, r, c, cell);
            // A cell drawn only in part may keep the rest with another mark.
            const bool whole = Region.rectCount() == 1 ? bounds.contains(cell) : (QRegion(cell) - Region).isEmpty();
            if (!whole) NoteDrawnMark(r, c, kMarkInPart);
        }
}

void TStringGridView::PaintCell(QPainter &Painter, int Row, int Column, const QRect &Rect)
{
    ++FCellsDrawn;
    const QModelIndex index = model()->index(Row, Column);
    const QPalette &pal = palette();
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const bool current = index == currentIndex();
    const bool highlighted = selected && !current;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    // A value outside the cell's range shows as the image holds it, on amber (the
    // tooltip says why), as a bound control's does.
    const bool outside = FLogic && !FLogic->CellOutsideTip(Column + 1, Row + ItemRowOffset()).isEmpty();
    // A value the ECU does not hold yet shows on red, as a bound control's does.
    const bool unsent = FLogic && FLogic->CellUnsent(Column + 1, Row + ItemRowOffset());
    NoteDrawnMark(Row, Column, unsent ? kMarkUnsent : kMarkPlain);
    if (unsent && !highlighted)
        Painter.fillRect(Rect, ResolveBoundColour(quillon::clRed, pal));
    else if (outside && !highlighted)
        Painter.fillRect(Rect, ResolveBoundColour(quillon::bound::clOutsideRecord, pal));
    else
        Painter.fillRect(Rect, pal.brush(group, highlighted ? QPalette::Highlight : QPalette::Base));
    Painter.setPen(pal.color(group, QPalette::Mid));
    Painter.drawLine(Rect.topRight(), Rect.bottomRight());
    Painter.drawLine(Rect.bottomLeft(), Rect.bottomRight());
    Painter.setPen(pal.color(group, highlighted ? QPalette::HighlightedText : QPalette::Text));
    Painter.drawText(Rect.adjusted(2, 0, -4, -1), Qt::AlignRight | Qt::AlignVCenter,
                     FLogic ? FLogic->Cells(Column + 1, Row + ItemRowOffset()) : QString());
    if (current) {
        // The focused cell keeps its colours and gets a frame.
        Painter.setPen(QPen(pal.color(group, QPalette::Highlight), hasFocus() ? 2 : 1));
        Painter.drawRect(Rect.adjusted(1, 1, -2, -2));
    }
    if (OnDrawCell) {
        Painter.save();
        Painter.setClipRect(Rect, Qt::IntersectClip);
        OnDrawCell(Column + 1, Row + ItemRowOffset(), Painter, Rect, selected);
        Painter.restore();
    }
}

void TStringGridView::PaintCorner(QAbstractButton *Corner)
{
    QPainter painter(Corner);
    QStyleOptionHeader option;
    option.initFrom(Corner);
    // The corner shows the grid's counts; it is no button, so it never looks disabled.
    option.state = QStyle::State_Raised | (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
    option.palette = palette();
    option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Active : QPalette::Disabled);
    option.rect = Corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.textAlignment = Qt::AlignCenter;
    option.text = FLogic ? FLogic->Cells(0, 0) : QString();
    Corner->style()->drawControl(QStyle::CE_Header, &option, &painter, Corner);
}

bool TStringGridView::viewportEvent(QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip && FLogic) {
        const auto *help = static_cast<QHelpEvent *>(Event);
        const QModelIndex index = indexAt(help->pos());
        QString tip =
            index.isValid() ? FLogic->CellOutsideTip(index.column() + 1, index.row() + ItemRowOffset()) : QString();
        if (index.isValid() && FLogic->CellUnsent(index.column() + 1, index.row() + ItemRowOffset()))
            tip = quillon::bound::NotSentTip();
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(Event);
}

bool TStringGridView::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FCorner && Event->type() == QEvent::Paint) {
        PaintCorner(FCorner);
        return true;
    }
    return QTableView::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- keys

void TStringGridView::keyPressEvent(QKeyEvent *Event)
{
    if (!FLogic) return QTableView::keyPressEvent(Event);
    RunReportingErrors([&] { DeliverKey(Event); });
}

void TStringGridView::DeliverKey(QKeyEvent *Event)
{
    const TShiftState shift = ShiftOf(*Event);
    if (FLogic->KeyDown(KeyCode(*Event), shift)) {
        Event->accept();
        return;
    }
    const QChar typed = KeyChar(*Event);
    if (!typed.isNull() && !(shift & (ssAlt | ssCtrl))) {
        // Backspace has nothing to delete outside the cell editor.
        if (FLogic->KeyPress(typed) != TCharResult::Pass || typed.unicode() == kKeyBackspace) {
            Event->accept();
            return;
        }
        // The character opens the cell editor and goes into it.
        FOpeningEditor = true;
        QTableView::keyPressEvent(Event);
        FOpeningEditor = false;
        return;
    }
    QTableView::keyPressEvent(Event);
}

void TStringGridView::keyReleaseEvent(QKeyEvent *Event)
{
    if (FLogic) RunReportingErrors([&] { FLogic->KeyUp(KeyCode(*Event), ShiftOf(*Event)); });
    QTableView::keyReleaseEvent(Event);
}

bool TStringGridView::EditorKey(QWidget *Editor, QKeyEvent *Event)
{
    if (!FLogic || FOpeningEditor) return false;
    const int key = KeyCode(*Event);
    const TShiftState shift = ShiftOf(*Event);
    if (key == kKeyEscape) return false;  // the editor closes and the cell keeps its text
    if (LeavesEditor(key, shift)) {
        const QPersistentModelIndex edited = FEditIndex;
        commitData(Editor);
        FKeyAfterClose = true;
        closeEditor(Editor, QAbstractItemDelegate::NoHint);
        FKeyAfterClose = false;
        setFocus();
        keyPressEvent(Event);
        // The key has acted (Enter entered the text); whatever it left is the grid's.
        if (FLogic && edited.isValid())
            RunReportingErrors([&] { FLogic->EditorClosed(edited.column() + 1, edited.row() + ItemRowOffset()); });
        return true;
    }
    const QChar typed = KeyChar(*Event);
    if (typed.isNull()) return false;
    TCharResult result = TCharResult::Drop;
    auto *line = qobject_cast<QLineEdit *>(Editor);
    FLogic->SetEditorText(line ? std::optional(line->text()) : std::nullopt);
    const bool handled = RunReportingErrors([&] { result = FLogic->KeyPress(typed); });
    FLogic->SetEditorText(std::nullopt);
    if (!handled) return true;
    switch (result) {
    case TCharResult::Pass: return false;
    case TCharResult::Drop: return true;
    case TCharResult::DropAndClose:
    case TCharResult::Consumed:
        // What was typed goes with the editor: the cell keeps showing the value it
        // holds (or the handler's change), never one that was not entered.
        closeEditor(Editor, QAbstractItemDelegate::RevertModelCache);
        setFocus();
        return true;
    }
    return false;
}

bool TStringGridView::edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event)
{
    const bool editing = QTableView::edit(Index, Trigger, Event);
    if (editing && Index.isValid()) FEditIndex = Index;
    return editing;
}

void TStringGridView::closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint)
{
    const QPersistentModelIndex edited = FEditIndex;
    FEditIndex = QPersistentModelIndex();
    QTableView::closeEditor(Editor, Hint);
    if (!FKeyAfterClose && FLogic && edited.isValid())
        RunReportingErrors([&] { FLogic->EditorClosed(edited.column() + 1, edited.row() + ItemRowOffset()); });
}

void TStringGridView::mousePressEvent(QMouseEvent *Event)
{
    FPressModifiers = Event->modifiers();
    QTableView::mousePressEvent(Event);
    FPressModifiers = {};
}

void TStringGridView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QTableView::mouseDoubleClickEvent(Event);
    if (OnDblClick) OnDblClick();
}

} // namespace quillon::bound

#include "moc_StringGridView.cpp"
