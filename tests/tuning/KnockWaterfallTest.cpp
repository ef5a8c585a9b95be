// The waterfall's history on a plain plot: new spectra come in on the right and move
// the older ones left, however many come at once; the picture coloured column by
// column is the one a whole colouring gives; whatever else changes the picture (level
// range, more spectra than columns between two drawings, a map too small to be drawn
// a pixel per cell) colours it whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <qcustomplot.h>

#include <vector>

#include "KnockWaterfall.h"

using namespace quillon::tuning;

namespace {

// Spectrum number N holds N * 1000 + row in each row, so every cell tells where it
// came from.
TKnockWaterfall::TSpectrum NumberedSpectrum(int N)
{
    TKnockWaterfall::TSpectrum s{};
    for (size_t r = 0; r < s.size(); ++r) s[r] = float(N * 1000 + int(r));
    return s;
}

struct TWaterfallPlot
{
    TWaterfallPlot(int Columns, int Rows)
    {
        Plot.resize(320, 240);
        Map = new TKnockWaterfall(Plot.xAxis, Plot.yAxis, Columns);
        Map->setGradient(QCPColorGradient(QCPColorGradient::gpJet));
        Map->setInterpolate(false);
        Map->SetRows(Rows, 1);
        Plot.xAxis->setRange(-0.5, Columns - 0.5);
        Plot.yAxis->setRange(-0.5, Rows - 0.5);
    }
    // Spectra First .. First + Count - 1 in one go.
    void Push(int First, int Count)
    {
        std::vector<TKnockWaterfall::TSpectrum> spectra;
        for (int i = 0; i < Count; ++i) spectra.push_back(NumberedSpectrum(First + i));
        Map->Push(spectra);
    }
    QImage Picture() { return Plot.toPixmap(320, 240).toImage(); }

    QCustomPlot Plot;
    TKnockWaterfall *Map = nullptr;
};

} // namespace

TEST(KnockWaterfall, NewSpectraComeInOnTheRightAndTheHistoryMovesLeft)
{
    struct TCase
    {
        const char *Name;
        std::vector<int> Pushes;  // spectra pushed at once, in turn
    };
    const TCase cases[] = {{"one at a time", {1, 1, 1}},
                           {"several at once", {2, 3}},
                           {"more than the columns at once", {8}},
                           {"filled, then more", {5, 2, 1}}};
    constexpr int Columns = 5, Rows = 4;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TWaterfallPlot w(Columns, Rows);
        int pushed = 0;
        for (int count : c.Pushes) {
            w.Push(pushed + 1, count);
            pushed += count;
            w.Picture();  // drawings in between do not disturb the cells
        }
        // Column k holds spectrum pushed - (Columns - 1) + k; before the first, nothing.
        for (int k = 0; k < Columns; ++k) {
            const int n = pushed - (Columns - 1) + k;
            for (int r = 0; r < Rows; ++r) EXPECT_EQ(w.Map->data()->cell(k, r), n >= 1 ? n * 1000 + r : 0) << k << "," << r;
        }
    }
}

TEST(KnockWaterfall, ColouringTheNewColumnsGivesTheWholeColouringsPicture)
{
    TWaterfallPlot w(200, 120);
    w.Map->setDataRange(QCPRange(0, 40000));
    w.Push(1, 10);
    const QImage first = w.Picture();
    EXPECT_EQ(w.Map->WholeColourings(), 1);
    w.Push(11, 1);
    w.Picture();
    w.Push(12, 3);
    w.Push(15, 2);  // two pushes before one drawing
    const QImage quick = w.Picture();
    EXPECT_EQ(w.Map->ColumnColourings(), 2);
    EXPECT_EQ(w.Map->WholeColourings(), 1);
    EXPECT_NE(quick, first);

    // A level range changed and back: the picture is coloured whole, and is the same.
    w.Map->setDataRange(QCPRange(0, 1));
    w.Map->setDataRange(QCPRange(0, 40000));
    EXPECT_EQ(w.Picture(), quick);
    EXPECT_EQ(w.Map->WholeColourings(), 2);

    // More spectra than columns between two drawings: nothing old is left to move.
    w.Push(17, 200);
    w.Picture();
    EXPECT_EQ(w.Map->WholeColourings(), 3);
    EXPECT_EQ(w.Map->ColumnColourings(), 2);
}

TEST(KnockWaterfall, AMapTooSmallForAPixelPerCellIsColouredWhole)
{
    // Fewer than 100 rows are drawn enlarged, which the column colouring does not do.
    TWaterfallPlot w(200, 40);
    w.Push(1, 3);
    w.Picture();
    w.Push(4, 1);
    const QImage picture = w.Picture();
    EXPECT_EQ(w.Map->WholeColourings(), 2);
    EXPECT_EQ(w.Map->ColumnColourings(), 0);
    EXPECT_EQ(w.Map->data()->cell(199, 39), 4039);
    EXPECT_FALSE(picture.isNull());
}
