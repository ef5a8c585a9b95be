#pragma once
// TKnockWaterfall: the spectrometer's waterfall, a colour map of the last spectra with
// time across (the newest column on the right) and frequency up. Each new spectrum
// moves the history left by one column. Twenty times a second that move is the whole
// picture's worth of cells, so it is done in one block move of the cells and of the
// colour picture, and only the new columns are coloured; anything else that changes
// the picture (colours, level range, size) colours it all again as a colour map does.
//
// The history is changed through SetRows and Push only.

#include <qcustomplot.h>

#include <array>
#include <vector>

#include "KnockChain.h"

namespace quillon::tuning {

class TKnockWaterfall : public QCPColorMap
{
public:
    using TSpectrum = std::array<float, TKnockSpectrum::Bins>;

    TKnockWaterfall(QCPAxis *KeyAxis, QCPAxis *ValueAxis, int Columns);

    int Columns() const { return FColumns; }
    // The frequency rows kept: the first Rows bins of each spectrum, StepKHz apart from
    // 0. A new shape starts an empty (all 0) history.
    void SetRows(int Rows, double StepKHz);
    // The newest of Spectra (at most Columns of them) become the newest columns,
    // oldest first; the older history moves left by as many.
    void Push(const std::vector<TSpectrum> &Spectra);

    // How the colour picture was last brought up to date (tests: the quick way is taken
    // when only new columns came, and gives the same picture as the whole way).
    int WholeColourings() const { return FWholeColourings; }
    int ColumnColourings() const { return FColumnColourings; }

protected:
    void updateMapImage() override;

private:
    int FColumns;
    // Columns moved by Push since the picture was last coloured; -1 when the cells
    // changed in another way and the whole picture must be coloured.
    int FMoved = -1;
    int FWholeColourings = 0;
    int FColumnColourings = 0;
};

} // namespace quillon::tuning
