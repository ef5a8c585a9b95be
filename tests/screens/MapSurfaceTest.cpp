// The 3-D map surface: which grid cell each point and label is, that the grid is only
// read, that marks and read-outs sit where the projection puts their points, that the
// quads are painted furthest first, and that dragging turns and tilts the widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPolygonF>
#include <QWindow>

#include <algorithm>

#include "GuiTestUtil.h"
#include "WaitFor.h"
#include "MapSurface.h"
#include "VykGridLogic.h"

using namespace quillon::screens;
using quillon::bound::TVykGridLogic;

namespace {

// A 3-column, 2-row map: cell (c, r) shows c * 10 + r, rows carry loads 100, 90,
// columns speeds 1000, 2000, 3000.
struct TSmallMap
{
    TVykGridLogic G;
    TSmallMap()
    {
        G.SetColCount(4);
        G.SetRowCount(3);
        for (int c = 1; c <= 3; ++c) {
            G.SetColumnRange(c, uint16_t(1000 * c));
            G.SetCells(c, 0, QString::number(1000 * c));
            for (int r = 1; r <= 2; ++r) G.SetCells(c, r, QString::number(c * 10 + r));
        }
        for (int r = 1; r <= 2; ++r) {
            G.SetRowRange(r, uint16_t(110 - 10 * r));
            G.SetCells(0, r, QString::number(110 - 10 * r));
        }
    }
};

TSurfaceLabelFormat Plain()
{
    TSurfaceLabelFormat f;
    f.RowFormat = QStringLiteral("0");
    f.ColFormat = QStringLiteral("0");
    return f;
}

} // namespace

TEST(MapSurface, PointXZIsCellZPlus1XPlus1AndHeadingsStayOut)
{
    TSmallMap m;
    const TSurfaceGrid s = SurfaceGridOf(m.G, 1, Plain());
    ASSERT_EQ(s.XCount, 2); // rows
    ASSERT_EQ(s.ZCount, 3); // columns
    for (int x = 0; x < 2; ++x)
        for (int z = 0; z < 3; ++z) EXPECT_EQ(s.Value(x, z), (z + 1) * 10 + (x + 1)) << x << "," << z;
    // The air/fuel maps show their ratios negated.
    EXPECT_EQ(SurfaceGridOf(m.G, -1, Plain()).Value(1, 2), -32);
}

TEST(MapSurface, BlankAndUnreadableCellsGiveZeroAndTheGridIsOnlyRead)
{
    TSmallMap m;
    m.G.SetCells(1, 1, QStringLiteral("   "));
    m.G.SetCells(2, 1, QString());
    m.G.SetCells(3, 1, QStringLiteral("lean"));
    m.G.SetCells(1, 2, QStringLiteral(" 14.70"));
    const TSurfaceGrid s = SurfaceGridOf(m.G, -1, Plain());
    EXPECT_EQ(s.Value(0, 0), 0);
    EXPECT_EQ(s.Value(0, 1), 0);
    EXPECT_EQ(s.Value(0, 2), 0);
    EXPECT_DOUBLE_EQ(s.Value(1, 0), -14.7);
    EXPECT_EQ(m.G.Cells(1, 1), QStringLiteral("   "));
    EXPECT_EQ(m.G.Cells(2, 1), QString());
}

TEST(MapSurface, LabelsAreTheirOwnCellsHeadingsAtEverySecondPosition)
{
    // 20 speed columns and 6 load rows: depth labels at 0, 2, 4 .. name columns 1, 3,
    // 5 ..; bottom labels at 1, 3, 5 name rows 2, 4, 6, in the formats given.
    TVykGridLogic g;
    g.SetColCount(21);
    g.SetRowCount(7);
    for (int c = 1; c <= 20; ++c) g.SetColumnRange(c, uint16_t(500 * c));
    for (int r = 1; r <= 6; ++r) g.SetRowRange(r, uint16_t(70 - 10 * r));
    TSurfaceLabelFormat f;
    f.RowFormat = QStringLiteral("##0.00");
    f.ColFormat = QStringLiteral("0");
    const TSurfaceGrid s = SurfaceGridOf(g, 1, f);
    ASSERT_EQ(s.ZLabels.size(), 20u);
    ASSERT_EQ(s.XLabels.size(), 6u);
    for (int z = 0; z < 20; ++z)
        EXPECT_EQ(s.ZLabels[size_t(z)], z % 2 == 0 ? QString::number(500 * (z + 1)) : QString()) << z;
    const QStringList rows = {QString(), "50.00", QString(), "30.00", QString(), "10.00"};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.XLabels[size_t(x)], rows[x]) << x;
}

TEST(MapSurface, MarksOnDataCellsOnly)
{
    TSmallMap m;
    // A selection reaching past the map is held to its data cells; the dot is on the
    // current cell with its text and headings.
    m.G.SetSelection({1, 1, 7, 1});
    TSurfaceMarks k = SurfaceMarksOf(m.G);
    EXPECT_EQ(k.Spheres, (std::vector<QPoint>{QPoint(0, 0), QPoint(0, 1), QPoint(0, 2)}));
    ASSERT_TRUE(k.Dot);
    EXPECT_EQ(*k.Dot, QPoint(0, 0));
    EXPECT_EQ(k.DotValueText, QStringLiteral("11"));
    EXPECT_EQ(k.DotXText, QStringLiteral("100"));
    EXPECT_EQ(k.DotZText, QStringLiteral("1000"));
    m.G.SetSelection({2, 2, 2, 2});
    k = SurfaceMarksOf(m.G);
    EXPECT_EQ(*k.Dot, QPoint(1, 1));
    EXPECT_EQ(k.DotValueText, QStringLiteral("22"));
    // Heading cells and cells past the map have no point.
    EXPECT_EQ(SurfacePointOfCell(m.G, 3, 2), QPoint(1, 2));
    for (const auto &[c, r] : {std::pair{0, 1}, {1, 0}, {4, 1}, {1, 3}})
        EXPECT_FALSE(SurfacePointOfCell(m.G, c, r)) << c << "," << r;
}

TEST(MapSurface, MarksAndReadOutsSitWhereTheProjectionPutsTheirPoints)
{
    TSmallMap m;
    const TSurfaceGrid s = SurfaceGridOf(m.G, 1, Plain());
    TSurfaceOptions o;
    o.Min = 0;
    o.Max = 40;
    TSurfaceMarks k;
    k.Spheres = {QPoint(1, 2), QPoint(5, 5)}; // the second is off the map
    k.Dot = QPoint(1, 1);
    k.DotValueText = QStringLiteral("22");
    TSurfaceProjection p;
    p.SetViewport(QRectF(0, 0, 400, 300));
    p.SetRotation(20);
    const TSurfaceScene scene = BuildSurfaceScene(s, o, k, p);

    TSurfaceProjection q = p;
    q.SetExtents(2, 3, 0, 40);
    ASSERT_EQ(scene.Spheres.size(), 1u);
    EXPECT_EQ(scene.Spheres[0], q.Project(1, 32, 2).Pos);
    ASSERT_TRUE(scene.Dot);
    EXPECT_EQ(*scene.Dot, q.Project(1, 22, 1).Pos);
    // The ticks cross the bottom axis at the dot's x and the depth axis at its z.
    ASSERT_EQ(scene.DotTicks.size(), 2u);
    const QPointF atX = q.Project(1, 0, 0).Pos, atZ = q.Project(1, 0, 1).Pos;
    EXPECT_EQ((scene.DotTicks[0].From + scene.DotTicks[0].To) / 2, atX);
    EXPECT_EQ((scene.DotTicks[1].From + scene.DotTicks[1].To) / 2, atZ);
    // The value read-out stands at the dot's height.
    ASSERT_EQ(scene.DotTexts.size(), 3u);
    EXPECT_EQ(scene.DotTexts[0].Text, QStringLiteral("22"));
    EXPECT_EQ(q.Project(-0.19, 22, -0.38).Pos, scene.DotTexts[0].Anchor);
    // A dot off the map draws nothing.
    k.Dot = QPoint(2, 0);
    EXPECT_FALSE(BuildSurfaceScene(s, o, k, p).Dot);
}

TEST(MapSurface, QuadsFurthestFirstAndTheBoxFitsAtEveryAngle)
{
    TVykGridLogic g;
    g.SetColCount(9);
    g.SetRowCount(7);
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 6; ++r) g.SetCells(c, r, QString::number(c * r * 5));
    const TSurfaceGrid s = SurfaceGridOf(g, 1, Plain());
    TSurfaceOptions o;
    const QRectF view(50, 20, 300, 200);
    for (const double rotation : {0.0, 45.0, 130.0, -100.0})
        for (const double elevation : {0.0, 30.0, 90.0}) {
            TSurfaceProjection p;
            p.SetViewport(view);
            p.SetRotation(rotation);
            p.SetElevation(elevation);
            const TSurfaceScene scene = BuildSurfaceScene(s, o, {}, p);
            ASSERT_EQ(scene.Quads.size(), 7u * 5u);
            for (size_t i = 1; i < scene.Quads.size(); ++i)
                EXPECT_GE(scene.Quads[i - 1].Depth, scene.Quads[i].Depth);
            TSurfaceProjection q = p;
            q.SetExtents(6, 8, o.Min, o.Max);
            for (const double v : {o.Min, o.Max})
                for (const auto &[x, z] : {std::pair{0, 0}, {5, 0}, {0, 7}, {5, 7}}) {
                    const QPointF at = q.Project(x, v, z).Pos;
                    EXPECT_TRUE(view.adjusted(-0.01, -0.01, 0.01, 0.01).contains(at))
                        << rotation << "/" << elevation << ": " << at.x() << "," << at.y();
                }
        }
    // Side-on from the front, the row of quads at z = 0 is the nearest: painted last.
    TSurfaceProjection p;
    p.SetViewport(view);
    p.SetRotation(0);
    p.SetElevation(10);
    EXPECT_EQ(BuildSurfaceScene(s, o, {}, p).Quads.back().Z, 0);
}

TEST(MapSurface, TheSurfaceStaysInsideItsAxisBoxAtEverySizeAndAngle)
{
    // A measured air/fuel map as the fuel screen's chart shows it: 16 loads by 20
    // speeds, ratios drawn negative (richest on top) on the axis -25 .. -8, with
    // unsampled cells (0) and a reading beyond the axis (-30) that are held at its ends.
    TVykGridLogic g;
    g.SetColCount(21);
    g.SetRowCount(17);
    for (int c = 1; c <= 20; ++c)
        for (int r = 1; r <= 16; ++r)
            g.SetCells(c, r, c > 17 ? QStringLiteral("0.00") : QString::number(12.0 + 0.3 * c + 0.2 * r, 'f', 2));
    g.SetCells(3, 4, QStringLiteral("30.00"));
    const TSurfaceGrid s = SurfaceGridOf(g, -1, Plain());
    // Sizes: the least, the chart beside the gauges on 1280x800 and 1600x1000 screens,
    // the width the docked analyser takes, and two far from square.
    const QSize sizes[] = {{160, 120}, {440, 436}, {440, 354}, {972, 436}, {1200, 260}, {300, 760}};
    TMapSurface w;
    w.SetGrid(s);
    w.SetOptions({QColor(0, 128, 0), QColor(0, 255, 0), -25, -8});
    w.show();
    for (const QSize &size : sizes)
        for (double rotation = -180; rotation < 180; rotation += 45)
            for (const double elevation : {0.0, 25.0, 45.0, 70.0, 90.0}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " at " << rotation << "/"
                                                << elevation);
                w.resize(size);
                w.SetRotation(rotation);
                w.SetElevation(elevation);
                const TSurfaceScene scene = w.Scene();
                ASSERT_EQ(scene.Quads.size(), 15u * 19u);
                ASSERT_EQ(scene.Floor.size(), 4u);
                // The box: its ground, and the ground raised by the value axis.
                const QPointF up = scene.Axes[2].To - scene.Axes[2].From;
                QPolygonF corners;
                for (const QPointF &f : scene.Floor) corners << f << f + up;
                const QRectF box = corners.boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01);
                EXPECT_TRUE(QRectF(w.rect()).contains(box)) << box.x() << "," << box.y() << " " << box.width();
                int outside = 0;
                for (const TSurfaceQuad &q : scene.Quads)
                    for (const QPointF &p : q.Corners)
                        if (!box.contains(p)) ++outside;
                EXPECT_EQ(outside, 0);
            }
}

TEST(MapSurface, PaletteRunsFromStartToEndColourAndHoldsAtTheEnds)
{
    TSurfaceOptions o;
    o.StartColour = QColor(0, 0, 255);
    o.EndColour = QColor(255, 255, 255);
    o.Min = -25;
    o.Max = -8;
    o.Alpha = 153;
    EXPECT_EQ(SurfaceColour(o, -25), QColor(0, 0, 255, 153));
    EXPECT_EQ(SurfaceColour(o, -8), QColor(255, 255, 255, 153));
    EXPECT_EQ(SurfaceColour(o, -100), QColor(0, 0, 255, 153));
    EXPECT_EQ(SurfaceColour(o, 3), QColor(255, 255, 255, 153));
    EXPECT_EQ(SurfaceColour(o, -16.5), QColor(128, 128, 255, 153));
    // A value above the axis is drawn at its top, not out of the box.
    TSurfaceProjection p;
    p.SetExtents(2, 2, -25, -8);
    EXPECT_EQ(p.Project(0, 5, 0).Pos, p.Project(0, -8, 0).Pos);
    const std::vector<double> ticks = SurfaceTicks(-25, -8);
    EXPECT_EQ(ticks.front(), -25);
    EXPECT_EQ(ticks.back(), -10);
}

namespace {

// A 16 x 12 fuel-like map.
void FillSurfaceMap(TVykGridLogic &g)
{
    g.SetColCount(17);
    g.SetRowCount(13);
    for (int c = 1; c <= 16; ++c) {
        g.SetColumnRange(c, uint16_t(500 * c));
        for (int r = 1; r <= 12; ++r) g.SetCells(c, r, QString::number(40 + c * 6 + (12 - r) * 6));
    }
    for (int r = 1; r <= 12; ++r) g.SetRowRange(r, uint16_t(130 - 10 * r));
}

} // namespace

TEST(MapSurface, DraggingTurnsAndTiltsAndTheWidgetShowsTheMap)
{
    TVykGridLogic g;
    FillSurfaceMap(g);
    g.SetSelection({5, 4, 6, 5});
    TMapSurface w;
    w.resize(520, 380);
    w.SetGrid(SurfaceGridOf(g, 1, Plain()));
    w.SetOptions({QColor(0, 0, 255), QColor(255, 255, 255), 0, 255});
    w.SetMarks(SurfaceMarksOf(g));
    quillon::test::SaveSnapshot(&w, QStringLiteral("MapSurface-default"));

    const double r0 = w.Rotation(), e0 = w.Elevation();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), w.mapToGlobal(QPointF(200, 200)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 180), w.mapToGlobal(QPointF(260, 180)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(260, 180), w.mapToGlobal(QPointF(260, 180)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_DOUBLE_EQ(w.Rotation(), r0 - 60 * TMapSurface::DegreesPerPixel);
    EXPECT_DOUBLE_EQ(w.Elevation(), e0 - 20 * TMapSurface::DegreesPerPixel);
    // A move without the button held does nothing; tilting stops at straight down.
    QApplication::sendEvent(&w, &move);
    EXPECT_DOUBLE_EQ(w.Rotation(), r0 - 60 * TMapSurface::DegreesPerPixel);
    w.SetElevation(400);
    EXPECT_EQ(w.Elevation(), TSurfaceProjection::MaxElevation);
    w.SetElevation(55);
    quillon::test::SaveSnapshot(&w, QStringLiteral("MapSurface-turned"));

    // The scene's marks match the grid's selection and cursor.
    const TSurfaceScene scene = w.Scene();
    EXPECT_EQ(scene.Spheres.size(), 4u);
    EXPECT_TRUE(scene.Dot);
    EXPECT_FALSE(scene.XLabels.empty());
    EXPECT_FALSE(scene.ZLabels.empty());
}

TEST(MapSurface, MovedMarksRepaintOnlyTheirAreaYetShowWhatAFullPaintShows)
{
    TVykGridLogic g;
    FillSurfaceMap(g);
    // Heading texts, so that the dot has all three read-outs.
    for (int c = 1; c <= 16; ++c) g.SetCells(c, 0, QString::number(500 * c));
    for (int r = 1; r <= 12; ++r) g.SetCells(0, r, QString::number(130 - 10 * r));
    TMapSurface w;
    w.resize(520, 380);
    w.SetGrid(SurfaceGridOf(g, 1, Plain()));
    w.SetOptions({QColor(0, 0, 255), QColor(255, 255, 255), 0, 255});
    g.Grid().SetCurrent(1, 1);
    w.SetMarks(SurfaceMarksOf(g));
    // A see-through read-out over the surface, as screens put in its corner: a change
    // of its text repaints the surface under it alone, with the marks there.
    QLabel readOut(&w);
    readOut.setGeometry(150, 120, 220, 120);
    w.show();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    // The dot walks past the edges, where its read-outs hide and uncover axis labels;
    // the selection grows and shrinks; the last step leaves no dot.
    const std::pair<int, int> cells[] = {{2, 1}, {16, 1}, {16, 12}, {1, 12}, {8, 6}, {9, 6}, {1, 1}, {0, 0}};
    for (const auto &[c, r] : cells) {
        if (c % 2 == 0) g.SetSelection({c, r, std::min(16, c + 2), std::min(12, r + 1)});
        else g.Grid().SetCurrent(c, r);
        w.SetMarks(c == 0 ? TSurfaceMarks() : SurfaceMarksOf(g));
        readOut.setText(QStringLiteral("cell %1, %2").arg(c).arg(r));
        EXPECT_EQ(quillon::test::OnScreen(&w), quillon::test::GrabRgb(&w)) << c << "," << r;
        // Repaints that cut through a mark's outline: only the mark's edge is in the region.
        const TSurfaceScene scene = w.Scene();
        for (const QPointF &sphere : scene.Spheres) w.update(QRect(sphere.toPoint() + QPoint(9, 0), QSize(2, 2)));
        if (scene.Dot) w.update(QRect(scene.Dot->toPoint() + QPoint(2, 2), QSize(2, 2)));
        EXPECT_EQ(quillon::test::OnScreen(&w), quillon::test::GrabRgb(&w)) << "edges " << c << "," << r;
    }
}
