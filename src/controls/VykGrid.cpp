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

namespace {

// Swallows what the user does in any window while the maps of a changed axis go to
// the ECU: the writes wait for the ECU's answers, and an edit, a command or a click
// taken meanwhile would act on maps half written. Releases pass (a key held down
// before ends as usual).
class TInputHold : public QObject
{
public:
    TInputHold()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~TInputHold() override
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // Refused where the user hears it; the wait cursor says why.
            QApplication::beep();
            return true;
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu: return true;
        default: return QObject::eventFilter(Watched, Event);
        }
    }
};

} // namespace

void TVykGrid::WriteRunning(bool On)
{
    if (On && !FInputHold) FInputHold = std::make_unique<TInputHold>();
    if (!On) FInputHold.reset();
}

std::optional<double> TVykGrid::AskChangeValue(QChar KeyChar) { return ValueEntryDialog().Execute(KeyChar); }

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

QRegion TVykGrid::MarksRegion(const TLivePoint &Point) const
{
    QRegion region;
    if (!Point.Shown) return region;
    const QPoint origin = DataOrigin();
    const QRect port = viewport()->rect();
    const QRect cell = LiveCellRect(Point);
    const QRect span = Point.Absolute ? cell : port;
    const int x = origin.x() + Point.X, y = origin.y() + Point.Y;
    if (Point.Vertical) region += QRect(x - 1, span.top(), 3, span.height());
    if (Point.Horizontal) region += QRect(span.left(), y - 1, span.width(), 3);
    if (Point.Framed) region += cell;
    return region;
}

void TVykGrid::PaintOverlay(QPainter &Painter)
{
    const TLivePoint &p = LivePoint();
    if (!p.Shown) return;
    const QPoint origin = DataOrigin();
    const QRect cell = LiveCellRect(p);
    const QRect span = p.Absolute ? cell.adjusted(0, 0, -1, -1) : viewport()->rect();
    const int x = origin.x() + p.X, y = origin.y() + p.Y;
    // One-pixel lines, filled: the cross-hairs repaint with every datagram.
    if (p.Vertical) quillon::bound::FillVerticalLineInBands(Painter, x, span.top(), span.bottom(), Qt::red);
    if (p.Horizontal) Painter.fillRect(QRect(QPoint(span.left(), y), QPoint(span.right(), y)), Qt::red);
    if (p.Framed) {
        Painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        // The centre half of the cell: a quarter of its width and height in from each side.
        const int w = cell.width(), h = cell.height();
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(cell.adjusted(w / 4, h / 4, -(w / 4) - 1, -(h / 4) - 1));
    }
}

#include "moc_VykGrid.cpp"
