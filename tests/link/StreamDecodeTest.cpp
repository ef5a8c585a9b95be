// Decoding of live-data datagrams into the channel array.
#include "LinkTestUtil.h"
#include "StreamGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace stream_decode_test_cases {

using enum quillon::accessors::RowId;
using linktest::SetParam;
using linktest::SetTable;
using quillon::ecusim::EncodeStream;
using quillon::ecusim::StreamValues;

namespace {

// Sentinel that SetUp writes into every channel: a channel still holding it after TranslateStream
// was not written by the decoder, which is how the tests tell a field that was decoded from one
// that was skipped.
constexpr double Untouched = -999.0;

// Each test fills v, encodes it with EncodeStream for a model and byte length, and feeds it to
// TranslateStream on p, then reads the result through ch and RawAtoD.
class StreamDecode : public ::testing::Test
{
protected:
    // The conversion settings are fixed before any decode, so every expected value in the tests
    // below is the one these three settings produce.
    void SetUp() override
    {
        p.SetAFRConversion(1);
        p.SetPressConversion(0);
        p.SetTempConversion(0);
        p.FGaugesArray.fill(Untouched);
    }
    // The length cuts or pads the encoded stream, so a test can check which channels a datagram of
    // that size reaches.
    QByteArray Datagram(uint16_t model, int length) const { return EncodeStream(v, model, length); }
    double ch(int i) const { return p.FGaugesArray[size_t(i)]; }

    TVykComPort p;
    StreamValues v;
};

// Every field gets its own nonzero value, so a field decoded into the wrong channel shows up as a
// mismatch; the edge values include a negative pulse input (-5) and an unsigned distance at its
// maximum (65535).
StreamValues RichValues()
{
    StreamValues v;
    v.BatteryVolts = 13.7;
    v.AFR1 = 12.9;
    v.AFR2 = 15.1;
    v.AirTempC = 31;
    v.EngineTempC = 88;
    v.FuelTempC = -5;
    v.EthanolPercent = 85;
    v.Barometer = 101;
    v.DigitalInputs = 0b1010101;
    v.SOIAngle = 28.125;
    v.IgnTiming = 18.25;
    v.Timing2 = -2.5;
    for (int k = 0; k < 8; ++k) {
        v.CylIgnTiming[size_t(k)] = 15.0 + k * 0.25;
        v.PWMDuty[size_t(k)] = uint8_t(10 * k + 5);
        v.CylInjMs[size_t(k)] = 2.0 + k * 0.004;
        v.KnockCount[size_t(k)] = uint8_t(k + 1);
        v.RawKnockLevel[size_t(k)] = uint16_t(500 + k);
    }
    v.RPM = 6000;
    v.IgnMapLoadKpa = 150.5;
    v.ThrottlePercent = 87.3;
    v.LoadPosKpa = 99.0;
    v.InjMs = 5.0;
    for (int k = 0; k < 13; ++k)
        v.AnalogueCounts[size_t(k)] = uint16_t(100 * (k + 1));
    v.PedalPercent = 42.1;
    for (int k = 0; k < 12; ++k)
        v.KnockLevel[size_t(k)] = uint16_t(1000 + k);
    v.SpareCounts = {11, 12, 13, 14};
    v.EThrottleError = 3;
    v.SpareWords = {21, 22, 23, 24};
    v.AmbientNoise = 777;
    v.FuelMapLoadKpa = 80.0;
    v.CamDegrees = {10.5, 20.0, 30.1, 359.9};
    v.AccelG = {1.234, -0.5, 0.015};
    v.PulseInput = {-5, 1234};
    v.Distance = {100, 65535};
    v.Slip = -12;
    return v;
}

} // namespace

TEST_F(StreamDecode, FullDatagramFillsEveryChannel)
{
    v = RichValues();
    // Sets the mode that ch(8) depends on; the InjectorDuty test's first row gives the same 50 for
    // mode 0 at 6000 rpm and 5 ms.
    SetParam(p, row_InjectionMode, 0); // injection mode 0
    p.SetUnitType(180);
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));

    EXPECT_DOUBLE_EQ(ch(0), 13.7);
    EXPECT_DOUBLE_EQ(ch(1), 12.9);
    EXPECT_DOUBLE_EQ(ch(2), 15.1);
    EXPECT_DOUBLE_EQ(ch(3), 31.0);
    EXPECT_DOUBLE_EQ(ch(4), 88.0);
    EXPECT_EQ(p.RawAtoD[4], 108);
    EXPECT_DOUBLE_EQ(ch(5), -5.0);
    EXPECT_DOUBLE_EQ(ch(6), 85.0);
    EXPECT_DOUBLE_EQ(ch(7), 101.0);
    EXPECT_DOUBLE_EQ(ch(8), 50.0); // 6000 rpm, 5 ms, mode 0
    EXPECT_DOUBLE_EQ(ch(9), 28.125);
    EXPECT_DOUBLE_EQ(ch(10), 18.25);
    EXPECT_DOUBLE_EQ(ch(11), -2.5);
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(ch(12 + k), 15.0 + k * 0.25);
        EXPECT_DOUBLE_EQ(ch(20 + k), 10 * k + 5);
        EXPECT_NEAR(ch(43 + k), 2.0 + k * 0.004, 1e-12);
        EXPECT_EQ(p.RawAtoD[size_t(43 + k)], 500 + k);
        EXPECT_DOUBLE_EQ(ch(85 + k), k + 1);
        EXPECT_DOUBLE_EQ(ch(99 + k), 500 + k);
    }
    // Channels 28 to 37 are written as zero rather than left alone; TinyDatagramsAreHarmless shows
    // ch(28) is zeroed even by an empty datagram.
    for (int c = 28; c <= 37; ++c)
        EXPECT_EQ(ch(c), 0.0) << c;
    EXPECT_DOUBLE_EQ(ch(38), 6000.0);
    EXPECT_EQ(p.RawRPMValue, 6000);
    EXPECT_DOUBLE_EQ(ch(39), 150.5);
    EXPECT_EQ(p.IntLoad, 501);
    EXPECT_NEAR(ch(40), 87.3, 1e-12);
    EXPECT_EQ(p.RawAtoD[40], 873);
    EXPECT_DOUBLE_EQ(ch(41), 99.0);
    EXPECT_EQ(p.RawAtoD[41], 398);
    EXPECT_NEAR(ch(42), 5.0, 1e-12);
    // The raw values keep the decoded number scaled to an integer, e.g. 87.3 % throttle is 873 and
    // 42.1 % pedal is 421.
    EXPECT_EQ(p.RawAtoD[42], 1250);
    for (int k = 0; k < 13; ++k) {
        EXPECT_DOUBLE_EQ(ch(51 + k), 100.0 * (k + 1)) << k; // no table active: counts unchanged
        EXPECT_EQ(p.RawAtoD[size_t(51 + k)], 100 * (k + 1));
    }
    EXPECT_EQ(p.ExtLoad, 500);
    EXPECT_NEAR(ch(64), 42.1, 1e-12);
    EXPECT_EQ(p.RawAtoD[64], 421);
    // DigitalInputs 0b1010101 is split bit by bit, bit 0 into channel 65 up to bit 6 into channel
    // 71.
    const double inputs[] = {1, 0, 1, 0, 1, 0, 1};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(ch(65 + k), inputs[k]) << k;
    for (int k = 0; k < 12; ++k)
        EXPECT_DOUBLE_EQ(ch(73 + k), 1000 + k);
    EXPECT_DOUBLE_EQ(ch(93), 11);
    EXPECT_DOUBLE_EQ(ch(96), 14);
    EXPECT_DOUBLE_EQ(ch(97), 0);
    EXPECT_DOUBLE_EQ(ch(98), 3);
    EXPECT_DOUBLE_EQ(ch(107), 21);
    EXPECT_DOUBLE_EQ(ch(110), 24);
    EXPECT_DOUBLE_EQ(ch(111), 777);
    EXPECT_DOUBLE_EQ(ch(112), 80.0);
    EXPECT_EQ(p.FuelLoad, 360);
    EXPECT_EQ(p.RawAtoD[112], 360);
    EXPECT_DOUBLE_EQ(ch(113), 10.5);
    EXPECT_DOUBLE_EQ(ch(114), 20.0);
    EXPECT_DOUBLE_EQ(ch(115), 30.1);
    EXPECT_DOUBLE_EQ(ch(116), 359.9);
    EXPECT_EQ(ch(117), Untouched); // not written by the decoder
    EXPECT_EQ(ch(119), Untouched);
    // The raw word holds thousandths of a g (1234) and the channel shows hundredths, so 0.015
    // rounds to 0.02; channel 123 is the same reading times 9.81.
    EXPECT_DOUBLE_EQ(ch(120), 1.23);
    EXPECT_DOUBLE_EQ(ch(121), -0.5);
    EXPECT_DOUBLE_EQ(ch(122), 0.02);
    EXPECT_DOUBLE_EQ(ch(123), 1.23 * 9.81);
    EXPECT_NEAR(ch(123), 12.0663, 1e-9);
    EXPECT_EQ(p.RawAtoD[120], 1234);
    EXPECT_EQ(p.RawAtoD[121], -500);
    EXPECT_EQ(p.RawAtoD[122], 15);
    // In these cases the pulse inputs show the signed word as sent;
    // PulseInputsShowSpeedOnlyInSpeedModes covers the other case.
    EXPECT_DOUBLE_EQ(ch(126), -5.0); // mode bytes not set: the signed word
    EXPECT_DOUBLE_EQ(ch(127), 1234.0);
    EXPECT_EQ(p.RawAtoD[126], -5);
    EXPECT_DOUBLE_EQ(ch(128), 100.0);
    EXPECT_DOUBLE_EQ(ch(129), 65535.0);
    EXPECT_DOUBLE_EQ(ch(130), -12.0);
    EXPECT_EQ(p.RawAtoD[130], -12);
}

// The cases fit (byte17 − 23) × 0.25 when byte 142 is zero, e.g. 100 gives 19.25; a nonzero byte
// 142 replaces it with (byte142 − 127) × 0.5, e.g. 147 gives 10.0 and 1 gives -63.0.
TEST_F(StreamDecode, IgnitionTimingAndOverrideByte)
{
    struct Case
    {
        uint8_t byte17;
        uint8_t byte142;
        int length;
        double timing;
    };
    const Case cases[] = {
        {23, 0, 197, 0.0},   {0, 0, 197, -5.75},  {0, 147, 197, 10.0}, {23, 147, 143, 10.0},
        {23, 147, 142, 0.0}, // byte 142 not present: not read
        {100, 0, 143, 19.25}, {23, 1, 197, -63.0}, {23, 255, 197, 64.0},
    };
    for (const auto &c : cases) {
        p.SetUnitType(180);
        QByteArray d = Datagram(180, 197);
        d[17] = char(c.byte17);
        d[142] = char(c.byte142);
        // Truncating after setting both bytes removes byte 142 for lengths up to 142, so the
        // override there is never read.
        d.resize(c.length);
        ASSERT_TRUE(p.TranslateStream(d));
        EXPECT_DOUBLE_EQ(ch(10), c.timing) << int(c.byte17) << " " << int(c.byte142) << " " << c.length;
    }
}

// Each case names the last channel a datagram of that length fills and the next channel, which
// must keep the sentinel; 88 bytes reach channel 55 but not 56.
TEST_F(StreamDecode, FieldsBeyondTheDatagramKeepTheirValues)
{
    v = RichValues();
    struct Case
    {
        int length;
        std::vector<int> set;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {88, {55}, {56, 64, 73}},
        {105, {63}, {64, 73}},
        {106, {64}, {73}},
        {108, {73}, {74}},
        {142, {96}, {97}},
        {169, {110}, {111, 112}},
        {170, {110}, {111, 112}},
        {171, {111}, {112}},
        {173, {112}, {113}},
        {196, {129}, {130}},
        {197, {130}, {}},
    };
    for (const auto &c : cases) {
        p.FGaugesArray.fill(Untouched);
        p.SetUnitType(100);
        ASSERT_TRUE(p.TranslateStream(Datagram(100, c.length)));
        for (int i : c.set)
            EXPECT_NE(ch(i), Untouched) << "length " << c.length << " channel " << i;
        for (int i : c.kept)
            EXPECT_EQ(ch(i), Untouched) << "length " << c.length << " channel " << i;
    }
    // The fuel-map load word needs its two bytes.
    p.FuelLoad = 7;
    // At 172 bytes the fuel-map load word has only one of its bytes, so FuelLoad keeps the 7 it
    // was given; at 173 it becomes 360.
    ASSERT_TRUE(p.TranslateStream(Datagram(100, 172)));
    EXPECT_EQ(p.FuelLoad, 7);
    ASSERT_TRUE(p.TranslateStream(Datagram(100, 173)));
    EXPECT_EQ(p.FuelLoad, 360);
}

// Model 70 decodes fewer fields at 105 bytes: channels 56 to 64 and 72 to 119 stay untouched,
// while the acceleration channels 120 to 122 are set to zero instead of decoded.
TEST_F(StreamDecode, Model70ShortDatagram)
{
    v = RichValues();
    p.SetUnitType(70);
    ASSERT_TRUE(p.TranslateStream(Datagram(70, 105)));
    for (int i = 0; i <= 55; ++i)
        EXPECT_NE(ch(i), Untouched) << i;
    for (int i = 56; i <= 64; ++i)
        EXPECT_EQ(ch(i), Untouched) << i;
    for (int i = 65; i <= 71; ++i)
        EXPECT_NE(ch(i), Untouched) << i;
    for (int i = 72; i <= 119; ++i)
        EXPECT_EQ(ch(i), Untouched) << i;
    for (int i = 120; i <= 122; ++i)
        EXPECT_EQ(ch(i), 0.0) << i;
    for (int i = 123; i <= 130; ++i)
        EXPECT_EQ(ch(i), Untouched) << i;
}

// Models 80 and 81 take each reading from the low byte of a byte pair starting at 88 and cut
// thousandths to hundredths toward zero: 127 gives 0.12, -128 gives -0.12, and 5 or -9 give 0.
TEST_F(StreamDecode, AccelerationOfModels80And81IsCutToHundredths)
{
    struct Case
    {
        uint16_t model;
        int8_t reading;
        double g;
    };
    const Case cases[] = {
        {80, 127, 0.12}, {80, -127, -0.12}, {81, 5, 0.0}, {81, -9, 0.0}, {80, 10, 0.01}, {81, -128, -0.12},
    };
    for (const auto &c : cases) {
        p.FGaugesArray.fill(Untouched);
        p.SetUnitType(c.model);
        QByteArray d = Datagram(c.model, 197);
        for (int k = 0; k < 3; ++k) {
            // Setting the high byte to 0x7F checks that it does not reach the reading.
            d[88 + 2 * k] = char(0x7F); // high byte is not part of the reading
            d[89 + 2 * k] = char(c.reading);
        }
        ASSERT_TRUE(p.TranslateStream(d));
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(ch(120 + k), c.g) << int(c.reading);
            EXPECT_DOUBLE_EQ(ch(123 + k), c.g * 9.81);
        }
        EXPECT_EQ(ch(56), Untouched); // bytes 88-103 are not analogue inputs here
        EXPECT_EQ(ch(113), Untouched);
    }
    // Models 82 to 99 neither decode nor clear the acceleration.
    p.FGaugesArray.fill(Untouched);
    // Only model 90 is checked here for the range 82 to 99.
    p.SetUnitType(90);
    ASSERT_TRUE(p.TranslateStream(Datagram(90, 197)));
    EXPECT_EQ(ch(120), Untouched);
}

// From model 100 the reading is a big-endian signed word at bytes 181 and 182, rounded to
// hundredths with halves going to the even digit: 15 and 25 both give 0.02, 35 gives 0.04.
TEST_F(StreamDecode, AccelerationFromModel100RoundsHalvesToEven)
{
    struct Case
    {
        int16_t reading;
        double g;
    };
    const Case cases[] = {{1234, 1.23}, {15, 0.02}, {25, 0.02}, {35, 0.04}, {-1234, -1.23}, {-15, -0.02}, {4, 0.0}};
    for (const auto &c : cases) {
        p.SetUnitType(160);
        QByteArray d = Datagram(160, 197);
        d[181] = char(uint16_t(c.reading) >> 8);
        d[182] = char(uint16_t(c.reading) & 0xFF);
        ASSERT_TRUE(p.TranslateStream(d));
        EXPECT_DOUBLE_EQ(ch(120), c.g) << c.reading;
        EXPECT_DOUBLE_EQ(ch(123), c.g * 9.81) << c.reading;
    }
}

TEST_F(StreamDecode, PulseInputsShowSpeedOnlyInSpeedModes)
{
    v.PulseInput = {447, -3};
    p.SetUnitType(180);
    p.SetSpeedConversion(2);
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));
    EXPECT_DOUBLE_EQ(ch(126), 447.0);
    EXPECT_DOUBLE_EQ(ch(127), -3.0);

    // With DigIn1Mode 12 and block 3 byte 0x216 at 2, channel 126 becomes the count divided by
    // 44.7, so 447 gives 10.0, while channel 127 stays the raw signed value.
    SetParam(p, row_DigIn1Mode, 12);
    p.OnChipBlock3Image[0x216] = 2;
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));
    EXPECT_DOUBLE_EQ(ch(126), 10.0);
    EXPECT_DOUBLE_EQ(ch(127), -3.0);

    SetParam(p, row_DigIn2Mode, 12);
    p.OnChipBlock3Image[0x217] = 2;
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));
    // In speed mode the word is taken unsigned, so -3 becomes 65533 before the division.
    EXPECT_DOUBLE_EQ(ch(127), 65533 / 44.7);

    // Changing the image byte back to 1 returns channel 126 to the raw count even though the input
    // mode is still 12.
    p.OnChipBlock3Image[0x216] = 1;
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));
    EXPECT_DOUBLE_EQ(ch(126), 447.0);
}

TEST_F(StreamDecode, AnalogueInputsGoThroughTheirTranslation)
{
    v.AnalogueCounts[0] = 2000;
    v.AnalogueCounts[12] = 1000;
    // Tables are set for inputs 0 and 12 only; RawAtoD keeps the count as sent while the channel
    // shows the table's result.
    SetTable(p, 0, {{0, 0.0f}, {1000, 100.0f}});
    SetTable(p, 12, {{0, 0.0f}, {4000, 10.0f}});
    p.SetUnitType(180);
    ASSERT_TRUE(p.TranslateStream(Datagram(180, 197)));
    EXPECT_DOUBLE_EQ(ch(51), 50.0);
    EXPECT_EQ(p.RawAtoD[51], 2000);
    EXPECT_DOUBLE_EQ(ch(63), 2.5);
}

// In analiser mode TranslateStream returns false and leaves every channel and RawRPMValue as they
// were; turning the mode off decodes the same datagram again.
TEST_F(StreamDecode, AnaliserModeDecodesNothing)
{
    v = RichValues();
    p.SetUnitType(180);
    p.SetAnaliserMode(true);
    EXPECT_FALSE(p.TranslateStream(Datagram(180, 197)));
    for (int i = 0; i < 131; ++i)
        ASSERT_EQ(ch(i), Untouched) << i;
    EXPECT_EQ(p.RawRPMValue, 0);
    p.SetAnaliserMode(false);
    EXPECT_TRUE(p.TranslateStream(Datagram(180, 197)));
    EXPECT_EQ(ch(38), 6000.0);
}

// Datagrams of 0 to 8 bytes decode without error; the battery byte sits at index 7, so channel 0
// is written only when the length reaches 8.
TEST_F(StreamDecode, TinyDatagramsAreHarmless)
{
    p.SetUnitType(180);
    for (int len = 0; len <= 8; ++len) {
        p.FGaugesArray.fill(Untouched);
        EXPECT_TRUE(p.TranslateStream(Datagram(180, len)));
        EXPECT_EQ(ch(0), len >= 8 ? 13.8 : Untouched) << len;
        EXPECT_EQ(ch(38), Untouched) << len;
        EXPECT_EQ(ch(28), 0.0);
    }
}

TEST(StreamBits, GetBit)
{
    TVykComPort p;
    for (uint8_t bit = 0; bit <= 7; ++bit) {
        EXPECT_EQ(p.GetBit(bit, uint8_t(1u << bit)), 1) << int(bit);
        EXPECT_EQ(p.GetBit(bit, uint8_t(~(1u << bit))), 0) << int(bit);
    }
    // A bit index past 7 yields 0 rather than shifting beyond the byte.
    EXPECT_EQ(p.GetBit(8, 0xFF), 0);
    EXPECT_EQ(p.GetBit(255, 0xFF), 0);
}

// InjectorCapacity reads rpm from channel 38 and pulse width from channel 42, returns the duty and
// stores MSPerRev, CurrentRPM (rpm truncated to an int) and CurrentInjMS; zero cylinders, mode 6
// and rpm below 1 (0 or 0.9) all give 0, and modes 2, 3 and 5 give the same 25 for four cylinders.
TEST(InjectorDuty, ByInjectionMode)
{
    struct Case
    {
        uint8_t mode;
        uint8_t cylinders;
        double rpm;
        double ms;
        double duty;
        double msPerRev;
    };
    const Case cases[] = {
        {0, 4, 6000, 5.0, 50.0, 0.01},  {1, 6, 6000, 5.0, 150.0, 0.02}, {1, 8, 6000, 5.0, 100.0, 0.02},
        {1, 0, 6000, 5.0, 0.0, 0.0},    {3, 4, 6000, 5.0, 25.0, 0.02},  {2, 4, 6000, 5.0, 25.0, 0.02},
        {5, 4, 6000, 5.0, 25.0, 0.02},  {6, 4, 6000, 5.0, 0.0, 0.0},    {0, 4, 0.0, 5.0, 0.0, 0.0},
        {0, 4, 0.9, 5.0, 0.0, 0.0},     {1, 1, 1200, 2.5, 2.5, 0.1},
    };
    for (const auto &c : cases) {
        TVykComPort p;
        SetParam(p, row_InjectionMode, c.mode);
        SetParam(p, row_NumberOfCylinders, c.cylinders);
        p.FGaugesArray[38] = c.rpm;
        p.FGaugesArray[42] = c.ms;
        EXPECT_NEAR(p.InjectorCapacity(), c.duty, 1e-9) << int(c.mode) << " " << int(c.cylinders) << " " << c.rpm;
        EXPECT_NEAR(p.MSPerRev, c.msPerRev, 1e-12);
        EXPECT_EQ(p.CurrentRPM, int(c.rpm));
        EXPECT_EQ(p.CurrentInjMS, c.ms);
    }
}

} // namespace stream_decode_test_cases
