#pragma once
// TLogChart: the log analyser's chart. One base axis rectangle carries the shared
// bottom (X) axis; every charted channel row gets a band of its own (an axis
// rectangle inset into the base, with the channel's vertical axis), stacked in
// equal bands or laid over the whole height. Each (log, channel) is one graph in
// its row's band. What it shows comes from the analyser's plan (Draw); the chart
// keeps only what drawing needs: which view draws which band or series. Zoom and pan are horizontal only and move every band together.
// The cursor is a vertical line on a layer of its own: a mouse move redraws that
// layer alone, never the graphs.

#include "AnalyserLogic.h"
#include "LogViews.h"

#include <qcustomplot.h>

#include <QColor>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace quillon::logwindows {

class TLogChart : public QCustomPlot, public TLogChartView
{
    Q_OBJECT
public:
    explicit TLogChart(QWidget *Parent = nullptr);

    // ---- drawn from the plan ----
    // Makes the bands and graphs what Plan says: those it no longer has go, new
    // ones are added (a band last in the order, a graph empty: the caller fills
    // it), every band takes its extent; a band's scale, a series' looks and the
    // chart's looks are applied when their revision moved. The ids of the series
    // added.
    std::vector<int> Draw(const TAnalyserPlan &Plan);
    QCPAxisRect *BandView(int Id) const;
    QCPGraph *SeriesView(int Id) const;
    // The plan's id of a graph, or 0.
    int SeriesIdOf(const QCPGraph *Graph) const;

    const std::vector<QPointer<QCPAxisRect>> &Bands() const { return m_bands; }
    QCPAxis *ValueAxis(QCPAxisRect *Band) const { return Band->axis(QCPAxis::atLeft); }
    QString BandTitle(QCPAxisRect *Band) const { return ValueAxis(Band)->label(); }
    // The band's vertical extent in percent from the top.
    std::pair<double, double> BandExtent(QCPAxisRect *Band) const;

    // The X range over every graph (the bottom axis follows it while not zoomed).
    void RescaleKeys();
    // The band's value axis to its graphs' values.
    void RescaleValues(QCPAxisRect *Band);

    // ---- looks ----
    QCPAxis *BottomAxis() const { return m_base->axis(QCPAxis::atBottom); }
    QCPAxisRect *Base() const { return m_base; }
    QColor BackColour() const { return m_back; }
    QColor BottomGridColour() const { return m_gridColour; }

    // ---- cursor ----
    // The cursor line at pixel X (inside the base's inner rectangle), or hidden.
    void ShowCursorAt(int X);
    void HideCursor();
    bool CursorShown() const;
    int CursorX() const { return m_cursorX; }
    QCPLayer *CursorLayer() const { return m_cursorLayer; }
    // The X value under pixel X.
    double KeyAt(int X) const { return BottomAxis()->pixelToCoord(X); }
    bool ButtonDown() const { return m_buttonDown; }

    // A full redraw (graphs re-read are drawn on the next one).
    void RefreshData() override;

    // ---- events ----
    // The mouse moved without a button held, to key Key (the cursor tool's change).
    std::function<void(double Key)> OnCursorMove;
    // A click on a graph's point: the graph, the point index and the keys held.
    std::function<void(QCPGraph *Graph, int Point, Qt::KeyboardModifiers Modifiers)> OnSeriesClick;
    std::function<void()> OnDoubleClick;
    std::function<void()> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    struct TDrawnBand
    {
        QPointer<QCPAxisRect> View;
        int Revision = -1;
        bool Fixed = false;
    };
    struct TDrawnSeries
    {
        QPointer<QCPGraph> View;
        int Revision = -1;
    };
    // A new band for a channel, last in the chart's axis order. Overlaid bands fill
    // the whole height with their axis line, ticks and title hidden.
    QCPAxisRect *AddBand(const QString &Title, bool Overlay);
    void RemoveBand(QCPAxisRect *Band);
    QCPGraph *AddSeries(QCPAxisRect *Band);
    void ApplyScale(QCPAxisRect *Band, const TPlanBand &Plan);
    void ApplyLooks(QCPGraph *Graph, const TPlanSeries &Plan);
    void ApplyLook(const TPlanLook &Look);
    void SetBackColour(const QColor &C);
    // The bottom axis's grid, ticks and minor ticks.
    void SetBottomGridColour(const QColor &C);
    void PlaceBand(QCPAxisRect *Band, double Start, double End);
    void StyleBand(QCPAxisRect *Band, bool Overlay);
    void SyncKeys(const QCPRange &Range);
    void FitTickCounts();
    QCPGraph *GraphAt(const QPointF &Pos, int &Point) const;

    QCPAxisRect *m_base = nullptr;
    QCPLayer *m_cursorLayer = nullptr;
    QCPItemLine *m_cursor = nullptr;
    std::vector<QPointer<QCPAxisRect>> m_bands;
    std::map<int, TDrawnBand> m_drawnBands;
    std::map<int, TDrawnSeries> m_drawnSeries;
    int m_lookRevision = -1;
    QColor m_back = Qt::black;
    QColor m_gridColour = Qt::white;
    int m_cursorX = -1;
    bool m_buttonDown = false;
    bool m_dragging = false;
    QPointF m_dragFrom;
    QCPRange m_dragRange;
};

} // namespace quillon::logwindows
