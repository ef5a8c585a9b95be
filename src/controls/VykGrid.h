#pragma once
// TVykGrid: the map grid. A table widget whose decisions live in
// quillon::bound::TVykGridLogic; it paints the live cross-hairs and the auto-tuning
// frame over the cells, opens the application's value-entry dialog, and repaints only
// what a live update moved.

#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "StringGridView.h"
#include "VykGridLogic.h"

class QProgressBar;

class TVykGrid : public quillon::bound::TStringGridView, public quillon::bound::TVykGridLogic
{
    Q_OBJECT
public:
    explicit TVykGrid(QWidget *AOwner = nullptr);
    ~TVykGrid() override;

    // The screens call it for each live datagram: the live point is placed anew from
    // the link's channels and the marks that moved are repainted.
    void Refresh();
    // Draws the cross-hairs at the live point (the arguments are not used: the point
    // comes from the live channels).
    void Drawxhairs(double ColVal, double RowVal);
    // The ECU was lost: the live marks go and stay away until the link is on line.
    void DropLiveMarks();

    // The progress bar advanced while a whole grid is read.
    using TVykGridLogic::SetECU_ProgressBar;
    void SetECU_ProgressBar(QProgressBar *Bar);

protected:
    void PaintOverlay(QPainter &Painter) override;
    std::optional<double> AskChangeValue(QChar KeyChar) override;
    void CellLookChanged(int ACol, int ARow) override { InvalidateCell(ACol, ARow); }

private:
    // The viewport area the marks of a live point cover.
    QRegion MarksRegion(const quillon::bound::TLivePoint &Point) const;
    QRect LiveCellRect(const quillon::bound::TLivePoint &Point) const;
    // The data cells the viewport shows.
    QRect CellsArea() const;
    // Where a cross-hair line at At (a row's y when Across, else a column's x) between
    // From and To passes the cells' texts: the stretches it leaves out.
    std::vector<std::pair<int, int>> LineGaps(bool Across, int At, int From, int To) const;
    // The digits' ink of a cell's text.
    static QRect InkRect(const QRect &Cell, const QString &Text);
    std::unique_ptr<quillon::bound::TGridProgress> FProgress;
    // Holds the user's input (keys, clicks, short-cuts) while the maps are written.
};
