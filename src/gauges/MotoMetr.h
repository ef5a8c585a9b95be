#pragma once
// TMotoMetr: the dial. The face (background, rim bands, labels, ticks, title) is drawn
// once into an image and kept until the size or a property changes; a new position
// repaints only the region of the old and new needle, of the slider between its old
// and new end and, when the value's text or colour changes, of the value text, over
// the kept face. A position equal to the current one repaints nothing. The value
// text is measured once per position, not again for each paint.

#include "DialMaths.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QSet>
#include <QStaticText>
#include <QWidget>

#include <vector>

class QPainter;

class TMotoMetr : public QWidget
{
    Q_OBJECT
public:
    explicit TMotoMetr(QWidget *AOwner = nullptr);

    // Every drawing property as one record (the defaults of a new dial).
    const quillon::gauges::TMotoMetrProps &Props() const { return F; }
    void SetProps(const quillon::gauges::TMotoMetrProps &P);

#define QUILLON_MOTOMETR_PROPS(X)                                                                  \
    X(int, MinValue) X(int, MaxValue) X(int, Marks) X(int, Ticks) X(int, MarkFontPoints)          \
    X(int, TextFontPoints) X(QString, FontName) X(QString, Title) X(QString, Units)                \
    X(double, TitlePosition) X(double, ValuePosition) X(double, UnitsPosition)                     \
    X(QString, ValueFormat) X(bool, DangerZone) X(float, DangerZoneMin) X(float, DangerZoneMax)    \
    X(quillon::TColor, ColorBack) X(quillon::TColor, FaceColor) X(quillon::TColor, CenterColor)    \
    X(quillon::TColor, ColorFont) X(quillon::TColor, TitleColor) X(quillon::TColor, ValueColor)    \
    X(quillon::TColor, TickColor) X(quillon::TColor, LongTickColor) X(quillon::TColor, ColorNeedle) \
    X(quillon::TColor, ColorDangerZ) X(quillon::TColor, ColorBorder) X(quillon::TColor, RimColor)  \
    X(quillon::TColor, RimBorderColor) X(quillon::TColor, CenterBorderColor) X(int, BorderWidth)   \
    X(int, CenterBorderWidth) X(int, NeedleWidth) X(int, NeedlePointWidth)                         \
    X(double, NeedleRadiusFactor) X(float, CenterFactor) X(float, DangerFactor) X(float, RimFactor) \
    X(float, RimSpanFactor) X(float, TextFactor) X(bool, SecondRim) X(bool, SlideNeedle)           \
    X(bool, PointerNeedle) X(bool, ShowTextValue) X(bool, ShowTitle) X(int, GaugeSpanAngle)        \
    X(int, AngleOffset) X(bool, FlipGauge) X(int, TickWidth) X(double, Divider)

#define QUILLON_MOTOMETR_ACCESSORS(type, name)                                                     \
    type name() const { return F.name; }                                                           \
    void Set##name(const type &Value)                                                              \
    {                                                                                              \
        if (F.name == Value) return;                                                               \
        F.name = Value;                                                                            \
        InvalidateFace();                                                                          \
    }
    QUILLON_MOTOMETR_PROPS(QUILLON_MOTOMETR_ACCESSORS)
#undef QUILLON_MOTOMETR_ACCESSORS

    // Carried, not used by drawing.
    bool Transparent = false;
    int TrackBarPos = 0;
    int DataChannel = 0;

    double Position() const { return FPosition; }
    void SetPosition(double Value);

    // The region a move of the needle from the current position to Value repaints.
    QRegion PositionChangeRegion(double Value) const;
    // How often the face has been drawn (it is drawn again only after a change of
    // size or of a property).
    int FaceDrawCount() const { return FFaceDraws; }
    // The kept face (drawn first when it is out of date).
    const QImage &FaceImage();
    // Where the value text and the scale labels are drawn now (the face laid out
    // first): the value text never covers a label.
    QRect ValueTextBox();
    std::vector<QRect> LabelBoxes();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    // The value text at a position: what it reads, where its box is, its colour.
    struct TValueText
    {
        QString Text;
        bool Placed = false; // drawn from Glyphs, else from Layout
        QGlyphRun Glyphs;
        QStaticText Layout;
        QRect Rect;
        QColor Colour;
    };
    void InvalidateFace();
    void EnsureFace();
    void DrawFace();
    TValueText MakeValueText(double Value) const;
    // The value text at the current position (kept until the position or the face changes).
    const TValueText &CurrentValueText();
    QRegion ChangeRegion(double Value, const TValueText &Now, const TValueText &Next) const;
    QRect ValueTextRect(int Width) const;
    // Places Text's glyphs one after the other as the text layout would (false when a
    // character needs shaping: one the font lacks, or a pair it kerns or joins).
    bool PlaceGlyphs(const QString &Text, QGlyphRun &Run, qreal &Width) const;
    QRect NeedleRect(double Value) const;
    QColor FaceColourAt(QPoint P) const;
    // The slider and the value text, and the needle, at the current position.
    void DrawUnderNeedle(QPainter &P, const TValueText &Value);
    void DrawNeedle(QPainter &P);
    // The needle's corners at Value (worked out once per degree of the scale while
    // the face is kept).
    const QPolygon &Needle(double Value) const;

    quillon::gauges::TMotoMetrProps F;
    double FPosition = 0;
    quillon::gauges::TDialGeometry FGeometry;
    QImage FFace;
    bool FFaceValid = false;
    int FFaceDraws = 0;
    QFont FValueFont;
    QFontMetrics FValueMetrics{FValueFont};
    TValueText FValue; // at FPosition, while FValueValid
    bool FValueValid = false;
    // Where a paint is put together before it is copied to the screen: drawing in it
    // needs no clip to the repainted region, which would make every antialiased
    // edge pixel and glyph go through the region's clip one at a time.
    QImage FScratch;
    QPoint FScratchOrigin;
    // The value text's glyph and advance by character: a value's text is made of a
    // few characters, and shaping it anew for every value is most of what drawing it
    // costs. Each pair of characters met is checked once against the text layout.
    struct TGlyph
    {
        quint32 Index = 0;
        qreal Advance = 0;
        bool Plain = false; // one glyph of the font itself
    };
    QRawFont FValueRaw;
    qreal FValueAscent = 0;
    mutable QHash<char16_t, TGlyph> FGlyphs;
    mutable QSet<quint32> FPlainPairs;
    mutable bool FShapeAlways = true; // until the face gives the font
    mutable std::vector<QPolygon> FNeedles; // by degree of the scale from its lower end
    mutable std::vector<bool> FNeedleKnown;
    std::vector<QRect> FLabelBoxes; // the scale labels' boxes on the face
};
