#pragma once
// The 3-D surface of a map, apart from the widget: what it shows (TSurfaceGrid,
// TSurfaceOptions, TSurfaceMarks), how a map grid becomes that (SurfaceGridOf,
// SurfaceMarksOf), and the projection that places the surface, its marks and its
// labels on the screen (TSurfaceProjection). TMapSurface paints what
// BuildSurfaceScene gives; tests check the scene without a display.
//
// Point (x, z) of the surface is data cell (column z + 1, row x + 1) of the grid:
// x runs along the load rows (the bottom axis), z along the speed columns (the depth
// axis), y is the cell's value. Heading cells are never points.

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace quillon::bound {
class TVykGridLogic;
}

namespace quillon::screens {

// The values of one map and the texts along its two ground axes.
struct TSurfaceGrid
{
    int XCount = 0; // points along the bottom axis (data rows)
    int ZCount = 0; // points along the depth axis (data columns)
    // XCount x ZCount values, point (x, z) at x * ZCount + z.
    std::vector<double> Values;
    // One text per position (empty: no label there).
    std::vector<QString> XLabels;
    std::vector<QString> ZLabels;

    double Value(int X, int Z) const { return Values[size_t(X) * size_t(ZCount) + size_t(Z)]; }
    bool Contains(int X, int Z) const { return X >= 0 && Z >= 0 && X < XCount && Z < ZCount; }
};

// How the surface is drawn: the smooth palette from the value axis' minimum
// (StartColour) to its maximum (EndColour), the value axis and the opacity of the
// surface (0..255).
struct TSurfaceOptions
{
    QColor StartColour = QColor(0, 0, 255);
    QColor EndColour = QColor(255, 255, 255);
    double Min = 0;
    double Max = 255;
    int Alpha = 153; // 40 % transparent
    bool operator==(const TSurfaceOptions &) const = default;
};

// What is marked on the surface: a sphere on every point of Spheres, and the dot
// (the cursor's point) with its three read-outs: its value at the value axis, its
// bottom-axis text under the bottom axis and its depth-axis text beside the depth axis.
struct TSurfaceMarks
{
    std::vector<QPoint> Spheres; // (x, z)
    std::optional<QPoint> Dot;   // (x, z)
    QString DotValueText;
    QString DotXText;
    QString DotZText;
    bool operator==(const TSurfaceMarks &) const = default;
};

// ---------------------------------------------------------------- from a map grid

// How a map grid's texts become the surface's labels.
struct TSurfaceLabelFormat
{
    QString RowFormat = QStringLiteral("##0.00"); // load headings, FormatFloat pattern
    QString ColFormat = QStringLiteral("0");      // speed headings
    // Which positions carry a label: every second one from these.
    int FirstXLabel = 1;
    int FirstZLabel = 0;
};

// Every data cell's text read as a number, times Sign (-1 shows air/fuel ratios with
// the richest mixture on top); an empty or unreadable cell gives 0. The grid is only
// read. Labels: the row and column heading values in the given formats.
TSurfaceGrid SurfaceGridOf(const quillon::bound::TVykGridLogic &Grid, double Sign, const TSurfaceLabelFormat &Format);
// A sphere on every selected data cell; the dot on the current cell when it is a data
// cell, with the cell's text and its row and column heading texts.
TSurfaceMarks SurfaceMarksOf(const quillon::bound::TVykGridLogic &Grid);
// The surface point of a grid cell (nothing for a heading cell or one outside the grid).
std::optional<QPoint> SurfacePointOfCell(const quillon::bound::TVykGridLogic &Grid, int ACol, int ARow);

// ---------------------------------------------------------------- projection

// A point on the screen and how far it lies from the viewer (larger: further).
struct TProjected
{
    QPointF Pos;
    double Depth = 0;
};

// Places grid space (x, value, z) on the screen. The surface stands in a box whose
// ground is square whatever the counts; Rotation turns it about the vertical axis,
// Elevation tilts the view from side-on (0) to straight down (90). The box is
// scaled to fit the viewport, whatever the angles.
class TSurfaceProjection
{
public:
    static constexpr double MinElevation = 0;
    static constexpr double MaxElevation = 90;

    void SetViewport(const QRectF &Viewport);
    // Grid extents: counts along x and z and the value axis.
    void SetExtents(int XCount, int ZCount, double Min, double Max);
    void SetRotation(double Degrees);
    // Held at MinElevation..MaxElevation.
    void SetElevation(double Degrees);
    double Rotation() const { return FRotation; }
    double Elevation() const { return FElevation; }
    QRectF Viewport() const { return FViewport; }

    // A value outside the value axis is held at its end.
    TProjected Project(double X, double Value, double Z) const;

private:
    // Grid space to the box's own space (-1..1 on the ground, 0..Height up).
    void ToBox(double X, double Value, double Z, double &BX, double &BY, double &BZ) const;
    // The box's own space turned and tilted (before scaling): screen right, up, depth.
    void Turn(double BX, double BY, double BZ, double &SX, double &SY, double &SD) const;
    void Fit();

    QRectF FViewport{0, 0, 400, 300};
    int FXCount = 2;
    int FZCount = 2;
    double FMin = 0;
    double FMax = 1;
    double FRotation = 35;
    double FElevation = 25;
    double FScale = 1;
    QPointF FOffset;
};

// ---------------------------------------------------------------- scene

struct TSurfaceQuad
{
    QPointF Corners[4];
    double Depth = 0;
    QColor Fill;
    int X = 0; // the quad spans x .. x + 1 and z .. z + 1
    int Z = 0;
};

struct TSurfaceText
{
    QPointF Anchor; // where the text is centred
    QString Text;
};

struct TSurfaceLine
{
    QPointF From;
    QPointF To;
};

// Everything the widget paints, in painting order within each list.
struct TSurfaceScene
{
    std::vector<QPointF> Floor;        // the ground of the box (4 corners)
    std::vector<TSurfaceLine> Axes;    // bottom, depth and value axis lines
    std::vector<TSurfaceQuad> Quads;   // furthest first
    std::vector<TSurfaceText> XLabels; // under the bottom axis
    std::vector<TSurfaceText> ZLabels; // beside the depth axis
    std::vector<TSurfaceText> ValueLabels;
    std::vector<QPointF> Spheres;
    std::optional<QPointF> Dot;
    std::vector<TSurfaceLine> DotTicks; // at the bottom and depth axes
    std::vector<TSurfaceText> DotTexts; // value, bottom-axis and depth-axis read-outs
};

// The palette colour of a value (held at the axis' ends), with the options' opacity.
QColor SurfaceColour(const TSurfaceOptions &Options, double Value);
// Round tick values for the value axis, about Wanted of them, from Min to Max.
std::vector<double> SurfaceTicks(double Min, double Max, int Wanted = 6);
// Without quads, the scene has only what moves with the marks and the labels; without
// labels too, only the marks. A grid without points gives an empty scene.
TSurfaceScene BuildSurfaceScene(const TSurfaceGrid &Grid, const TSurfaceOptions &Options, const TSurfaceMarks &Marks,
                                const TSurfaceProjection &Projection, bool WithQuads = true, bool WithLabels = true);

} // namespace quillon::screens
