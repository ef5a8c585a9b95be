// The LED bar's and the seven-segment display's logic, the dial's kept face, and the
// gauge font's fallback.

#include <gtest/gtest.h>

#include "GaugeFont.h"
#include "GuiTestUtil.h"
#include "LedBar.h"
#include "MotoMetr.h"
#include "SegmentDisplay.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>

using namespace quillon;
using namespace quillon::gauges;

namespace {

// "1" for a lit LED, "." for an unlit one.
std::string LitPattern(const std::vector<TLEDState> &s)
{
    std::string out;
    for (const TLEDState &l : s) out += l.Lit ? '1' : '.';
    return out;
}

std::string Shown(const std::vector<TSegmentCell> &cells)
{
    std::string out;
    for (const TSegmentCell &c : cells) {
        out += c.Symbol;
        if (c.Point) out += '.';
    }
    return out;
}

} // namespace

TEST(LEDBar, LitLEDsFollowThePosition)
{
    TLEDBarProps p; // 10 LEDs over 0..100
    struct Case { int position; bool single; const char *lit; };
    const Case table[] = {
        {0, false, ".........."},  {9, false, ".........."}, {42, false, "1111......"},
        {100, false, "1111111111"}, {130, false, "1111111111"}, {-5, false, ".........."},
        {42, true, "...1......"},  {100, true, ".........1"}, {5, true, ".........."},
    };
    for (const Case &c : table) {
        p.SingleLed = c.single;
        EXPECT_EQ(LitPattern(LEDStates(p, c.position)), c.lit) << c.position << (c.single ? " single" : "");
    }
    EXPECT_EQ(ClampLEDPosition(p, 130), 100);
    EXPECT_EQ(ClampLEDPosition(p, -3), 0);
}

TEST(LEDBar, SectionsColoursAndEmptyBars)
{
    TLEDBarProps p;
    p.Section1Colour = clLime;
    p.Section2Colour = clGreen;
    p.Section3Colour = clRed;
    const auto s = LEDStates(p, 100);
    // LEDs start at 0, 10, 20 ...: section 2 from 25, section 3 from 50.
    const TColor expected[10] = {clLime, clLime, clLime, clGreen, clGreen, clRed, clRed, clRed, clRed, clRed};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s[size_t(i)].Colour, expected[i]) << i;
    // Unlit LEDs are dimmed by the contrast: 9 keeps a tenth of the brightness.
    EXPECT_EQ(LEDStates(p, 0)[0].Colour, TColor(0x001900));
    EXPECT_EQ(DimColour(clWhite, 5), TColor(0x7F7F7F));
    EXPECT_EQ(DimColour(clWhite, 0), clWhite);
    EXPECT_EQ(DimColour(clWhite, 12), clBlack);
    // Sections out of order or off the scale are held on it, in order.
    p.Section2Start = 80;
    p.Section3Start = 30;
    EXPECT_EQ(LEDStates(p, 100)[8].Colour, clRed);
    EXPECT_EQ(LEDStates(p, 100)[7].Colour, clLime);
    // No LEDs; an empty scale lights none.
    p.LEDCount = 0;
    EXPECT_TRUE(LEDStates(p, 50).empty());
    p.LEDCount = 10;
    p.Maximum = p.Minimum;
    EXPECT_EQ(LitPattern(LEDStates(p, 50)), "..........");
}

TEST(SegmentDisplay, DigitsShown)
{
    struct Case { int digits, decimals; bool zeros; double value; const char *shown; };
    const Case table[] = {
        {5, 2, false, 6000, " 6000.00"},
        {5, 2, true, 6000, "06000.00"},
        {5, 2, false, 0, "    0.00"},
        {5, 2, false, 12.345, "   12.35"},
        {3, 1, false, -12.5, "-12.5"},   // the sign takes a digit
        {3, 1, true, -2.5, "-02.5"},
        {3, 0, false, -123, "---"},      // too wide: dashes, never a wrong number
        {5, 2, false, 123456, "-----.--"},
        {1, 2, false, 9.999, "-.--"},    // rounds up to 10.00
        {0, 2, false, 0.25, "25"},
        {2, 0, false, 7.5, " 8"},
        {0, 0, false, 5, ""},
    };
    for (const Case &c : table) {
        TSegmentProps p;
        p.Digits = c.digits;
        p.Decimals = c.decimals;
        p.LeadingZeros = c.zeros;
        EXPECT_EQ(Shown(SegmentCells(p, c.value)), c.shown) << c.digits << "/" << c.decimals << " " << c.value;
    }
    EXPECT_EQ(SegmentMask('8'), 0x7F);
    EXPECT_EQ(SegmentMask('1'), 0x06);
    EXPECT_EQ(SegmentMask('-'), 0x40);
    EXPECT_EQ(SegmentMask(' '), 0);
}

TEST(Dial, APositionRepaintsOnlyTheNeedleAndTheValue)
{
    TMotoMetr dial;
    TMotoMetrProps p = dial.Props();
    p.MinValue = 0;
    p.MaxValue = 8000;
    p.ValueFormat = QStringLiteral("####0");
    dial.SetProps(p);
    dial.resize(210, 210);
    dial.show();
    (void)dial.grab(); // painted once: the face is drawn and kept
    const int faces = dial.FaceDrawCount();
    ASSERT_GE(faces, 1);

    // A step of the needle repaints its old and new place and the value text: a small
    // part of the dial, clear of its rim.
    dial.SetPosition(3000);
    QApplication::processEvents();
    const QRegion dirty = dial.PositionChangeRegion(3100);
    int dirtyArea = 0;
    for (const QRect &r : dirty) dirtyArea += r.width() * r.height();
    EXPECT_FALSE(dirty.isEmpty());
    EXPECT_LT(dirtyArea, 210 * 210 / 5);
    EXPECT_FALSE(dirty.contains(QPoint(105, 2)));   // the rim at the top
    EXPECT_FALSE(dirty.contains(QPoint(200, 105))); // the right-hand labels

    for (int v = 0; v <= 8000; v += 400) {
        dial.SetPosition(v);
        QApplication::processEvents();
    }
    (void)dial.grab();
    EXPECT_EQ(dial.FaceDrawCount(), faces) << "positions never redraw the face";
    EXPECT_EQ(dial.Position(), 8000);

    dial.SetDangerZoneMax(7000); // a property does
    (void)dial.grab();
    EXPECT_EQ(dial.FaceDrawCount(), faces + 1);
    dial.SetDangerZoneMax(7000); // the same value is no change
    (void)dial.grab();
    EXPECT_EQ(dial.FaceDrawCount(), faces + 1);
    dial.resize(300, 300);
    (void)dial.grab();
    EXPECT_EQ(dial.FaceDrawCount(), faces + 2);
}

TEST(Dial, PartialRepaintsLeaveNoTrace)
{
    // What the window shows after many needle moves (only their regions repainted)
    // is exactly what a full repaint at the last position draws.
    TMotoMetr dial;
    TMotoMetrProps p = dial.Props();
    p.MaxValue = 8000;
    p.DangerZoneMin = 6000;
    p.DangerZoneMax = 8000;
    p.ValueFormat = QStringLiteral("####0");
    p.SlideNeedle = false;
    dial.SetProps(p);
    dial.show();
    QApplication::processEvents();
    for (double v : {0.0, 7999.0, 123.0, 4000.0, 6500.0, 250.0, 7000.0, 3333.0}) {
        dial.SetPosition(v);
        QApplication::processEvents();
    }
    const QImage shown = dial.screen()->grabWindow(dial.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = dial.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), full.size());
    EXPECT_TRUE(shown == full) << "a needle or value text was left behind";
    test::SaveSnapshot(&dial, QStringLiteral("GaugeVisual_DialAfterMoves"));
}

// A value whose text stays while its colour changes (the figure rounded alike on
// either side of a danger zone's end) is painted anew: the window shows what a full
// repaint at the new value draws.
TEST(Dial, AValueTextThatOnlyChangesColourIsRepainted)
{
    struct Case
    {
        const char *What;
        double From, To;
    };
    const Case cases[] = {{"into the zone at its low end", 5999.6, 6000.4},
                          {"out of the zone at its low end", 6000.4, 5999.6},
                          {"out of the zone at its high end", 7000.1, 7000.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TMotoMetr dial;
        TMotoMetrProps p = dial.Props();
        p.MaxValue = 8000;
        p.DangerZoneMin = 6000;
        p.DangerZoneMax = 7000.25f;
        p.ValueFormat = QStringLiteral("####0");
        p.SlideNeedle = false;
        dial.SetProps(p);
        dial.show();
        dial.SetPosition(c.From);
        QApplication::processEvents();
        (void)dial.screen()->grabWindow(dial.winId());
        dial.SetPosition(c.To);
        QApplication::processEvents();
        const QImage shown = dial.screen()->grabWindow(dial.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = dial.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), full.size());
        EXPECT_TRUE(shown == full) << "the value text kept its old colour";
    }
}

TEST(Dial, TheValueTextNeverCoversTheScaleLabels)
{
    // A small dial with wide labels: the value's box (filled before the text is
    // drawn) used to cover "8000" so that it read "3000".
    for (int size : {120, 150, 210, 300}) {
        TMotoMetr dial;
        TMotoMetrProps p = dial.Props();
        p.MinValue = 0;
        p.MaxValue = 8000;
        p.Marks = 8;
        p.ValueFormat = QStringLiteral("####0");
        dial.SetProps(p);
        dial.resize(size, size);
        for (double v : {0.0, 8000.0, 88888.0}) {
            dial.SetPosition(v);
            const QRect value = dial.ValueTextBox();
            for (const QRect &label : dial.LabelBoxes())
                EXPECT_FALSE(value.intersects(label)) << size << " px, value " << v;
        }
        if (size == 150) {
            dial.SetPosition(8000);
            dial.show();
            test::SaveSnapshot(&dial, QStringLiteral("GaugeVisual_Dial150At8000"));
        }
    }
}

TEST(Dial, NewDialDefaults)
{
    TMotoMetr dial;
    EXPECT_EQ(dial.size(), QSize(210, 210));
    EXPECT_EQ(dial.MinValue(), 0);
    EXPECT_EQ(dial.MaxValue(), 70);
    EXPECT_EQ(dial.Marks(), 7);
    EXPECT_EQ(dial.Ticks(), 70);
    EXPECT_EQ(dial.FontName(), QStringLiteral("Century Gothic"));
    EXPECT_EQ(dial.Title(), QStringLiteral("x 100"));
    EXPECT_EQ(dial.DangerZoneMin(), 23.0f);
    EXPECT_EQ(dial.DangerZoneMax(), 35.0f);
    EXPECT_EQ(dial.ColorNeedle(), TColor(0x0080FF));
    EXPECT_EQ(dial.RimBorderColor(), clRed);
    EXPECT_EQ(dial.GaugeSpanAngle(), 270);
    EXPECT_EQ(dial.AngleOffset(), 135);
    EXPECT_FALSE(dial.ShowTitle());
    EXPECT_EQ(dial.palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(GaugeFont, FallbackWhereTheFontIsMissing)
{
    struct Case { QStringList installed; QString chosen; };
    const Case table[] = {
        {{"DejaVu Sans", "Century Gothic", "URW Gothic"}, "Century Gothic"},
        {{"DejaVu Sans", "URW Gothic [urw]", "TeX Gyre Adventor"}, "URW Gothic"},
        {{"century gothic"}, "Century Gothic"},
        {{"TeX Gyre Adventor"}, "TeX Gyre Adventor"},
        {{"DejaVu Sans"}, ""},
    };
    for (const Case &c : table) EXPECT_EQ(ChooseGaugeFont(c.installed), c.chosen) << c.installed.join(',').toStdString();

    InstallGaugeFontFallback();
    const QString chosen = ChooseGaugeFont(QFontDatabase::families());
    if (chosen.isEmpty()) GTEST_SKIP() << "no geometric sans installed (scripts/setup installs fonts-urw-base35)";
    EXPECT_EQ(PlainFamily(QFontInfo(QFont(GaugeFontFamily)).family()), chosen);
}
