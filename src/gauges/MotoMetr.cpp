#include "MotoMetr.h"

#include "GaugeFont.h"
#include "NumberFormat.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <cstring>

using namespace quillon;
using namespace quillon::gauges;

namespace {

QFont DialFont(const QString &Family, int Points)
{
    QFont f(Family);
    f.setPixelSize(PointsToPixels(Points));
    return f;
}

// Text centred horizontally with its bottom edge at Bottom, on a box of Back.
void DrawTextBox(QPainter &P, const QFont &Font, const QString &Text, int CentreX, int Bottom,
                 const QColor &Colour, const QColor &Back)
{
    const QFontMetrics fm(Font);
    const int w = fm.horizontalAdvance(Text);
    const QRect r(CentreX - w / 2, Bottom - fm.height(), w, fm.height());
    P.fillRect(r, Back);
    P.setFont(Font);
    P.setPen(Colour);
    P.drawText(r, Qt::AlignCenter, Text);
}

} // namespace

TMotoMetr::TMotoMetr(QWidget *AOwner) : QWidget(AOwner)
{
    InstallGaugeFontFallback();
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white); // a new dial's control font is white
    setPalette(pal);
    resize(210, 210);
}

void TMotoMetr::SetProps(const TMotoMetrProps &P)
{
    F = P;
    InvalidateFace();
}

void TMotoMetr::InvalidateFace()
{
    FFaceValid = false;
    FValueValid = false;
    FNeedles.clear();
    update();
}

void TMotoMetr::resizeEvent(QResizeEvent *)
{
    FFaceValid = false;
    FValueValid = false;
    FNeedles.clear();
}

void TMotoMetr::SetPosition(double Value)
{
    if (Value == FPosition) return;
    if (!FFaceValid) {
        FPosition = Value;
        FValueValid = false;
        update();
        return;
    }
    TValueText next = MakeValueText(Value);
    const QRegion dirty = ChangeRegion(Value, CurrentValueText(), next);
    FPosition = Value;
    FValue = std::move(next);
    FValueValid = true;
    update(dirty);
}

QRect TMotoMetr::NeedleRect(double Value) const
{
    if (!F.PointerNeedle) return {};
    return Needle(Value).boundingRect().adjusted(-2, -2, 2, 2);
}

QRegion TMotoMetr::PositionChangeRegion(double Value) const
{
    return ChangeRegion(Value, FValueValid ? FValue : MakeValueText(FPosition), MakeValueText(Value));
}

QRegion TMotoMetr::ChangeRegion(double Value, const TValueText &Now, const TValueText &Next) const
{
    QRegion r;
    r += NeedleRect(FPosition);
    r += NeedleRect(Value);
    if (F.SlideNeedle && F.MinValue < F.MaxValue) {
        // The slider changes only between its old and its new end.
        const int a = int(Round(ValueAngle(F, ClampPosition(F, FPosition))));
        const int b = int(Round(ValueAngle(F, ClampPosition(F, Value))));
        r += RimBand(F, FGeometry.Centre, std::min(a, b), std::max(a, b), FGeometry.Radius,
                     FGeometry.Radius * (1.0 - F.RimFactor))
                 .boundingRect()
                 .adjusted(-2, -2, 2, 2);
    }
    // The same text in the same colour is the same box drawn again: only the needle's
    // and the slider's parts of it are repainted.
    if (F.ShowTextValue && (Now.Text != Next.Text || Now.Colour != Next.Colour)) {
        r += Now.Rect;
        r += Next.Rect;
    }
    return r;
}

TMotoMetr::TValueText TMotoMetr::MakeValueText(double Value) const
{
    if (!F.ShowTextValue) return {};
    TValueText v;
    v.Text = DialValueText(F, Value);
    qreal width = 0;
    v.Placed = PlaceGlyphs(v.Text, v.Glyphs, width);
    if (v.Placed) {
        v.Rect = ValueTextRect(qRound(width));
    } else {
        v.Layout.setTextFormat(Qt::PlainText);
        v.Layout.setPerformanceHint(QStaticText::AggressiveCaching);
        v.Layout.setText(v.Text);
        v.Layout.prepare(QTransform(), FValueFont);
        v.Rect = ValueTextRect(FValueMetrics.horizontalAdvance(v.Text));
    }
    v.Colour = ColorToQColor(DialValueColor(F, Value));
    return v;
}

const TMotoMetr::TValueText &TMotoMetr::CurrentValueText()
{
    if (!FValueValid) {
        FValue = MakeValueText(FPosition);
        FValueValid = true;
    }
    return FValue;
}

namespace {

// The glyphs the text layout gives Text in Font, and where it puts them on a line.
struct TLaidOut
{
    bool OneRun = false;
    QRawFont Font;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    qreal Advance = 0; // trailing blanks included
    qreal Ascent = 0;
};

TLaidOut LayOut(const QString &Text, const QFont &Font)
{
    TLaidOut out;
    QTextLayout layout(Text, Font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return out;
    out.OneRun = true;
    out.Font = runs.front().rawFont();
    out.Glyphs = runs.front().glyphIndexes();
    out.Positions = runs.front().positions();
    out.Advance = line.horizontalAdvance();
    out.Ascent = line.ascent();
    return out;
}

} // namespace

bool TMotoMetr::PlaceGlyphs(const QString &Text, QGlyphRun &Run, qreal &Width) const
{
    if (FShapeAlways) return false;
    const auto glyph = [&](char16_t c) -> TGlyph {
        auto it = FGlyphs.find(c);
        if (it != FGlyphs.end()) return *it;
        TGlyph g;
        const TLaidOut one = LayOut(QString(QChar(c)), FValueFont);
        if (one.OneRun && one.Glyphs.size() == 1 && one.Font == FValueRaw && one.Positions.front() == QPointF(0, one.Ascent)) {
            g.Index = one.Glyphs.front();
            g.Advance = one.Advance;
            g.Plain = true;
        }
        return *FGlyphs.insert(c, g);
    };
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(Text.size());
    positions.reserve(Text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // Plain characters only: marks, other scripts and the like are shaped.
        if (c < 0x20 || c > 0x7E) return false;
        const TGlyph g = glyph(c);
        if (!g.Plain) return false;
        if (i > 0) {
            const char16_t b = Text[i - 1].unicode();
            const quint32 pair = (quint32(b) << 16) | c;
            if (!FPlainPairs.contains(pair)) {
                const TLaidOut two = LayOut(Text.mid(i - 1, 2), FValueFont);
                const TGlyph first = glyph(b);
                if (!two.OneRun || two.Font != FValueRaw || two.Glyphs != QList<quint32>{first.Index, g.Index} ||
                    two.Positions != QList<QPointF>{QPointF(0, two.Ascent), QPointF(first.Advance, two.Ascent)} ||
                    two.Advance != first.Advance + g.Advance || two.Ascent != FValueAscent) {
                    FShapeAlways = true; // the font kerns or joins: shape every text
                    return false;
                }
                FPlainPairs.insert(pair);
            }
        }
        indexes.push_back(g.Index);
        positions.push_back(QPointF(x, FValueAscent));
        x += g.Advance;
    }
    Run = QGlyphRun();
    Run.setRawFont(FValueRaw);
    Run.setGlyphIndexes(indexes);
    Run.setPositions(positions);
    Width = x;
    return true;
}

QRect TMotoMetr::ValueTextRect(int Width) const
{
    const QFontMetrics &fm = FValueMetrics;
    const int w = Width;
    const int bottom = FGeometry.Centre.y() + int(Round(FGeometry.Radius * F.ValuePosition));
    QRect r(FGeometry.Centre.x() - w / 2 - 1, bottom - fm.height(), w + 2, fm.height());
    // The box is filled before the text is drawn: on a small dial it would cover the
    // labels at the bottom of the scale, so it moves up clear of them.
    for (size_t pass = 0; pass < FLabelBoxes.size(); ++pass) {
        bool moved = false;
        for (const QRect &label : FLabelBoxes)
            if (r.intersects(label)) {
                r.moveBottom(label.top() - 1);
                moved = true;
            }
        if (!moved) break;
    }
    return r;
}

QRect TMotoMetr::ValueTextBox()
{
    EnsureFace();
    return MakeValueText(FPosition).Rect;
}

const QImage &TMotoMetr::FaceImage()
{
    EnsureFace();
    return FFace;
}

std::vector<QRect> TMotoMetr::LabelBoxes()
{
    EnsureFace();
    return FLabelBoxes;
}

QColor TMotoMetr::FaceColourAt(QPoint P) const
{
    if (FFace.isNull()) return ColorToQColor(F.ColorBack);
    const QPoint q(std::clamp(P.x(), 0, FFace.width() - 1), std::clamp(P.y(), 0, FFace.height() - 1));
    return FFace.pixelColor(q);
}

void TMotoMetr::EnsureFace()
{
    if (FFaceValid && FFace.size() == size()) return;
    FGeometry = DialGeometry(F, width(), height());
    FValueFont = DialFont(F.FontName, ValueFontPoints(F, FGeometry));
    FValueMetrics = QFontMetrics(FValueFont);
    FValueValid = false;
    FValueRaw = QRawFont::fromFont(FValueFont);
    FGlyphs.clear();
    FPlainPairs.clear();
    FShapeAlways = !FValueRaw.isValid();
    FValueAscent = LayOut(QStringLiteral("0"), FValueFont).Ascent;
    FNeedles.clear();
    FLabelBoxes.clear();
    const QFontMetrics lfm(DialFont(F.FontName, LabelFontPoints(F, FGeometry)));
    for (const TDialLabel &l : DialLabels(F, FGeometry)) {
        const int w = lfm.horizontalAdvance(l.Text);
        const int bottom = l.Anchor.y() + lfm.height() / 2;
        FLabelBoxes.emplace_back(l.Anchor.x() - w / 2, bottom - lfm.height(), w, lfm.height());
    }
    DrawFace();
    FFaceValid = true;
}

void TMotoMetr::DrawFace()
{
    ++FFaceDraws;
    FFace = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FFace.fill(ColorToQColor(F.ColorBack));
    QPainter p(&FFace);
    p.setRenderHint(QPainter::Antialiasing);
    const TDialGeometry &g = FGeometry;
    const QPointF c(g.Centre);

    // Face and centre disc.
    p.setPen(QPen(ColorToQColor(F.ColorBorder), F.BorderWidth));
    p.setBrush(ColorToQColor(F.FaceColor));
    const double fr = g.Radius + F.BorderWidth / 2.0;
    p.drawEllipse(c, fr, fr);
    if (F.CenterBorderWidth > 0) {
        p.setPen(QPen(ColorToQColor(F.CenterBorderColor), F.CenterBorderWidth));
        p.setBrush(ColorToQColor(F.CenterColor));
        p.drawEllipse(c, g.CenterRadius, g.CenterRadius);
    }

    // Tick background band and danger band.
    if (const QPolygon rim = TickBackgroundBand(F, g); !rim.isEmpty()) {
        p.setPen(QPen(ColorToQColor(F.RimColor), 2));
        p.setBrush(ColorToQColor(F.RimColor));
        p.drawPolygon(rim);
    }
    if (const QPolygon band = DangerBand(F, g); !band.isEmpty()) {
        p.setPen(QPen(ColorToQColor(F.ColorDangerZ), 1));
        p.setBrush(ColorToQColor(F.ColorDangerZ));
        p.drawPolygon(band);
    }

    // Labels, each on the colour found where it goes.
    const QFont labelFont = DialFont(F.FontName, LabelFontPoints(F, g));
    const QFontMetrics lfm(labelFont);
    for (const TDialLabel &l : DialLabels(F, g)) {
        const QColor back = FaceColourAt(l.Anchor);
        DrawTextBox(p, labelFont, l.Text, l.Anchor.x(), l.Anchor.y() + lfm.height() / 2,
                    ColorToQColor(F.ColorFont), back);
    }

    // Ticks, each kind in one call: a dial may have a hundred thousand. Ticks closer
    // than a few pixels along the scale merge into a band whatever their edges, so
    // only sparse ones are smoothed; ticks closer than a pixel are the band itself,
    // drawn as one (drawing each of a dense band's thousands of lines is what would
    // make a large dial slow to open).
    const double arcPixels = std::abs(F.GaugeSpanAngle) * M_PI / 180.0 * g.Radius;
    const auto drawTicks = [&](const std::vector<TDialTick> &Ticks, const QColor &Colour, double InnerFactor) {
        p.setPen(QPen(Colour, F.TickWidth));
        if (double(Ticks.size()) > arcPixels) {
            p.setBrush(Colour);
            p.drawPolygon(RimBand(F, g.Centre, 0, F.GaugeSpanAngle, g.Radius, g.Radius * InnerFactor));
            return;
        }
        std::vector<QLine> lines;
        lines.reserve(Ticks.size());
        for (const TDialTick &t : Ticks) lines.emplace_back(t.Outer, t.Inner);
        p.setRenderHint(QPainter::Antialiasing, double(Ticks.size()) * 3 <= arcPixels);
        p.drawLines(lines.data(), int(lines.size()));
        p.setRenderHint(QPainter::Antialiasing);
    };
    drawTicks(MinorTicks(F, g), ColorToQColor(F.TickColor), 0.92);
    drawTicks(LabelTicks(F, g), ColorToQColor(F.LongTickColor), 0.88);

    // Title.
    if (F.ShowTitle) {
        const QPoint at(g.Centre.x(), g.Centre.y() + int(Round(g.Radius * F.TitlePosition)));
        DrawTextBox(p, DialFont(F.FontName, TitleFontPoints(F, g)), F.Title, at.x(), at.y(),
                    ColorToQColor(F.TitleColor), FaceColourAt(at));
    }
}

namespace {

// Copies Rect of Source (clipped to it) to the same place in Target, whose top left
// corner is at Origin in Source's coordinates; both are 32-bit images.
void CopyPixels(QImage &Target, QPoint Origin, const QImage &Source, QRect Rect)
{
    Rect &= Source.rect();
    Rect &= QRect(Origin, Target.size());
    if (Rect.isEmpty()) return;
    const size_t bytes = size_t(Rect.width()) * 4;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        std::memcpy(Target.scanLine(y - Origin.y()) + size_t(Rect.left() - Origin.x()) * 4,
                    Source.constScanLine(y) + size_t(Rect.left()) * 4, bytes);
}

} // namespace

const QPolygon &TMotoMetr::Needle(double Value) const
{
    // A position held on the scale is between its ends, so is its degree.
    const int step = NeedleStep(F, Value);
    if (FNeedles.empty()) {
        FNeedles.assign(size_t(std::abs(F.GaugeSpanAngle)) + 1, QPolygon());
        FNeedleKnown.assign(FNeedles.size(), false);
    }
    const size_t i = std::min(size_t(std::max(0, step - std::min(0, F.GaugeSpanAngle))), FNeedles.size() - 1);
    if (!FNeedleKnown[i]) {
        FNeedles[i] = NeedlePolygonAtStep(F, FGeometry, step);
        FNeedleKnown[i] = true;
    }
    return FNeedles[i];
}

void TMotoMetr::paintEvent(QPaintEvent *Event)
{
    EnsureFace();
    const TValueText &value = CurrentValueText();
    const QRegion &region = Event->region();
    if (devicePixelRatio() != 1.0) {
        // Scaled to the screen: drawn straight on the window.
        QPainter p(this);
        for (const QRect &r : region) p.drawImage(r.topLeft(), FFace, r);
        DrawUnderNeedle(p, value);
        DrawNeedle(p);
        return;
    }
    // Put together in the scratch image (only the parts asked for: after a new
    // position, the needle's and the text's), then copied to the window. The scratch
    // holds every line drawn, so none is cut at its edge (the painter cuts lines at the
    // edge of what it paints on, and a cut line's pixels come out slightly otherwise):
    // the needle and the slider (inside the rim) may reach past the dial's edges.
    const QRect needleRect = F.PointerNeedle && F.MinValue < F.MaxValue ? NeedleRect(FPosition) : QRect();
    QRect area = rect() | needleRect;
    if (F.SlideNeedle) {
        const int r = FGeometry.Radius + 2;
        area |= QRect(FGeometry.Centre - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
    }
    // Far outside the dial nothing shows.
    const int far = std::max(width(), height());
    area &= rect().adjusted(-far, -far, far, far);
    if (!QRect(FScratchOrigin, FScratch.size()).contains(area)) {
        FScratch = QImage(area.size(), QImage::Format_RGB32);
        FScratch.fill(ColorToQColor(F.ColorBack));
        FScratchOrigin = area.topLeft();
    }
    for (const QRect &r : region) CopyPixels(FScratch, FScratchOrigin, FFace, r);

    {
        QPainter s(&FScratch);
        s.translate(-FScratchOrigin);
        s.setClipRect(region.boundingRect());
        DrawUnderNeedle(s, value);
        DrawNeedle(s);
    }
    QPainter p(this);
    for (const QRect &r : region) p.drawImage(r.topLeft(), FScratch, r.translated(-FScratchOrigin));
}

void TMotoMetr::DrawUnderNeedle(QPainter &P, const TValueText &Value)
{
    QPainter &p = P;
    p.setRenderHint(QPainter::Antialiasing);
    if (F.SlideNeedle) {
        if (const QPolygon band = SliderBand(F, FGeometry, FPosition); !band.isEmpty()) {
            const QColor needle = ColorToQColor(F.ColorNeedle);
            p.setPen(QPen(needle, 1));
            p.setBrush(needle);
            p.drawPolygon(band);
        }
    }
    if (F.ShowTextValue) {
        const QRect &r = Value.Rect;
        p.fillRect(r, FaceColourAt(QPoint(r.center().x(), r.bottom())));
        p.setFont(FValueFont);
        p.setPen(Value.Colour);
        if (Value.Placed) p.drawGlyphRun(r.topLeft() + QPoint(1, 0), Value.Glyphs);
        else p.drawStaticText(r.topLeft() + QPoint(1, 0), Value.Layout);
    }
}

void TMotoMetr::DrawNeedle(QPainter &P)
{
    if (!F.PointerNeedle) return;
    if (const QPolygon &poly = Needle(FPosition); !poly.isEmpty()) {
        const QColor needle = ColorToQColor(F.ColorNeedle);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(QPen(needle, 1));
        P.setBrush(needle);
        P.drawPolygon(poly);
    }
}

#include "moc_MotoMetr.cpp"
