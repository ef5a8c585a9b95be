#pragma once
// TLogTranslationGrid: the translation-table grid of the auxiliary inputs screen. A
// table widget whose decisions live in quillon::bound::TLogTranslationGridLogic; the
// screen supplies the chart and the progress bar.

#include <memory>

#include "LogTranslationGridLogic.h"
#include "StringGridView.h"

class QProgressBar;

class TLogTranslationGrid : public quillon::bound::TStringGridView, public quillon::bound::TLogTranslationGridLogic
{
    Q_OBJECT
public:
    explicit TLogTranslationGrid(QWidget *AOwner = nullptr);
    ~TLogTranslationGrid() override;

    // The progress bar advanced while a key step runs over a selection.
    using TLogTranslationGridLogic::SetLOG_ProgressBar;
    void SetLOG_ProgressBar(QProgressBar *Bar);

    // As high as its rows and the scroll bar under them.
    QSize sizeHint() const override;

private:
    std::unique_ptr<quillon::bound::TProgressBarTarget> FProgress;
};
