#include "LogTranslationGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>

using namespace quillon::bound;

TLogTranslationGrid::TLogTranslationGrid(QWidget *AOwner) : TStringGridView(AOwner)
{
    // The fixed column holds the row captions ("Translation" the longest); a point's
    // cell holds a count in millivolts or a value with two decimals.
    const QFontMetrics metrics(font());
    SetDefaultRowHeight(int(1.8 * metrics.height()));
    SetDefaultColWidth(metrics.horizontalAdvance(QStringLiteral("Translation")) + 2 * metrics.averageCharWidth());
    AttachLogic(*this);
    // A table of two rows has no use for more height than they take.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    connect(&Grid(), &TStringGrid::GeometryChanged, this, [this] { updateGeometry(); });
    connect(&Grid(), &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(&Grid(), &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
}

QSize TLogTranslationGrid::sizeHint() const
{
    const int heading = horizontalHeader()->isHidden() ? 0 : DefaultRowHeight();
    const int rows = (RowCount() - FixedRows()) * DefaultRowHeight();
    const int height = 2 * frameWidth() + heading + rows + horizontalScrollBar()->sizeHint().height();
    return {QTableView::sizeHint().width(), height};
}

TLogTranslationGrid::~TLogTranslationGrid() { DetachLogic(); }

void TLogTranslationGrid::SetLOG_ProgressBar(QProgressBar *Bar)
{
    FProgress = Bar ? std::make_unique<TProgressBarTarget>(Bar) : nullptr;
    TLogTranslationGridLogic::SetLOG_ProgressBar(FProgress.get());
}

#include "moc_LogTranslationGrid.cpp"
