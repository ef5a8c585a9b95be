#pragma once
// TInjectionChart: the fuel screen's injection-cycle chart ("Injection Timing"). Three
// rings over one 720-degree engine cycle (crank 0/720 at the top, the cycle running
// clockwise): the inlet valve (green), the injector (blue) and the exhaust valve
// (red), each a closed part in white and an open part in its colour, with the
// strokes' cross and texts drawn over them. The rings come from FuelCompLogic's
// TCycleChart; setting the same rings again paints nothing, and new rings repaint only
// where the ends of their open parts moved.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "FuelCompLogic.h"

class TInjectionChart : public QWidget
{
    Q_OBJECT
public:
    explicit TInjectionChart(QWidget *Parent = nullptr);

    const quillon::tuning::TCycleChart &Chart() const { return FChart; }
    // True when the rings changed (and a repaint is asked for).
    bool SetChart(const quillon::tuning::TCycleChart &Chart);

    // The series of the chart: title, colour, and the names of the closed and the
    // open part.
    struct TSeries
    {
        QString Title;
        QColor Colour;
        QString ClosedName;
        QString OpenName;
    };
    static const std::array<TSeries, 3> &Series(); // inlet, injector, exhaust
    static QString Title() { return QStringLiteral("Injection Timing"); }
    // The cross's four texts, clockwise from the top.
    static QStringList StrokeTexts();

    // Where the rings and the cross lie (inside the title and the legend).
    QRect ChartArea() const;

    QSize sizeHint() const override { return {420, 420}; }
    QSize minimumSizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    struct TRingGeometry
    {
        QPointF Centre;
        double Outer = 0;  // the outer ring's outer radius
        double Band = 0;   // a ring's width
    };
    // The open part of a ring as drawn: from Start over Span, in sixteenths of a degree
    // anticlockwise from three o'clock; nothing while the ring is closed all round.
    struct TOpenArc
    {
        int Start = 0;
        int Span = 0;
        bool operator==(const TOpenArc &) const = default;
    };
    static std::optional<TOpenArc> OpenArc(const quillon::tuning::TCycleRing &Ring);
    // Where ring Index (0 the outer) lies from angle From over Span (sixteenths of a
    // degree); a span of a whole turn or more is the whole ring.
    QRect SectorRect(int Index, int From, int Span) const;
    int TitleHeight() const;
    int LegendHeight() const;
    TRingGeometry Geometry() const;
    QRect RingsRect() const;
    // What stays while the rings move: the background with the title, the rings
    // closed all round and the legend; and the stroke texts. Drawn once per size.
    void BuildLayers();

    quillon::tuning::TCycleChart FChart;
    QPixmap FStatic;
    // Each ring open all round in its colour; a paint shows it through the wedge of the
    // ring's open part, so the drawing of an open part does not depend on its angles
    // anywhere but along its two ends.
    std::array<QPixmap, 3> FOpenRings;
    std::vector<std::pair<QPoint, QPixmap>> FTexts;
    QSize FLayersFor;
    QFont FLayersFont;
};
