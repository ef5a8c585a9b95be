#pragma once
// TMapSurface: the rotatable 3-D surface of a map, painted with QPainter (no OpenGL,
// so it draws the same offscreen, under a virtual X server and on a desktop).
//
// A screen hands it what to show and it paints; it never reads or writes a grid:
//   SetGrid(SurfaceGridOf(grid, sign, format))  - values and axis labels (rebuild)
//   SetOptions({start, end, min, max})          - palette and value axis
//   SetMarks(SurfaceMarksOf(grid))              - spheres, dot and the dot's read-outs
// Dragging with the left button turns the surface (across) and tilts it (up and
// down); SetRotation/SetElevation do the same from code.

#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

#include "MapSurfaceModel.h"

class TMapSurface : public QWidget
{
    Q_OBJECT
public:
    explicit TMapSurface(QWidget *AOwner = nullptr);

    void SetGrid(quillon::screens::TSurfaceGrid Grid);
    void SetOptions(const quillon::screens::TSurfaceOptions &Options);
    // Repaints only when the marks changed (a cursor move on the same cell costs nothing),
    // and then only where the old and new marks lie (over the cached surface).
    void SetMarks(quillon::screens::TSurfaceMarks Marks);
    void SetRotation(double Degrees);
    void SetElevation(double Degrees);

    const quillon::screens::TSurfaceGrid &Grid() const { return FGrid; }
    const quillon::screens::TSurfaceOptions &Options() const { return FOptions; }
    const quillon::screens::TSurfaceMarks &Marks() const { return FMarks; }
    double Rotation() const { return FProjection.Rotation(); }
    double Elevation() const { return FProjection.Elevation(); }
    // The scene as the next paint draws it (the widget's size and angles now).
    quillon::screens::TSurfaceScene Scene() const;

    // Degrees a pixel of dragging turns or tilts.
    static constexpr double DegreesPerPixel = 0.5;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    QSize sizeHint() const override { return {420, 320}; }

private:
    void UpdateViewport();
    // The ground, axes and surface change only with the grid, the options, the angles
    // and the size: they are drawn once into a cache, and a paint for a moved dot or
    // new marks only copies it.
    void Invalidate();
    void PaintSurface(QPainter &P, const quillon::screens::TSurfaceScene &S) const;
    bool CacheUsable() const;

    // An axis text where it is drawn (placed once with the cache: the labels move only
    // with the surface).
    struct TPlacedText
    {
        QRectF Rect;
        QString Text;
    };
    // What the marks cover: the axis texts left showing beside the dot's read-outs and
    // the area of the spheres, dot, ticks and read-outs.
    struct TPlacedMarks
    {
        std::vector<QRectF> ReadOuts; // of the dot's non-empty read-outs, in order
        std::vector<char> LabelShown;
        QRegion Area;
    };
    TPlacedMarks PlaceMarks(const quillon::screens::TSurfaceScene &S) const;
    QFont LabelFont() const;
    QFont ReadOutFont() const;

    QPixmap FCache;
    bool FCacheValid = false;
    std::vector<TPlacedText> FLabels;
    // The marks as painted (or about to be), while the cache is valid.
    std::optional<TPlacedMarks> FPlaced;

    quillon::screens::TSurfaceGrid FGrid;
    quillon::screens::TSurfaceOptions FOptions;
    quillon::screens::TSurfaceMarks FMarks;
    quillon::screens::TSurfaceProjection FProjection;
    std::optional<QPoint> FDragFrom;
};
