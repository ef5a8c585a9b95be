/*
 * Turns a dial's properties and a control's size into plain geometry: centre and radii, angles for
 * scale values, rim points, bands, label anchors, ticks, font sizes and the needle, with no
 * painting. Every scale angle counts degrees from the scale start. DialPoint adds AngleOffset and
 * maps the result to screen coordinates, where y grows downward, so angles run clockwise. Bands
 * all come from RimBand, one point per whole degree. Several functions return empty results when
 * MinValue is not below MaxValue.
 */
#include "DialMaths.h"

#include "NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon::gauges {

namespace {

double Rad(double Degrees) { return Degrees * std::numbers::pi / 180.0; }
int Nearest(double x) { return int(Round(x)); }
int Range(const TMotoMetrProps &P) { return P.MaxValue - P.MinValue; }

// The needle's corner at Angle degrees from straight up (clockwise) and Length.
QPoint NeedleCorner(QPoint Centre, double Angle, double Length)
{
    // Measured from straight up, so sin gives x and cos is subtracted from y: an Angle of 90 and a
    // Length of 10 give a point 10 pixels right of Centre.
    return QPoint(Centre.x() + int(Trunc(std::sin(Rad(Angle)) * Length)),
                  Centre.y() - int(Trunc(std::cos(Rad(Angle)) * Length)));
}

std::vector<TDialTick> Ticks(const TMotoMetrProps &P, const TDialGeometry &G, int Count, double InnerFactor)
{
    std::vector<TDialTick> out;
    if (Count < 1) return out;
    out.reserve(size_t(Count) + 1);
    // Count + 1 ticks, both scale ends included: 70 ticks over 270 degrees fall about 3.86 degrees
    // apart.
    for (int i = 0; i <= Count; ++i) {
        const double a = double(i) * P.GaugeSpanAngle / Count;
        out.push_back({DialPoint(P, G.Centre, a, G.Radius), DialPoint(P, G.Centre, a, G.Radius * InnerFactor)});
    }
    return out;
}

} // namespace

TDialGeometry DialGeometry(const TMotoMetrProps &P, int Width, int Height)
{
    TDialGeometry g;
    // A span over 180 degrees is a full circle fitted to the smaller side: 300x200 with border 1
    // gives radius 99 centred at (150,100).
    if (P.GaugeSpanAngle > 180) {
        g.Radius = std::min(Height, Width) / 2 - P.BorderWidth;
        g.Centre = QPoint(Width / 2, Height / 2);
    } else {
        // A half circle standing on the bottom edge (or hanging from the top one).
        g.Radius = Height - P.BorderWidth;
        g.Centre = QPoint(Width / 2, P.FlipGauge ? 0 : Height);
    }
    // A control smaller than its border would give a negative radius.
    g.Radius = std::max(g.Radius, 0);
    g.CenterRadius = Nearest(g.Radius * double(P.CenterFactor));
    // A factor of 0 or less means the full radius; the default 0.8 with radius 99 gives 79.
    g.NeedleRadius = P.NeedleRadiusFactor <= 0 ? g.Radius : Nearest(P.NeedleRadiusFactor * g.Radius);
    return g;
}

double ValueAngle(const TMotoMetrProps &P, double U)
{
    const int range = Range(P);
    if (range == 0) return 0;
    // With the defaults (0 to 70 over 270 degrees), U = 35 lies at 135 degrees.
    return (U - P.MinValue) * P.GaugeSpanAngle / range;
}

QPoint DialPoint(const TMotoMetrProps &P, QPoint Centre, double Angle, double Radius)
{
    // The default offset of 135 puts the scale start at the lower left; the 270-degree scale ends
    // at 405, the lower right.
    const double a = Rad(Angle + P.AngleOffset);
    return QPoint(Nearest(Centre.x() + std::cos(a) * Radius), Nearest(Centre.y() + std::sin(a) * Radius));
}

QPolygon RimBand(const TMotoMetrProps &P, QPoint Centre, int From, int To, double Outer, double Inner)
{
    QPolygon poly;
    if (To < From) return poly;
    poly.reserve(2 * (To - From + 1));
    for (int d = From; d <= To; ++d) poly << DialPoint(P, Centre, d, Outer);
    // The inner arc runs backwards, so the outline closes without crossing itself.
    for (int d = To; d >= From; --d) poly << DialPoint(P, Centre, d, Inner);
    return poly;
}

QPolygon DangerBand(const TMotoMetrProps &P, const TDialGeometry &G)
{
    if (!P.DangerZone || !(P.MaxValue > P.DangerZoneMin) || P.MinValue >= P.MaxValue) return {};
    const double scale = double(P.GaugeSpanAngle) / Range(P);
    // A band reaching past the scale's ends is drawn up to the ends: past them it
    // would run through the dial's gap or round the face more than once.
    const int from = std::clamp(Nearest((P.DangerZoneMin - P.MinValue) * scale), 0, P.GaugeSpanAngle);
    const int to = std::clamp(Nearest((P.DangerZoneMax - P.MinValue) * scale), 0, P.GaugeSpanAngle);
    // A band wholly below MinValue clamps both ends to 0 and would pass the first test, so the
    // unclamped end is checked too.
    if (to < from || (P.DangerZoneMax - P.MinValue) * scale < 0) return {};
    return RimBand(P, G.Centre, from, to, G.Radius - 1, G.Radius * (1.0 - P.DangerFactor));
}

QPolygon TickBackgroundBand(const TMotoMetrProps &P, const TDialGeometry &G)
{
    if (!P.SecondRim) return {};
    // Both ends are widened by RimSpanFactor of the span: 0.07 × 270 rounds to 19, giving -19 to
    // 289.
    const int ext = Nearest(double(P.RimSpanFactor) * P.GaugeSpanAngle);
    return RimBand(P, G.Centre, -ext, P.GaugeSpanAngle + ext, G.Radius - 1, G.Radius * (1.0 - P.RimFactor));
}

std::vector<TDialLabel> DialLabels(const TMotoMetrProps &P, const TDialGeometry &G)
{
    std::vector<TDialLabel> out;
    if (P.MinValue >= P.MaxValue || P.Marks <= 0) return out;
    // Integer step: a range of 70 with 7 marks labels 0, 10, …, 70.
    const int step = Range(P) / P.Marks;
    // A Divider of 0 is taken as 1 so labels never divide by zero.
    const double divider = P.Divider == 0 ? 1.0 : P.Divider;
    out.reserve(size_t(P.Marks) + 1);
    for (int i = 0; i <= P.Marks; ++i) {
        const int value = P.MinValue + i * step;
        const double a = double(i) * P.GaugeSpanAngle / P.Marks;
        out.push_back({FloatToStr(value / divider), DialPoint(P, G.Centre, a, G.Radius * (1.0 - P.TextFactor))});
    }
    return out;
}

std::vector<TDialTick> MinorTicks(const TMotoMetrProps &P, const TDialGeometry &G)
{
    return Ticks(P, G, P.Ticks, 0.92);
}

std::vector<TDialTick> LabelTicks(const TMotoMetrProps &P, const TDialGeometry &G)
{
    // Marks below 1 still gives two ticks, one at each scale end.
    return Ticks(P, G, std::max(P.Marks, 1), 0.88);
}

// Sizes scale with the radius against 102: at radius 102 the set points are used, and the value
// text is twice the label size.
int LabelFontPoints(const TMotoMetrProps &P, const TDialGeometry &G) { return Nearest(P.MarkFontPoints * G.Radius / 102.0); }
int TitleFontPoints(const TMotoMetrProps &P, const TDialGeometry &G) { return Nearest(P.TextFontPoints * G.Radius / 102.0); }
int ValueFontPoints(const TMotoMetrProps &P, const TDialGeometry &G) { return Nearest(P.MarkFontPoints * G.Radius / 51.0); }
// At least one pixel: 8 points gives 10.67, rounded to 11.
int PointsToPixels(int Points) { return std::max(1, Nearest(Points * 96.0 / 72.0)); }

double ClampPosition(const TMotoMetrProps &P, double Position)
{
    // Returning early also keeps std::clamp from being called with its upper bound below its lower
    // one.
    if (P.MinValue >= P.MaxValue) return P.MinValue;
    return std::clamp(Position, double(P.MinValue), double(P.MaxValue));
}

QPolygon NeedlePolygon(const TMotoMetrProps &P, const TDialGeometry &G, double Position)
{
    return NeedlePolygonAtStep(P, G, NeedleStep(P, Position));
}

// Rounded to a whole degree, so the needle moves in one-degree steps.
int NeedleStep(const TMotoMetrProps &P, double Position) { return Nearest(ValueAngle(P, ClampPosition(P, Position))); }

QPolygon NeedlePolygonAtStep(const TMotoMetrProps &P, const TDialGeometry &G, int Step)
{
    if (P.MinValue >= P.MaxValue) return {};
    // Degrees from straight up, clockwise: the scale angle turned by the scale start.
    const double c = double(Step) + P.AngleOffset + 90;
    QPolygon poly;
    // Tip at NeedleRadius, a second point one degree on at NeedleRadius + NeedlePointWidth, then
    // two base corners NeedleWidth to either side.
    poly << NeedleCorner(G.Centre, c, G.NeedleRadius)
         << NeedleCorner(G.Centre, c + 1, G.NeedleRadius + P.NeedlePointWidth)
         << NeedleCorner(G.Centre, c + 90, P.NeedleWidth)
         << NeedleCorner(G.Centre, c - 90, P.NeedleWidth);
    return poly;
}

QPolygon SliderBand(const TMotoMetrProps &P, const TDialGeometry &G, double Position)
{
    if (!P.SlideNeedle || P.MinValue >= P.MaxValue) return {};
    const int to = Nearest(ValueAngle(P, ClampPosition(P, Position)));
    return RimBand(P, G.Centre, 0, to, G.Radius, G.Radius * (1.0 - P.RimFactor));
}

QString DialValueText(const TMotoMetrProps &P, double Position) { return FormatFloat(P.ValueFormat, Position); }

TColor DialValueColor(const TMotoMetrProps &P, double Position)
{
    // Both ends count as inside, and the DangerZone flag is not consulted: with the defaults, 23
    // and 35 both take ColorDangerZ.
    return (P.DangerZoneMin <= Position && Position <= P.DangerZoneMax) ? P.ColorDangerZ : P.ValueColor;
}

} // namespace quillon::gauges
