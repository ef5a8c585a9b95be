#pragma once
// TLogChart: the log analyser's chart. One base axis rectangle carries the shared
// bottom (X) axis; every charted channel row gets a band of its own (an axis
// rectangle inset into the base, with the channel's vertical axis), stacked in
// equal bands or laid over the whole height. Each (log, channel) is one graph in
// its row's band. Zoom and pan are horizontal only and move every band together.
// The cursor is a vertical line on a layer of its own: a mouse move redraws that
// layer alone, never the graphs.

#include "LogViews.h"

#include <qcustomplot.h>

#include <QColor>
#include <QPointer>

#include <functional>
#include <vector>

namespace quillon::logwindows {

class TLogChart : public QCustomPlot, public TLogChartView
{
    Q_OBJECT
public:
    explicit TLogChart(QWidget *Parent = nullptr);

    // ---- bands ----
    // A new band for a channel, last in the chart's axis order. Overlaid bands fill
    // the whole height with their axis line, ticks and title hidden.
    QCPAxisRect *AddBand(const QString &Title, bool Overlay);
    void RemoveBand(QCPAxisRect *Band);
    const std::vector<QPointer<QCPAxisRect>> &Bands() const { return m_bands; }
    QCPAxis *ValueAxis(QCPAxisRect *Band) const { return Band->axis(QCPAxis::atLeft); }
    QString BandTitle(QCPAxisRect *Band) const { return ValueAxis(Band)->label(); }
    // Stacks the bands in equal shares of the height: every band, or (TitledOnly)
    // those whose axis has a title, the others keeping their place.
    void Restack(bool TitledOnly);
    // The band's vertical extent in percent from the top.
    std::pair<double, double> BandExtent(QCPAxisRect *Band) const;

    // ---- graphs ----
    QCPGraph *AddSeries(QCPAxisRect *Band);
    void RemoveSeries(QCPGraph *Graph);
    // The X range over every graph (the bottom axis follows it while not zoomed).
    void RescaleKeys();
    // The band's value axis to its graphs' values, unless it has fixed limits.
    void RescaleValues(QCPAxisRect *Band);

    // ---- looks ----
    QCPAxis *BottomAxis() const { return m_base->axis(QCPAxis::atBottom); }
    QCPAxisRect *Base() const { return m_base; }
    void SetBackColour(const QColor &C);
    QColor BackColour() const { return m_back; }
    // The bottom axis's grid, ticks and minor ticks.
    void SetBottomGridColour(const QColor &C);
    QColor BottomGridColour() const { return m_gridColour; }
    void SetBottomLabelColour(const QColor &C);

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
    void PlaceBand(QCPAxisRect *Band, double Start, double End);
    void StyleBand(QCPAxisRect *Band, bool Overlay);
    void SyncKeys(const QCPRange &Range);
    void FitTickCounts();
    QCPGraph *GraphAt(const QPointF &Pos, int &Point) const;

    QCPAxisRect *m_base = nullptr;
    QCPLayer *m_cursorLayer = nullptr;
    QCPItemLine *m_cursor = nullptr;
    std::vector<QPointer<QCPAxisRect>> m_bands;
    QColor m_back = Qt::black;
    QColor m_gridColour = Qt::white;
    int m_cursorX = -1;
    bool m_buttonDown = false;
    bool m_dragging = false;
    QPointF m_dragFrom;
    QCPRange m_dragRange;
};

} // namespace quillon::logwindows
