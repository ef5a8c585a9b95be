#include "LogTranslationGrid.h"

#include <QFontMetrics>

using namespace quillon::bound;

TLogTranslationGrid::TLogTranslationGrid(QWidget *AOwner) : TStringGridView(AOwner)
{
    // The fixed column holds the row captions ("Translation" the longest); a point's
    // cell holds a count in millivolts or a value with two decimals.
    const QFontMetrics metrics(font());
    SetDefaultRowHeight(int(1.8 * metrics.height()));
    SetDefaultColWidth(metrics.horizontalAdvance(QStringLiteral("Translation")) + 2 * metrics.averageCharWidth());
    AttachLogic(*this);
}

TLogTranslationGrid::~TLogTranslationGrid() { DetachLogic(); }

void TLogTranslationGrid::SetLOG_ProgressBar(QProgressBar *Bar)
{
    FProgress = Bar ? std::make_unique<TProgressBarTarget>(Bar) : nullptr;
    TLogTranslationGridLogic::SetLOG_ProgressBar(FProgress.get());
}
