// The dial's picture after moves of its needle: what the window shows after the
// dial's partial repaints, and what a full repaint draws, equal pixel for pixel the
// dial drawn plainly (its face, and over it the slider, value text and needle drawn
// straight from the dial maths with no kept layout or buffer).

#include <gtest/gtest.h>

#include "DialMaths.h"
#include "MotoMetr.h"
#include "NumberFormat.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace dialpicturetest {

using namespace quillon;
using namespace quillon::gauges;

// The dial at its position drawn plainly over its face: everything measured, laid out
// and drawn afresh, as the dial's first paint drew it. It is drawn on a canvas wider
// than the dial, as in a window (lines cut at the edge of the canvas would come out
// otherwise), and cut out.
QImage PlainDial(TMotoMetr &Dial)
{
    const int margin = std::max(Dial.width(), Dial.height());
    QImage img(Dial.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    {
        QPainter face(&img);
        face.drawImage(margin, margin, Dial.FaceImage());
    }
    const TMotoMetrProps &F = Dial.Props();
    const TDialGeometry g = DialGeometry(F, Dial.width(), Dial.height());
    const double pos = Dial.Position();
    const std::vector<QRect> labels = Dial.LabelBoxes();
    QPainter p(&img);
    p.translate(margin, margin);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor needle = ColorToQColor(F.ColorNeedle);
    if (const QPolygon band = SliderBand(F, g, pos); !band.isEmpty()) {
        p.setPen(QPen(needle, 1));
        p.setBrush(needle);
        p.drawPolygon(band);
    }
    if (F.ShowTextValue) {
        QFont font(F.FontName);
        font.setPixelSize(PointsToPixels(ValueFontPoints(F, g)));
        const QFontMetrics fm(font);
        const QString text = DialValueText(F, pos);
        const int w = fm.horizontalAdvance(text);
        const int bottom = g.Centre.y() + int(Round(g.Radius * F.ValuePosition));
        QRect r(g.Centre.x() - w / 2 - 1, bottom - fm.height(), w + 2, fm.height());
        for (size_t pass = 0; pass < labels.size(); ++pass) {
            bool moved = false;
            for (const QRect &label : labels)
                if (r.intersects(label)) {
                    r.moveBottom(label.top() - 1);
                    moved = true;
                }
            if (!moved) break;
        }
        const QImage &face = Dial.FaceImage();
        const QPoint under(std::clamp(r.center().x(), 0, face.width() - 1), std::clamp(r.bottom(), 0, face.height() - 1));
        p.fillRect(r, face.pixelColor(under));
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        p.setFont(font);
        p.setPen(ColorToQColor(DialValueColor(F, pos)));
        p.drawStaticText(r.topLeft() + QPoint(1, 0), st);
    }
    if (const QPolygon poly = NeedlePolygon(F, g, pos); F.PointerNeedle && !poly.isEmpty()) {
        p.setPen(QPen(needle, 1));
        p.setBrush(needle);
        p.drawPolygon(poly);
    }
    p.end();
    return img.copy(QRect(QPoint(margin, margin), Dial.size()));
}

// Empty when equal, else how many pixels differ and the first of them.
std::string Difference(const QImage &Shown, const QImage &Plain)
{
    if (Shown.size() != Plain.size()) return "sizes differ";
    int count = 0;
    QPoint first;
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x)
            if (Shown.pixel(x, y) != Plain.pixel(x, y) && count++ == 0) first = QPoint(x, y);
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first.x()) + ", " +
           std::to_string(first.y()) + "): " + QColor(Shown.pixel(first)).name().toStdString() + " shown, " +
           QColor(Plain.pixel(first)).name().toStdString() + " drawn plainly";
}

QImage Rgb32(const QImage &I) { return I.convertToFormat(QImage::Format_RGB32); }

// The telemetry screen's dial (as a gauge window sets it up) on Min..Max.
void TelemetryStyle(TMotoMetrProps &p, int Min, int Max)
{
    p.MinValue = Min;
    p.MaxValue = Max;
    p.Marks = 8;
    p.Ticks = 40;
    p.Title = QStringLiteral("Engine Speed");
    p.FaceColor = p.ColorBack = p.CenterColor = clBlack;
    p.ColorFont = p.TitleColor = p.ValueColor = p.TickColor = p.LongTickColor = clWhite;
    p.ColorDangerZ = clRed;
    p.ColorNeedle = 0x00FFFF;
    p.DangerZoneMin = float(Max - (Max - Min) / 4);
    p.DangerZoneMax = float(Max);
    p.ShowTitle = true;
    p.ValueFormat = QStringLiteral("####0");
    p.TitlePosition = -0.3;
    p.ValuePosition = 0.85;
    p.MarkFontPoints = 12;
    p.TextFontPoints = 12;
    p.SecondRim = false;
    p.SlideNeedle = false;
}

struct DialCase
{
    const char *Name;
    QSize Size;
    std::function<void(TMotoMetrProps &)> Style;
    std::vector<double> Moves;
};

// A needle swinging as a live channel does: small steps, then jumps across the scale.
std::vector<double> Swing(double Low, double High, int Steps)
{
    std::vector<double> v;
    for (int i = 0; i < Steps; ++i) v.push_back(Low + (High - Low) * (0.5 + 0.5 * std::sin(i * 0.37)));
    for (double f : {0.0, 1.0, 0.5, 0.02, 0.98, -0.3, 1.4, 0.5, 0.5}) v.push_back(Low + (High - Low) * f);
    return v;
}

TEST(DialPicture, MovesDrawWhatAPlainPaintDraws)
{
    const DialCase cases[] = {
        {"new dial, slider and rim", {210, 210}, [](TMotoMetrProps &) {}, Swing(0, 70, 14)},
        {"telemetry dial", {220, 220}, [](TMotoMetrProps &p) { TelemetryStyle(p, 0, 8000); }, Swing(0, 8000, 20)},
        {"small telemetry dial, value moved clear of the labels", {120, 120},
         [](TMotoMetrProps &p) { TelemetryStyle(p, 0, 8000); }, Swing(0, 8000, 10)},
        {"wide dial, decimals and negative scale", {330, 210},
         [](TMotoMetrProps &p) {
             p.MinValue = -50;
             p.MaxValue = 50;
             p.ValueFormat = QStringLiteral("0.00");
             p.DangerZoneMin = -50;
             p.DangerZoneMax = -30;
             p.ValuePosition = 0.4;
             p.NeedleWidth = 3;
             p.NeedlePointWidth = 4;
         },
         Swing(-50, 50, 12)},
        {"half circle, long needle", {260, 140},
         [](TMotoMetrProps &p) {
             p.GaugeSpanAngle = 180;
             p.AngleOffset = 180;
             p.NeedleRadiusFactor = 1.0;
             p.ValuePosition = -0.3;
             p.MaxValue = 100;
             p.DangerZoneMin = 80;
             p.DangerZoneMax = 100;
         },
         Swing(0, 100, 12)},
        {"hanging half circle, slider only", {200, 110},
         [](TMotoMetrProps &p) {
             p.GaugeSpanAngle = 120;
             p.AngleOffset = 30;
             p.FlipGauge = true;
             p.PointerNeedle = false;
             p.ShowTextValue = false;
         },
         Swing(0, 70, 10)},
        // Texts the dial lays out glyph by glyph, and texts it has shaped: a sign
        // outside plain ASCII, a pair the font kerns, blanks (a trailing one counts in
        // the box's width).
        {"units with a degree sign", {210, 210},
         [](TMotoMetrProps &p) {
             p.ValueFormat = QStringLiteral("0.0 \u00B0C");
             p.ValuePosition = 0.5;
         },
         Swing(0, 70, 8)},
        {"a kerned pair in the text", {210, 210},
         [](TMotoMetrProps &p) {
             p.ValueFormat = QStringLiteral("'AV To'0");
             p.ValuePosition = 0.5;
         },
         Swing(0, 70, 8)},
        {"a trailing blank", {210, 210},
         [](TMotoMetrProps &p) {
             p.ValueFormat = QStringLiteral("#0.0 ");
             p.ValuePosition = 0.6;
             p.DangerZoneMin = 20;
             p.DangerZoneMax = 40;
         },
         Swing(0, 70, 8)},
        {"needle only", {180, 180},
         [](TMotoMetrProps &p) {
             p.SlideNeedle = false;
             p.ShowTextValue = false;
             p.ColorNeedle = clLime;
         },
         Swing(0, 70, 10)},
    };
    for (const DialCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // In a window, as on the telemetry screen, with room around it.
        QWidget window;
        const int margin = 40;
        window.resize(c.Size + QSize(2 * margin, 2 * margin));
        TMotoMetr dial(&window);
        TMotoMetrProps p = dial.Props();
        c.Style(p);
        dial.SetProps(p);
        dial.setGeometry(QRect(QPoint(margin, margin), c.Size));
        window.show();
        QApplication::processEvents();
        const auto shownDial = [&] {
            const QImage w = Rgb32(window.screen()->grabWindow(window.winId()).toImage());
            return w.copy(dial.geometry());
        };
        for (size_t i = 0; i < c.Moves.size(); ++i) {
            dial.SetPosition(c.Moves[i]);
            QApplication::processEvents();
            // Every few moves and after the last: what the window shows, built from
            // the partial repaints since the first paint.
            if (i % 4 != 3 && i + 1 != c.Moves.size()) continue;
            const QImage plain = PlainDial(dial);
            ASSERT_EQ(Difference(shownDial(), plain), "") << "after the move to " << c.Moves[i];
        }
        EXPECT_EQ(Difference(Rgb32(dial.grab().toImage()), PlainDial(dial)), "") << "a full repaint";
    }
}

} // namespace dialpicturetest
