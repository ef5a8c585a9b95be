#pragma once
// The dial's drawing maths, apart from any painting: its properties with the
// defaults of a new dial, and the geometry, angles, labels, ticks, bands and the
// needle polygon they give for a control of a given size. TMotoMetr paints what
// these functions return; tests check them without a display.

#include "TColor.h"

#include <QPoint>
#include <QPolygon>
#include <QString>

#include <vector>

namespace quillon::gauges {

struct TMotoMetrProps
{
    int MinValue = 0;
    int MaxValue = 70;
    int Marks = 7;   // label intervals
    int Ticks = 70;  // minor tick intervals over the whole scale
    int MarkFontPoints = 8;
    int TextFontPoints = 8;
    QString FontName = QStringLiteral("Century Gothic");
    QString Title = QStringLiteral("x 100");
    QString Units = QStringLiteral("1/min"); // carried, not drawn
    double TitlePosition = 0;
    double ValuePosition = 0;
    double UnitsPosition = 0;
    QString ValueFormat;
    bool DangerZone = true;
    float DangerZoneMin = 23;
    float DangerZoneMax = 35;
    TColor ColorBack = clSilver;
    TColor FaceColor = clBlack;
    TColor CenterColor = clBlack;
    TColor ColorFont = clWhite;
    TColor TitleColor = clWhite;
    TColor ValueColor = clWhite;
    TColor TickColor = clBlack;
    TColor LongTickColor = clBlack;
    TColor ColorNeedle = 0x0080FF; // orange
    TColor ColorDangerZ = clRed;
    TColor ColorBorder = clGray;
    TColor RimColor = clGray;
    TColor RimBorderColor = clRed;
    TColor CenterBorderColor = clBlack;
    int BorderWidth = 1;
    int CenterBorderWidth = 1;
    int NeedleWidth = 5;
    int NeedlePointWidth = 0;
    double NeedleRadiusFactor = 0.8;
    float CenterFactor = 0.15f;
    float DangerFactor = 0.08f;
    float RimFactor = 0.15f;
    float RimSpanFactor = 0.07f;
    float TextFactor = 0.28f;
    bool SecondRim = true;
    bool SlideNeedle = true;
    bool PointerNeedle = true;
    bool ShowTextValue = true;
    bool ShowTitle = false;
    int GaugeSpanAngle = 270;
    int AngleOffset = 135;
    bool FlipGauge = false;
    int TickWidth = 1;
    double Divider = 1; // labels show the scale value divided by this
};

struct TDialGeometry
{
    QPoint Centre;
    int Radius = 0;
    int CenterRadius = 0;
    int NeedleRadius = 0;
};

// Centre and radii for a control of Width x Height.
TDialGeometry DialGeometry(const TMotoMetrProps &P, int Width, int Height);

// Degrees from the scale start at which scale value U lies (0 when the scale is empty).
double ValueAngle(const TMotoMetrProps &P, double U);

// The point at Radius and Angle degrees from the scale start (clockwise on screen).
QPoint DialPoint(const TMotoMetrProps &P, QPoint Centre, double Angle, double Radius);

// A band along the rim from angle From to To (whole degrees from the scale start),
// between radii Outer and Inner, one point per degree on each arc.
QPolygon RimBand(const TMotoMetrProps &P, QPoint Centre, int From, int To, double Outer, double Inner);

// The danger band; empty when it is off, the scale is empty or the band ends before
// it starts. The band is kept on the scale.
QPolygon DangerBand(const TMotoMetrProps &P, const TDialGeometry &G);
// The tick background band; empty when SecondRim is off.
QPolygon TickBackgroundBand(const TMotoMetrProps &P, const TDialGeometry &G);

struct TDialLabel
{
    QString Text;
    QPoint Anchor; // the text is centred on this point
};
// One label per mark (Marks + 1 of them) while the scale is not empty and Marks > 0.
std::vector<TDialLabel> DialLabels(const TMotoMetrProps &P, const TDialGeometry &G);

struct TDialTick
{
    QPoint Outer, Inner;
};
// Minor ticks (Ticks + 1; none for Ticks below 1) and label ticks (Marks + 1, with
// Marks at least 1).
std::vector<TDialTick> MinorTicks(const TMotoMetrProps &P, const TDialGeometry &G);
std::vector<TDialTick> LabelTicks(const TMotoMetrProps &P, const TDialGeometry &G);

// Font sizes in points: labels, title, value text.
int LabelFontPoints(const TMotoMetrProps &P, const TDialGeometry &G);
int TitleFontPoints(const TMotoMetrProps &P, const TDialGeometry &G);
int ValueFontPoints(const TMotoMetrProps &P, const TDialGeometry &G);
// Points to pixels at the desktop's 96 dots per inch, so the dial looks the same on
// every screen.
int PointsToPixels(int Points);

// Position held on the scale.
double ClampPosition(const TMotoMetrProps &P, double Position);
// The needle's four corners for Position; empty when the scale is empty. The needle
// points at whole degrees of the scale: NeedleStep gives the degree for Position, and
// NeedlePolygonAtStep the corners for a degree.
QPolygon NeedlePolygon(const TMotoMetrProps &P, const TDialGeometry &G, double Position);
int NeedleStep(const TMotoMetrProps &P, double Position);
QPolygon NeedlePolygonAtStep(const TMotoMetrProps &P, const TDialGeometry &G, int Step);
// The slider band from the scale start to Position; empty when SlideNeedle is off.
QPolygon SliderBand(const TMotoMetrProps &P, const TDialGeometry &G, double Position);

// The value text for Position and its colour (the danger colour inside the band).
QString DialValueText(const TMotoMetrProps &P, double Position);
TColor DialValueColor(const TMotoMetrProps &P, double Position);

} // namespace quillon::gauges
