#include "VykGrid.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "CacheBlit.h"
#include "FrmInput.h"

using namespace quillon::bound;

TVykGrid::TVykGrid(QWidget *AOwner) : TStringGridView(AOwner)
{
    // A row is 1.8 times as high as a line of digits, a column 1.5 times as wide as
    // eleven of them.
    const QFontMetrics metrics(font());
    SetDefaultRowHeight(int(1.8 * metrics.height()));
    SetDefaultColWidth(int(1.5 * metrics.horizontalAdvance(QStringLiteral("00000000000"))));
    AttachLogic(*this);
}

TVykGrid::~TVykGrid() { DetachLogic(); }

void TVykGrid::SetECU_ProgressBar(QProgressBar *Bar)
{
    FProgress = Bar ? std::make_unique<TProgressBarTarget>(Bar) : nullptr;
    TVykGridLogic::SetECU_ProgressBar(FProgress.get());
}

std::optional<double> TVykGrid::AskChangeValue(QChar KeyChar)
{
    return ValueEntryDialog().Execute(KeyChar, this);
}

void TVykGrid::Refresh()
{
    const TLivePoint before = LivePoint();
    if (!UpdateLivePoint()) return;
    viewport()->update(MarksRegion(before) + MarksRegion(LivePoint()));
}

void TVykGrid::Drawxhairs(double, double) { Refresh(); }

void TVykGrid::DropLiveMarks()
{
    const QRegion before = MarksRegion(LivePoint());
    DropLivePoint();
    viewport()->update(before);
}

QRect TVykGrid::LiveCellRect(const TLivePoint &Point) const
{
    const QPoint origin = DataOrigin();
    const int w = DefaultColWidth(), h = DefaultRowHeight();
    return QRect(origin.x() + (Point.Col - 1) * w, origin.y() + (Point.Row - 1) * h, w, h);
}

QRect TVykGrid::CellsArea() const
{
    // The data cells, as far as the viewport shows them: the marks end at the last
    // column and row, however much room the viewport has beyond them.
    if (!model()) return {};
    const QRect cells(DataOrigin(),
                      QSize(model()->columnCount() * DefaultColWidth(), model()->rowCount() * DefaultRowHeight()));
    return cells & viewport()->rect();
}

QRegion TVykGrid::MarksRegion(const TLivePoint &Point) const
{
    QRegion region;
    if (!Point.Shown) return region;
    const QPoint origin = DataOrigin();
    const QRect cell = LiveCellRect(Point);
    const QRect span = Point.Absolute ? cell : CellsArea();
    const int x = origin.x() + Point.X, y = origin.y() + Point.Y;
    if (Point.Vertical) region += QRect(x - 1, span.top(), 3, span.height());
    if (Point.Horizontal) region += QRect(span.left(), y - 1, span.width(), 3);
    if (Point.Framed) region += cell;
    return region;
}

QRect TVykGrid::InkRect(const QRect &Cell, const QString &Text)
{
    // Where the cell's digits lie, as the cells draw them (the cache's painter has the
    // default font; right-aligned, centred from top to bottom): their ink, not the
    // line they stand on, so a line beside them passes as close as it can.
    if (Text.isEmpty()) return {};
    const QFontMetrics metrics{QFont()};
    const QRect box = metrics.boundingRect(Cell.adjusted(2, 0, -4, -1), Qt::AlignRight | Qt::AlignVCenter, Text);
    const QRect ink = metrics.tightBoundingRect(Text);
    return ink.translated(box.left(), box.top() + metrics.ascent());
}

std::vector<std::pair<int, int>> TVykGrid::LineGaps(bool Across, int At, int From, int To) const
{
    std::vector<std::pair<int, int>> gaps;
    if (!model()) return gaps;
    const int w = DefaultColWidth(), h = DefaultRowHeight();
    const QPoint origin = DataOrigin();
    if (Across) {
        const int row = (At - origin.y()) / h;
        if (At < origin.y() || row >= model()->rowCount()) return gaps;
        for (int c = std::max(0, (From - origin.x()) / w); c < model()->columnCount(); ++c) {
            const QRect cell(origin.x() + c * w, origin.y() + row * h, w, h);
            if (cell.left() > To) break;
            const QRect ink = InkRect(cell, model()->index(row, c).data().toString());
            if (!ink.isEmpty() && At >= ink.top() - 1 && At <= ink.bottom() + 1) gaps.push_back({ink.left() - 1, ink.right() + 1});
        }
    } else {
        const int col = (At - origin.x()) / w;
        if (At < origin.x() || col >= model()->columnCount()) return gaps;
        for (int r = std::max(0, (From - origin.y()) / h); r < model()->rowCount(); ++r) {
            const QRect cell(origin.x() + col * w, origin.y() + r * h, w, h);
            if (cell.top() > To) break;
            const QRect ink = InkRect(cell, model()->index(r, col).data().toString());
            if (!ink.isEmpty() && At >= ink.left() - 1 && At <= ink.right() + 1) gaps.push_back({ink.top() - 1, ink.bottom() + 1});
        }
    }
    return gaps;
}

void TVykGrid::PaintOverlay(QPainter &Painter)
{
    const TLivePoint &p = LivePoint();
    if (!p.Shown) return;
    const QPoint origin = DataOrigin();
    const QRect cell = LiveCellRect(p);
    const QRect span = p.Absolute ? cell.adjusted(0, 0, -1, -1) : CellsArea();
    const int x = origin.x() + p.X, y = origin.y() + p.Y;
    // One-pixel lines, filled: the cross-hairs repaint with every datagram. They pass
    // between the digits of the cells they cross, never through them.
    const auto segments = [this](bool Across, int At, int From, int To, const auto &Draw) {
        int start = From;
        for (const auto &[gapFrom, gapTo] : LineGaps(Across, At, From, To)) {
            if (gapFrom - 1 >= start) Draw(start, std::min(To, gapFrom - 1));
            start = std::max(start, gapTo + 1);
        }
        if (start <= To) Draw(start, To);
    };
    if (p.Vertical && x >= span.left() && x <= span.right())
        segments(false, x, span.top(), span.bottom(), [&](int Top, int Bottom) {
            quillon::bound::FillVerticalLineInBands(Painter, x, Top, Bottom, Qt::red);
        });
    if (p.Horizontal && y >= span.top() && y <= span.bottom())
        segments(true, y, span.left(), span.right(), [&](int Left, int Right) {
            Painter.fillRect(QRect(QPoint(Left, y), QPoint(Right, y)), Qt::red);
        });
    if (p.Framed) {
        Painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        // The centre half of the cell: a quarter of its width and height in from each side.
        const int w = cell.width(), h = cell.height();
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(cell.adjusted(w / 4, h / 4, -(w / 4) - 1, -(h / 4) - 1));
    }
}

#include "moc_VykGrid.cpp"
