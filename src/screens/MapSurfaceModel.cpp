/*
 * Turns a map grid into plain data for the surface widget and projects that data to pixels.
 * SurfaceGridOf reads the cell values and every-other axis labels, and SurfaceMarksOf reads the
 * selection and the cursor as grid points. TSurfaceProjection takes a point and its value into a
 * box spanning -1..1 on the ground, then turns and tilts it onto the viewport. BuildSurfaceScene
 * works on a copy of the projection whose extents it sets from the grid and the options, so the
 * caller's viewport and angles are used but never changed.
 */
#include "MapSurfaceModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "NumberFormat.h"
#include "VykGridLogic.h"

namespace quillon::screens {

namespace {

// The box: ground -1..1 on both axes, BoxHeight high.
constexpr double BoxHeight = 1.2;
// Where the texts stand off the box, in the box's own units.
constexpr double AxisLabelOffset = 0.16;
// The dot's read-outs stand further out than the axis texts at the same places, so the two rarely
// overlap.
constexpr double DotTextOffset = 0.38;
// Half the length of the dot's ticks across the ground axes, in pixels.
constexpr double DotTickHalf = 10;

double Radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

} // namespace

// ---------------------------------------------------------------- from a map grid

TSurfaceGrid SurfaceGridOf(const quillon::bound::TVykGridLogic &Grid, double Sign, const TSurfaceLabelFormat &Format)
{
    TSurfaceGrid s;
    // Row 0 and column 0 hold headings, so each way has one point fewer than the grid has lines; X
    // runs down the rows and Z across the columns. For example, a 17×17 grid gives 16×16 points,
    // and an empty grid gives 0.
    s.XCount = std::max(0, Grid.RowCount() - 1);
    s.ZCount = std::max(0, Grid.ColCount() - 1);
    s.Values.assign(size_t(s.XCount) * size_t(s.ZCount), 0.0);
    for (int x = 0; x < s.XCount; ++x)
        for (int z = 0; z < s.ZCount; ++z) {
            // Cells takes (column, row). A cell that does not parse counts as 0, and Sign flips
            // every parsed value, so -1 turns 12.5 into -12.5.
            const std::optional<double> v = quillon::StrToFloat(Grid.Cells(z + 1, x + 1).trimmed());
            // Values are stored by X, then Z, at index x*ZCount+z; with ZCount 16, the point x=2,
            // z=3 lands at index 35.
            s.Values[size_t(x) * size_t(s.ZCount) + size_t(z)] = v ? Sign * *v : 0.0;
        }
    // Labels are taken from First onwards at every second position; with First 1, positions 1, 3
    // and 5 are labelled. The other positions keep empty texts, which BuildSurfaceScene skips.
    const auto every2 = [](int Position, int First) { return Position >= First && (Position - First) % 2 == 0; };
    s.XLabels.resize(size_t(s.XCount));
    for (int x = 0; x < s.XCount; ++x)
        if (every2(x, Format.FirstXLabel))
            s.XLabels[size_t(x)] = quillon::FormatFloat(Format.RowFormat, Grid.RowHeadingValue(x + 1));
    s.ZLabels.resize(size_t(s.ZCount));
    for (int z = 0; z < s.ZCount; ++z)
        if (every2(z, Format.FirstZLabel))
            s.ZLabels[size_t(z)] = quillon::FormatFloat(Format.ColFormat, Grid.ColHeadingValue(z + 1));
    return s;
}

std::optional<QPoint> SurfacePointOfCell(const quillon::bound::TVykGridLogic &Grid, int ACol, int ARow)
{
    if (!Grid.IsDataCell(ACol, ARow)) return std::nullopt;
    // The row becomes X and the column becomes Z, each less one for the heading line; a heading
    // cell or an out-of-range cell has no point.
    return QPoint(ARow - 1, ACol - 1);
}

TSurfaceMarks SurfaceMarksOf(const quillon::bound::TVykGridLogic &Grid)
{
    TSurfaceMarks m;
    const auto s = Grid.Selection();
    // Each data cell inside the selection rectangle gets a sphere, and any heading cells in it are
    // dropped.
    for (int r = s.Top; r <= s.Bottom; ++r)
        for (int c = s.Left; c <= s.Right; ++c)
            if (const auto p = SurfacePointOfCell(Grid, c, r)) m.Spheres.push_back(*p);
    const int c = Grid.Col(), r = Grid.Row();
    // The dot exists only while the cursor is on a data cell. Its read-outs are the cell's text,
    // its row heading from column 0 and its column heading from row 0, each as the grid shows it.
    if ((m.Dot = SurfacePointOfCell(Grid, c, r))) {
        m.DotValueText = Grid.Cells(c, r).trimmed();
        m.DotXText = Grid.Cells(0, r).trimmed();
        m.DotZText = Grid.Cells(c, 0).trimmed();
    }
    return m;
}

// ---------------------------------------------------------------- projection

void TSurfaceProjection::SetViewport(const QRectF &Viewport)
{
    FViewport = Viewport;
    Fit();
}

// Fit is not called here because the scale depends only on the viewport and the elevation.
void TSurfaceProjection::SetExtents(int XCount, int ZCount, double Min, double Max)
{
    FXCount = XCount;
    FZCount = ZCount;
    FMin = Min;
    FMax = Max;
}

void TSurfaceProjection::SetRotation(double Degrees)
{
    // fmod keeps the sign, so -30 stays -30 and 390 becomes 30.
    FRotation = std::fmod(Degrees, 360.0);
    Fit();
}

void TSurfaceProjection::SetElevation(double Degrees)
{
    FElevation = std::clamp(Degrees, MinElevation, MaxElevation);
    Fit();
}

void TSurfaceProjection::ToBox(double X, double Value, double Z, double &BX, double &BY, double &BZ) const
{
    // Grid positions 0..Count-1 map onto -1..1; with XCount 16, X=15 gives 1 and X=7.5 gives 0.
    // Positions outside that range are not clamped, which lets label stand-offs fall outside the
    // box. A single point always sits at 0.
    BX = FXCount > 1 ? -1.0 + 2.0 * X / (FXCount - 1) : 0.0;
    BZ = FZCount > 1 ? -1.0 + 2.0 * Z / (FZCount - 1) : 0.0;
    const double span = FMax > FMin ? FMax - FMin : 1.0;
    // Values are clamped to Min..Max before scaling to 0..BoxHeight. When Max ≤ Min, every value
    // clamps to Min and lies on the floor.
    BY = BoxHeight * (std::clamp(Value, FMin, std::max(FMin, FMax)) - FMin) / span;
}

void TSurfaceProjection::Turn(double BX, double BY, double BZ, double &SX, double &SY, double &SD) const
{
    const double t = Radians(FRotation), e = Radians(FElevation);
    // The box is turned about the vertical axis, then tilted about the screen's horizontal axis;
    // subtracting half the height makes it tilt about its middle. SD is the depth after the tilt.
    const double x1 = BX * std::cos(t) - BZ * std::sin(t);
    const double z1 = BX * std::sin(t) + BZ * std::cos(t); // larger: further away
    const double y = BY - BoxHeight / 2;
    SX = x1;
    SY = y * std::cos(e) + z1 * std::sin(e);
    SD = z1 * std::cos(e) - y * std::sin(e);
}

void TSurfaceProjection::Fit()
{
    // The scale depends on the tilt only, so turning the box never zooms it: across,
    // the ground's diagonal; up, the box's height and the ground's depth as tilted.
    const double e = Radians(FElevation);
    const double across = 2.0 * std::numbers::sqrt2;
    // At any rotation the square ground is at most its diagonal 2√2 wide; the height is the tilted
    // box height plus the tilted ground diagonal. At elevation 0, up is 1.2, so a 300×200 viewport
    // gives scale min(106, 167) = 106.
    const double up = 2.0 * (BoxHeight / 2 * std::cos(e) + std::numbers::sqrt2 * std::sin(e));
    // The lower bound keeps the scale positive when the viewport is empty or inverted because the
    // widget is smaller than its margins.
    FScale = std::max(1e-6, std::min(FViewport.width() / across, FViewport.height() / up));
    FOffset = FViewport.center();
}

TProjected TSurfaceProjection::Project(double X, double Value, double Z) const
{
    double bx = 0, by = 0, bz = 0;
    ToBox(X, Value, Z, bx, by, bz);
    double sx = 0, sy = 0, sd = 0;
    Turn(bx, by, bz, sx, sy, sd);
    // Screen y grows downward, so the box's height is subtracted.
    return {QPointF(FOffset.x() + FScale * sx, FOffset.y() - FScale * sy), sd};
}

namespace {

// A point beside the box: grid space on the ground axes, with a stand-off in the
// box's own units added outward.
struct TBoxPoint
{
    const TSurfaceProjection &P;
    int XCount, ZCount;
    double Min, Max;

    // Along the bottom axis (z = 0 edge), stood off towards negative z.
    QPointF UnderX(double X, double Offset) const
    {
        // The box spans 2 units over Count-1 grid steps, so a box offset is scaled by (Count-1)/2;
        // with ZCount 17, 0.16 becomes 1.28 steps below z=0. With one point, ToBox ignores the
        // position, so the offset has no effect.
        const double dz = ZCount > 1 ? Offset * (ZCount - 1) / 2.0 : Offset;
        return P.Project(X, Min, -dz).Pos;
    }
    // Along the depth axis (last x edge), stood off towards larger x.
    QPointF BesideZ(double Z, double Offset) const
    {
        const double dx = XCount > 1 ? Offset * (XCount - 1) / 2.0 : Offset;
        // The depth axis lies on the last x line; max keeps it at 0 when there are no points.
        return P.Project(std::max(0, XCount - 1) + dx, Min, Z).Pos;
    }
    // At the value axis (corner x = 0, z = 0), stood off outward on both.
    QPointF AtValue(double Value, double Offset) const
    {
        const double dx = XCount > 1 ? Offset * (XCount - 1) / 2.0 : Offset;
        const double dz = ZCount > 1 ? Offset * (ZCount - 1) / 2.0 : Offset;
        return P.Project(-dx, Value, -dz).Pos;
    }
};

} // namespace

// ---------------------------------------------------------------- scene

QColor SurfaceColour(const TSurfaceOptions &Options, double Value)
{
    const double span = Options.Max - Options.Min;
    // The colour fraction is clamped to 0..1. With Min 0, Max 100 and value 25, red (255,0,0)
    // mixed towards blue (0,0,255) gives (191,0,64). A flat range gives the start colour.
    const double f = span > 0 ? std::clamp((Value - Options.Min) / span, 0.0, 1.0) : 0.0;
    const auto mix = [f](int A, int B) { return int(std::lround(A + (B - A) * f)); };
    const QColor &a = Options.StartColour, &b = Options.EndColour;
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  std::clamp(Options.Alpha, 0, 255));
}

std::vector<double> SurfaceTicks(double Min, double Max, int Wanted)
{
    std::vector<double> ticks;
    // With an empty or flat range, or no ticks wanted, the only tick is Min.
    if (!(Max > Min) || Wanted < 1) return {Min};
    const double raw = (Max - Min) / Wanted;
    // The step is the smallest of 1, 2, 2.5, 5 and 10 times the power of ten that covers raw. For
    // 0..100 with 5 wanted, raw is 20, the magnitude is 10 and the step is 20, giving ticks 0, 20,
    // …, 100.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude) {
            step = m * magnitude;
            break;
        }
    // The tiny tolerances keep a bound that is an exact multiple of the step, and print a value
    // left near zero by rounding as 0.
    const double first = std::ceil(Min / step - 1e-9) * step;
    for (double v = first; v <= Max + step * 1e-9; v += step) ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

TSurfaceScene BuildSurfaceScene(const TSurfaceGrid &Grid, const TSurfaceOptions &Options, const TSurfaceMarks &Marks,
                                const TSurfaceProjection &Projection, bool WithQuads, bool WithLabels)
{
    // Without points there is nothing to stand a box or an axis on, so the scene stays empty.
    TSurfaceScene scene;
    // No points: nothing to stand a box or an axis on.
    if (Grid.XCount <= 0 || Grid.ZCount <= 0) return scene;
    TSurfaceProjection p = Projection;
    p.SetExtents(Grid.XCount, Grid.ZCount, Options.Min, Options.Max);
    const int xl = std::max(0, Grid.XCount - 1), zl = std::max(0, Grid.ZCount - 1);
    const double lo = Options.Min;
    const TBoxPoint beside{p, Grid.XCount, Grid.ZCount, Options.Min, Options.Max};

    scene.Floor = {p.Project(0, lo, 0).Pos, p.Project(xl, lo, 0).Pos, p.Project(xl, lo, zl).Pos,
                   p.Project(0, lo, zl).Pos};
    // The bottom axis runs along z=0, the depth axis along the last x line, and the value axis
    // rises at corner (0,0) to Max.
    scene.Axes = {{p.Project(0, lo, 0).Pos, p.Project(xl, lo, 0).Pos},
                  {p.Project(xl, lo, 0).Pos, p.Project(xl, lo, zl).Pos},
                  {p.Project(0, lo, 0).Pos, p.Project(0, Options.Max, 0).Pos}};

    // The quads, furthest first, each in the palette colour of its mean value.
    if (WithQuads && Grid.XCount > 1 && Grid.ZCount > 1) {
        // A quad needs two points each way; each cell lies between four neighbouring points.
        scene.Quads.reserve(size_t(xl) * size_t(zl));
        for (int x = 0; x < xl; ++x)
            for (int z = 0; z < zl; ++z) {
                TSurfaceQuad q;
                q.X = x;
                q.Z = z;
                const int cx[4] = {x, x + 1, x + 1, x};
                const int cz[4] = {z, z, z + 1, z + 1};
                double sum = 0, depth = 0;
                for (int i = 0; i < 4; ++i) {
                    const double v = Grid.Value(cx[i], cz[i]);
                    const TProjected t = p.Project(cx[i], v, cz[i]);
                    q.Corners[i] = t.Pos;
                    sum += v;
                    depth += t.Depth;
                }
                q.Depth = depth / 4;
                q.Fill = SurfaceColour(Options, sum / 4);
                scene.Quads.push_back(q);
            }
        // Sorting by mean depth, furthest first, lets nearer quads paint over further ones;
        // stable_sort keeps the build order for ties.
        std::stable_sort(scene.Quads.begin(), scene.Quads.end(),
                         [](const TSurfaceQuad &A, const TSurfaceQuad &B) { return A.Depth > B.Depth; });
    }

    // Labels through the same projection, stood off the box.
    for (int x = 0; WithLabels && x < Grid.XCount && x < int(Grid.XLabels.size()); ++x)
        if (!Grid.XLabels[size_t(x)].isEmpty())
            scene.XLabels.push_back({beside.UnderX(x, AxisLabelOffset), Grid.XLabels[size_t(x)]});
    // Both label loops stop at the smaller of the point count and the label list, and they add
    // nothing when WithLabels is false.
    for (int z = 0; WithLabels && z < Grid.ZCount && z < int(Grid.ZLabels.size()); ++z)
        if (!Grid.ZLabels[size_t(z)].isEmpty())
            scene.ZLabels.push_back({beside.BesideZ(z, AxisLabelOffset), Grid.ZLabels[size_t(z)]});
    // A range narrower than 5 uses the finer format.
    for (double v : WithLabels ? SurfaceTicks(Options.Min, Options.Max) : std::vector<double>())
        scene.ValueLabels.push_back({beside.AtValue(v, AxisLabelOffset), quillon::FormatFloat(
                                                                              std::abs(Options.Max - Options.Min) < 5
                                                                                  ? QStringLiteral("0.0#")
                                                                                  : QStringLiteral("0.#"),
                                                                              v)});

    // Marks on data points only.
    for (const QPoint &s : Marks.Spheres)
        if (Grid.Contains(s.x(), s.y())) scene.Spheres.push_back(p.Project(s.x(), Grid.Value(s.x(), s.y()), s.y()).Pos);
    // Marks from a grid of another size are dropped where they fall outside this one.
    if (Marks.Dot && Grid.Contains(Marks.Dot->x(), Marks.Dot->y())) {
        const int x = Marks.Dot->x(), z = Marks.Dot->y();
        const double v = Grid.Value(x, z);
        scene.Dot = p.Project(x, v, z).Pos;
        // The ticks are vertical strokes of 2×DotTickHalf pixels where the dot's x meets the
        // bottom axis and its z meets the depth axis.
        const QPointF atX = p.Project(x, lo, 0).Pos, atZ = p.Project(xl, lo, z).Pos;
        scene.DotTicks = {{atX - QPointF(0, DotTickHalf), atX + QPointF(0, DotTickHalf)},
                          {atZ - QPointF(0, DotTickHalf), atZ + QPointF(0, DotTickHalf)}};
        scene.DotTexts = {{beside.AtValue(v, DotTextOffset), Marks.DotValueText},
                          {beside.UnderX(x, DotTextOffset), Marks.DotXText},
                          {beside.BesideZ(z, DotTextOffset), Marks.DotZText}};
    }
    return scene;
}

} // namespace quillon::screens
