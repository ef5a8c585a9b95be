// The dial's geometry, angles, labels, ticks, bands and needle as plain maths.

#include <gtest/gtest.h>

#include "DialMaths.h"

using namespace quillon;
using namespace quillon::gauges;

namespace {
TMotoMetrProps NewDial() { return TMotoMetrProps{}; } // 0..70, 7 labels, 70 ticks, 270 degrees from 135
} // namespace

TEST(DialMaths, Geometry)
{
    TMotoMetrProps p = NewDial();
    TDialGeometry g = DialGeometry(p, 210, 210);
    EXPECT_EQ(g.Centre, QPoint(105, 105));
    EXPECT_EQ(g.Radius, 104);       // half the smaller side less the border
    EXPECT_EQ(g.CenterRadius, 16);  // 15.6
    EXPECT_EQ(g.NeedleRadius, 83);  // 83.2
    g = DialGeometry(p, 300, 150);
    EXPECT_EQ(g.Centre, QPoint(150, 75));
    EXPECT_EQ(g.Radius, 74);
    p.NeedleRadiusFactor = 0;
    EXPECT_EQ(DialGeometry(p, 210, 210).NeedleRadius, 104);
    // Spans up to 180 degrees: a half circle on the bottom edge, or hanging from the top.
    p.GaugeSpanAngle = 180;
    g = DialGeometry(p, 200, 100);
    EXPECT_EQ(g.Centre, QPoint(100, 100));
    EXPECT_EQ(g.Radius, 99);
    p.FlipGauge = true;
    EXPECT_EQ(DialGeometry(p, 200, 100).Centre, QPoint(100, 0));
    // Too small to draw: no negative radius.
    EXPECT_EQ(DialGeometry(NewDial(), 1, 1).Radius, 0);
}

TEST(DialMaths, AnglesAndPoints)
{
    TMotoMetrProps p = NewDial();
    EXPECT_DOUBLE_EQ(ValueAngle(p, 0), 0);
    EXPECT_DOUBLE_EQ(ValueAngle(p, 35), 135);
    EXPECT_DOUBLE_EQ(ValueAngle(p, 70), 270);
    const QPoint c(105, 105);
    EXPECT_EQ(DialPoint(p, c, 0, 100), QPoint(34, 176));   // scale start: bottom left
    EXPECT_EQ(DialPoint(p, c, 135, 100), QPoint(105, 5));  // middle: straight up
    EXPECT_EQ(DialPoint(p, c, 270, 100), QPoint(176, 176)); // scale end: bottom right
    p.MaxValue = p.MinValue;
    EXPECT_DOUBLE_EQ(ValueAngle(p, 50), 0); // an empty scale divides by nothing
}

TEST(DialMaths, LabelsUseTheDividerAndWholeSteps)
{
    TMotoMetrProps p = NewDial();
    const TDialGeometry g = DialGeometry(p, 210, 210);
    struct Case { int min, max, marks; double divider; QStringList texts; };
    const Case table[] = {
        {0, 70, 7, 1, {"0", "10", "20", "30", "40", "50", "60", "70"}},
        {0, 70, 7, 10, {"0", "1", "2", "3", "4", "5", "6", "7"}},
        {0, 100, 4, 8, {"0", "3.125", "6.25", "9.375", "12.5"}},
        {0, 100, 3, 1, {"0", "33", "66", "99"}},     // whole steps: 100 / 3 gives 33
        {-40, 120, 4, 1, {"-40", "0", "40", "80", "120"}},
        {0, 70, 7, 0, {"0", "10", "20", "30", "40", "50", "60", "70"}}, // a zero divider divides by 1
        {0, 70, 0, 1, {}},                             // no marks: no labels
        {50, 50, 5, 1, {}},                            // empty scale
    };
    for (const Case &c : table) {
        p.MinValue = c.min;
        p.MaxValue = c.max;
        p.Marks = c.marks;
        p.Divider = c.divider;
        QStringList texts;
        for (const TDialLabel &l : DialLabels(p, g)) texts << l.Text;
        EXPECT_EQ(texts, c.texts) << c.min << ".." << c.max << " marks " << c.marks;
    }
    p = NewDial();
    const auto labels = DialLabels(p, g);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels.front().Anchor, QPoint(52, 158)); // 0.72 of the radius in, at the scale start
    EXPECT_EQ(labels.back().Anchor, QPoint(158, 158));
}

TEST(DialMaths, TicksNeverDivideByZero)
{
    TMotoMetrProps p = NewDial();
    const TDialGeometry g = DialGeometry(p, 210, 210);
    struct Case { int ticks, marks; size_t minor, label; };
    const Case table[] = {{70, 7, 71, 8}, {0, 7, 0, 8}, {-5, 7, 0, 8}, {50, 0, 51, 2}, {0, 0, 0, 2}};
    for (const Case &c : table) {
        p.Ticks = c.ticks;
        p.Marks = c.marks;
        EXPECT_EQ(MinorTicks(p, g).size(), c.minor) << c.ticks << "/" << c.marks;
        EXPECT_EQ(LabelTicks(p, g).size(), c.label) << c.ticks << "/" << c.marks;
    }
    p = NewDial();
    const auto minor = MinorTicks(p, g);
    EXPECT_EQ(minor.front().Outer, DialPoint(p, g.Centre, 0, 104));
    EXPECT_EQ(minor.front().Inner, DialPoint(p, g.Centre, 0, 104 * 0.92));
    EXPECT_EQ(LabelTicks(p, g).back().Inner, DialPoint(p, g.Centre, 270, 104 * 0.88));
}

TEST(DialMaths, DangerAndRimBands)
{
    TMotoMetrProps p = NewDial();
    const TDialGeometry g = DialGeometry(p, 210, 210);
    struct Case { bool on; float from, to; int firstDeg, lastDeg; };
    // 0..70 over 270 degrees: 23 lies at 88.7, 35 at 135.
    const Case table[] = {
        {true, 23, 35, 89, 135},   {false, 23, 35, -1, -1}, {true, 35, 23, -1, -1}, // off; ends before it starts
        {true, 60, 100, 231, 270}, // kept on the scale
        {true, 80, 90, -1, -1},    // starts past the scale end
        {true, -20, -10, -1, -1},  // ends before the scale start
        {true, -20, 10, 0, 39},
    };
    for (const Case &c : table) {
        p.DangerZone = c.on;
        p.DangerZoneMin = c.from;
        p.DangerZoneMax = c.to;
        const QPolygon band = DangerBand(p, g);
        if (c.firstDeg < 0) {
            EXPECT_TRUE(band.isEmpty()) << c.from << ".." << c.to;
            continue;
        }
        ASSERT_EQ(band.size(), 2 * (c.lastDeg - c.firstDeg + 1)) << c.from << ".." << c.to;
        EXPECT_EQ(band.first(), DialPoint(p, g.Centre, c.firstDeg, 103));
        EXPECT_EQ(band.at(c.lastDeg - c.firstDeg), DialPoint(p, g.Centre, c.lastDeg, 103));
        EXPECT_EQ(band.last(), DialPoint(p, g.Centre, c.firstDeg, 104 * (1 - 0.08f)));
    }
    p = NewDial();
    const QPolygon rim = TickBackgroundBand(p, g); // 7 % of the span (19 degrees) past both ends
    EXPECT_EQ(rim.size(), 2 * (270 + 2 * 19 + 1));
    EXPECT_EQ(rim.first(), DialPoint(p, g.Centre, -19, 103));
    p.SecondRim = false;
    EXPECT_TRUE(TickBackgroundBand(p, g).isEmpty());
}

TEST(DialMaths, NeedlePolygon)
{
    TMotoMetrProps p = NewDial();
    const TDialGeometry g = DialGeometry(p, 210, 210);
    struct Case { double position; QPolygon corners; };
    const Case table[] = {
        {0, QPolygon({{47, 163}, {46, 162}, {102, 102}, {108, 108}})},   // scale start, bottom left
        {-30, QPolygon({{47, 163}, {46, 162}, {102, 102}, {108, 108}})}, // held on the scale
        {35, QPolygon({{105, 22}, {106, 23}, {110, 105}, {100, 105}})},  // straight up
        {70, QPolygon({{163, 163}, {162, 164}, {102, 108}, {108, 102}})}, // scale end, bottom right
        {500, QPolygon({{163, 163}, {162, 164}, {102, 108}, {108, 102}})},
    };
    for (const Case &c : table) EXPECT_EQ(NeedlePolygon(p, g, c.position), c.corners) << c.position;
    // The second tip point reaches further by NeedlePointWidth.
    p.NeedlePointWidth = 10;
    EXPECT_EQ(NeedlePolygon(p, g, 35).at(1), QPoint(106, 13));
    p.MaxValue = 0;
    EXPECT_TRUE(NeedlePolygon(p, g, 10).isEmpty());
}

TEST(DialMaths, FontSizesValueTextAndColour)
{
    TMotoMetrProps p = NewDial();
    TDialGeometry g = DialGeometry(p, 210, 210);
    EXPECT_EQ(LabelFontPoints(p, g), 8);
    EXPECT_EQ(TitleFontPoints(p, g), 8);
    EXPECT_EQ(ValueFontPoints(p, g), 16);
    p.MarkFontPoints = 12;
    EXPECT_EQ(LabelFontPoints(p, g), 12);
    EXPECT_EQ(ValueFontPoints(p, g), 24);
    EXPECT_EQ(PointsToPixels(12), 16);
    EXPECT_EQ(PointsToPixels(0), 1);

    p.ValueFormat = QStringLiteral("####0");
    EXPECT_EQ(DialValueText(p, 42.7), QStringLiteral("43"));
    EXPECT_EQ(DialValueText(p, 9000), QStringLiteral("9000")); // the text is not held on the scale
    struct Case { double v; TColor c; };
    for (const Case &c : {Case{22.9, clWhite}, Case{23, clRed}, Case{35, clRed}, Case{35.1, clWhite}})
        EXPECT_EQ(DialValueColor(p, c.v), c.c) << c.v;
}
