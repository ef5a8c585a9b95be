#include "KnockWaterfall.h"

#include <algorithm>
#include <cstring>

namespace quillon::tuning {

namespace {

// The colour map's cells as one block (the data class hands them out one at a time
// only), and its flag that the picture is behind the cells.
struct TWaterfallCells : QCPColorMapData
{
    TWaterfallCells() = delete;
    static double *Cells(QCPColorMapData &D) { return D.*(&TWaterfallCells::mData); }
    static bool Alpha(const QCPColorMapData &D) { return D.*(&TWaterfallCells::mAlpha) != nullptr; }
    static bool Modified(const QCPColorMapData &D) { return D.*(&TWaterfallCells::mDataModified); }
    static void SetModified(QCPColorMapData &D, bool On) { D.*(&TWaterfallCells::mDataModified) = On; }
};

} // namespace

TKnockWaterfall::TKnockWaterfall(QCPAxis *KeyAxis, QCPAxis *ValueAxis, int Columns)
    : QCPColorMap(KeyAxis, ValueAxis), FColumns(std::max(1, Columns))
{
    SetRows(2, 1);
}

void TKnockWaterfall::SetRows(int Rows, double StepKHz)
{
    QCPColorMapData *d = data();
    Rows = std::clamp(Rows, 2, TKnockSpectrum::Bins);
    d->setSize(FColumns, Rows);
    d->setRange(QCPRange(0, FColumns - 1), QCPRange(0, (Rows - 1) * StepKHz));
    d->fill(0);
    FMoved = -1;
}

void TKnockWaterfall::Push(const std::vector<TSpectrum> &Spectra)
{
    QCPColorMapData &d = *data();
    const int keys = d.keySize(), rows = d.valueSize();
    const int count = int(std::min<size_t>(Spectra.size(), size_t(keys)));
    if (count == 0) return;
    // Cells changed by anything but a move since the last colouring leave the picture
    // to be coloured whole.
    if (FMoved == 0 && TWaterfallCells::Modified(d)) FMoved = -1;
    // Cell (column c, row r) is at r * keys + c: moving the whole block left by count
    // moves every row's columns left, and what crosses into the row before lands in
    // the newest columns, which are written next.
    double *cells = TWaterfallCells::Cells(d);
    const size_t all = size_t(keys) * size_t(rows);
    std::memmove(cells, cells + count, (all - size_t(count)) * sizeof(double));
    for (int i = 0; i < count; ++i) {
        const TSpectrum &s = Spectra[Spectra.size() - size_t(count) + size_t(i)];
        const int c = keys - count + i;
        for (int r = 0; r < rows; ++r) d.setCell(c, r, s[size_t(r)]);
    }
    if (FMoved >= 0) FMoved += count;
}

void TKnockWaterfall::updateMapImage()
{
    QCPColorMapData &d = *data();
    const int keys = d.keySize(), rows = d.valueSize();
    const int moved = FMoved;
    FMoved = 0;
    // The quick way needs the picture as the last colouring left it, one pixel per cell
    // (no oversampling of small maps), time across, and at least one old column kept.
    const bool quick = !mMapImageInvalidated && moved > 0 && moved < keys && !TWaterfallCells::Alpha(d) &&
                       keyAxis() && keyAxis()->orientation() == Qt::Horizontal && mMapImage.width() == keys &&
                       mMapImage.height() == rows && mMapImage.format() == QImage::Format_ARGB32_Premultiplied &&
                       mMapImage.bytesPerLine() == qsizetype(keys) * qsizetype(sizeof(QRgb));
    if (!quick) {
        ++FWholeColourings;
        QCPColorMap::updateMapImage();
        return;
    }
    ++FColumnColourings;
    // The picture's lines run top down, highest frequency first; its pixels move as the
    // cells did, then the new columns of each line are coloured.
    auto *pixels = reinterpret_cast<QRgb *>(mMapImage.bits());
    const size_t all = size_t(keys) * size_t(rows);
    std::memmove(pixels, pixels + moved, (all - size_t(moved)) * sizeof(QRgb));
    const double *cells = TWaterfallCells::Cells(d);
    const bool logarithmic = mDataScaleType == QCPAxis::stLogarithmic;
    for (int r = 0; r < rows; ++r) {
        QRgb *line = pixels + size_t(rows - 1 - r) * size_t(keys);
        mGradient.colorize(cells + size_t(r) * size_t(keys) + size_t(keys - moved), mDataRange, line + (keys - moved),
                           moved, 1, logarithmic);
    }
    TWaterfallCells::SetModified(d, false);
    mMapImageInvalidated = false;
}

} // namespace quillon::tuning
