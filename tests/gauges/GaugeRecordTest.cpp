// Defaults of a new gauge per type, the colours they name, and the slot views of the
// configuration image.

#include "GaugeTestUtil.h"

#include "TColor.h"

using namespace quillon;
using namespace quillon::gauges;

TEST(NewGauge, DefaultsPerType)
{
    // flags stands for ShowTitle, ShowScale, ShowTextValue and Zones together. A number gauge is
    // the exception for ShowTitle, as the loop checks.
    struct Expect
    {
        int32_t type;
        int32_t h, w;
        float min, max, p1, p2;
        int32_t labels, ticks;
        bool flags;
        uint8_t digits, decimals;
        TColor z1, z2, z3, z4, o1, o2, o3, tick, text, back;
        uint8_t contrast;
        const char *format;
    };
    const Expect table[] = {
        {1, 90, 150, 0, 100, 25, 50, 7, 10, true, 0, 0, clLime, clGreen, clRed, clBlack, clGreen, clOlive, clMaroon,
         clWhite, clBlack, clBtnFace, 9, "####0"},
        {2, 150, 150, 0, 100, 25, 50, 5, 10, true, 0, 0, clRed, clBlack, clBlack, 0x0080FF, clBlack, clBlack, clBlack,
         clBlack, clBlack, clSilver, 0, "####0"},
        {4, 90, 150, 0, 0, 0, 0, 0, 0, false, 7, 2, clBlack, clBlack, clBlack, clBlack, clGray, clBlack, clBlack,
         clBlack, clBlack, clBtnFace, 0, "####0.00"},
        {7, 150, 300, 0, 0, 0, 0, 0, 0, false, 5, 2, clWhite, clBlack, clBlack, clBlack, clBlack, clBlack, clBlack,
         clBlack, clLime, clBlack, 0, "####0.00"},
    };
    for (const Expect &e : table) {
        SCOPED_TRACE(e.type);
        TGaugeProperties r;
        // The preset of 12 shows that filling the defaults resets the channel to 0, rather than
        // leaving whatever the record held.
        r.ChannelNumber = 12; // the screen zeroes the record; a new gauge starts on channel 0 anyway
        ASSERT_TRUE(FillNewGaugeDefaults(r, e.type, 40, 60));
        EXPECT_TRUE(r.GaugeActive);
        EXPECT_EQ(r.Left, 40);
        EXPECT_EQ(r.Top, 60);
        EXPECT_EQ(r.GaugeType, e.type);
        EXPECT_EQ(r.ChannelNumber, 0);
        EXPECT_EQ(r.Height, e.h);
        EXPECT_EQ(r.Width, e.w);
        EXPECT_EQ(r.Min, e.min);
        EXPECT_EQ(r.Max, e.max);
        EXPECT_EQ(r.Percent1, e.p1);
        EXPECT_EQ(r.Percent2, e.p2);
        // Every type starts with a divider of 1, so it has no column in the table.
        EXPECT_EQ(r.Divider, 1.0f);
        EXPECT_EQ(r.NumberofLables, e.labels);
        EXPECT_EQ(r.NumberofTicks, e.ticks);
        // A number gauge shows its title (its channel) from the start.
        EXPECT_EQ(bool(r.ShowTitle), e.flags || e.type == 4);
        EXPECT_EQ(bool(r.ShowScale), e.flags);
        EXPECT_EQ(bool(r.ShowTextValue), e.flags);
        EXPECT_EQ(bool(r.Zones), e.flags);
        EXPECT_EQ(r.NumberOfDigits, e.digits);
        EXPECT_EQ(r.NumberOfDecimals, e.decimals);
        EXPECT_EQ((std::array{r.ColorZone1, r.ColorZone2, r.ColorZone3, r.ColorZone4}),
                  (std::array{e.z1, e.z2, e.z3, e.z4}));
        EXPECT_EQ((std::array{r.ColorZone1_Off, r.ColorZone2_Off, r.ColorZone3_Off}), (std::array{e.o1, e.o2, e.o3}));
        EXPECT_EQ(r.TickColor, e.tick);
        EXPECT_EQ(r.TextColor, e.text);
        EXPECT_EQ(r.BackColor, e.back);
        EXPECT_EQ(r.LEDContrast, e.contrast);
        EXPECT_EQ(RecordText(r.NumberFormat), QString::fromLatin1(e.format));
        // Type 2 is the dial: only it gets a sweep, an offset and label placement, and every other
        // type leaves those fields at 0.
        const bool dial = e.type == 2;
        EXPECT_EQ(r.Angle, dial ? 270 : 0);
        EXPECT_EQ(r.OffsetAngle, dial ? 135 : 0);
        EXPECT_EQ(r.LabelsOffset, dial ? 15 : 0);
        EXPECT_EQ(bool(r.LabelsInside), dial);
        EXPECT_EQ(r.BorderColor, clBlack);
    }
}

TEST(NewGauge, TypesWithoutAVisualLeaveTheRecordUntouched)
{
    // Types 0, 3, 5, 6, 8 and -1 have no defaults. Comparing the serialized bytes shows that no
    // field changed, not only the two fields set here.
    for (int type : {0, 3, 5, 6, 8, -1}) {
        TGaugeProperties r;
        r.Left = 7;
        r.Description = "kept";
        const auto before = r.ToBytes();
        EXPECT_FALSE(FillNewGaugeDefaults(r, type, 40, 60)) << type;
        EXPECT_EQ(r.ToBytes(), before) << type;
    }
}

TEST(NewGauge, NamedColoursAsDrawn)
{
    // Records keep the stored value (blue, green, red bytes); drawing resolves it.
    struct Case { TColor stored; QColor drawn; };
    const Case table[] = {
        {clGaugeOrange, QColor(255, 128, 0)}, {clRed, QColor(255, 0, 0)},     {clLime, QColor(0, 255, 0)},
        {clGreen, QColor(0, 128, 0)},         {clOlive, QColor(128, 128, 0)}, {clMaroon, QColor(128, 0, 0)},
        {clSilver, QColor(192, 192, 192)},    {clGray, QColor(128, 128, 128)},
        {clBtnFace, QColor(240, 240, 240)},
    };
    // On failure the stored value is printed in hex, which shows its byte layout.
    for (const Case &c : table) EXPECT_EQ(ColorToQColor(c.stored), c.drawn) << std::hex << c.stored;
    EXPECT_EQ(uint32_t(clBtnFace) >> 24, 0xFFu); // a system colour: top byte set, index 15
    EXPECT_EQ(clBtnFace & 0xFF, 15);
}

TEST(GaugeSlots, ViewsOfTheImage)
{
    gaugetest::Image img;
    // Screen 1 starts 1024 bytes in, and each screen spans 6912 bytes, room for nine gauge records
    // of 768 bytes each.
    EXPECT_EQ(img.Slot(1, 0).data(), img.Bytes.data() + 1024 + 6912);
    // Screen 2, gauge 8 starts at 1024 + 2 × 6912 + 8 × 768 = 20992.
    EXPECT_EQ(img.Slot(2, 8).data(), img.Bytes.data() + 1024 + 2 * 6912 + 8 * 768);
    EXPECT_EQ(img.Slot(7, 8).size(), 768u);
    // Screen 8, gauge 9 and screen -1 fall outside the image, so their views are empty rather than
    // pointing past its end.
    EXPECT_TRUE(img.Slot(8, 0).empty());
    EXPECT_TRUE(img.Slot(1, 9).empty());
    EXPECT_TRUE(img.Slot(-1, 0).empty());
    // A record read and written back through a view keeps every byte.
    for (size_t i = 0; i < 768; ++i) img.Slot(1, 4)[i] = uint8_t(i * 7 + 3);
    const std::vector<uint8_t> before(img.Slot(1, 4).begin(), img.Slot(1, 4).end());
    img.Write(1, 4, img.Read(1, 4));
    EXPECT_EQ(std::vector<uint8_t>(img.Slot(1, 4).begin(), img.Slot(1, 4).end()), before);
    // An empty view reads zeros and writes nothing.
    EXPECT_EQ(LoadGauge({}).GaugeType, 0);
}
