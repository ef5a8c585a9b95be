/*
 * Checks the shell's form and gauge records: their sizes, little-endian round trips, zero bytes on
 * creation, field positions and text caps. It also checks that a stored gauge's chart fields and
 * spare bytes survive an edit of its visible fields.
 */
#include <gtest/gtest.h>

#include "RecordTestUtil.h"
#include "VYKDataTypes.h"

using quillon::ByteOrder;

TEST(ShellRecords, SizesRoundTripsAndZeroOnCreation)
{
    EXPECT_EQ(TFormParameters::Size, 128u);
    EXPECT_EQ(TGaugeProperties::Size, 768u);
    EXPECT_TRUE(RoundTripsByteForByte<TFormParameters>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TGaugeProperties>(ByteOrder::Little));
    EXPECT_TRUE(CreatesZeroed<TFormParameters>());
    EXPECT_TRUE(CreatesZeroed<TGaugeProperties>());
    // Each form takes nine 768-byte gauges (6912 bytes) after the first 1024 bytes. Form 3, gauge
    // 2 therefore starts at 1024 + 20736 + 1536 = 23296, and form 8, gauge 0 at 56320, which must
    // equal ConfigImageSize.
    EXPECT_EQ(GaugePropertiesOffset(8, 0), ConfigImageSize);
    EXPECT_EQ(GaugePropertiesOffset(3, 2), 1024u + 3 * 6912 + 2 * 768);
}

TEST(ShellRecords, FormParametersFieldPositions)
{
    TFormParameters f;
    // Left is a signed little-endian int at 0, and Description's length byte at 20 precedes its
    // text. Panel4Width 0x7F000001 ends with 0x7F at 104, just before ShowForm at 105.
    f.Left = -5;
    f.NumberOfGauges = 9;
    f.Description = "Fuel Map";
    f.Panel1Left = 0x01020304;
    f.Panel2Width = 77;
    f.Panel4Width = 0x7F000001;
    f.ShowForm = true;
    const auto b = f.ToBytes();
    EXPECT_EQ(quillon::GetI32LE(b, 0), -5);
    EXPECT_EQ(b[16], 9);
    EXPECT_EQ(b[20], 8);
    EXPECT_EQ(b[21], 'F');
    EXPECT_EQ(b[41], 0x04);
    EXPECT_EQ(b[44], 0x01);
    EXPECT_EQ(b[69], 77);
    EXPECT_EQ(b[101], 0x01);
    EXPECT_EQ(b[104], 0x7F);
    EXPECT_EQ(b[105], 1);
}

TEST(ShellRecords, GaugePropertiesFieldPositionsAndCarriedChartFields)
{
    TGaugeProperties g;
    g.GaugeActive = true;
    g.GaugeType = GaugeTypeSevenSegment;
    g.Max = 8000.0f;
    g.NumberOfDecimals = 2;
    g.ColorZone4 = 0x000000FF;
    g.Angle = 270;
    g.ColorZone4_Off = -16777201; // a system colour (top byte set)
    g.NumberFormat = "####0.##########"; // cut to 12
    g.Description = "Engine RPM";
    g.LEDContrast = 7;
    g.BorderColor = 0x00112233;
    // The length bytes show the caps: NumberFormat's 12 at 126, and Description's 10 at 150 with
    // its text from 151.
    const auto b = g.ToBytes();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[17], 7);
    EXPECT_EQ(quillon::GetF32LE(b, 29), 8000.0f);
    EXPECT_EQ(b[34], 2);
    EXPECT_EQ(b[72], 0xFF);
    EXPECT_EQ(quillon::GetI32LE(b, 81), 270);
    EXPECT_EQ(quillon::GetI32LE(b, 122), -16777201);
    EXPECT_EQ(b[126], 12);
    EXPECT_EQ(b[150], 10);
    EXPECT_EQ(b[151], 'E');
    EXPECT_EQ(b[697], 7);
    EXPECT_EQ(b[698], 0x33);
    EXPECT_EQ(g.NumberFormat.Str(), "####0.######");

    // Chart fields and Spare of a stored gauge survive a read and write untouched,
    // also after the visible fields are edited.
    auto stored = RandomBytes<768>(42);
    TGaugeProperties edited = TGaugeProperties::Read(stored);
    edited.Min = 1.0f;
    edited.Description = "Boost";
    const auto out = edited.ToBytes();
    for (size_t i = 171; i < 694; ++i) ASSERT_EQ(out[i], stored[i]) << i;
    for (size_t i = 702; i < 768; ++i) ASSERT_EQ(out[i], stored[i]) << i;
    EXPECT_EQ(out[79], stored[79]); // SpareBytes
}
