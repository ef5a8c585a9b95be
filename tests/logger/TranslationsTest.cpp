// Channel translations: curves both ways, the fixed conversions, the record
// decoder of the older logger generation, and the race-dash tables on a card image.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

#include "ByteCodec.h"
#include "CardImage.h"
#include "ShortString.h"
#include "Translations.h"

using namespace quillon;

namespace {

// Race-dash entry n of `t` as a curve of (raw, value) points in the given mode.
void Curve(TTranslations &t, int n, std::initializer_list<std::pair<uint16_t, float>> points, uint8_t mode = 2)
{
    TECUTranslation &e = t.TranslationTablesV3[size_t(n)];
    e = TECUTranslation{};
    e.Active = true;
    e.TranslationMode = mode;
    e.ColumnCount = uint8_t(points.size());
    size_t k = 0;
    for (const auto &[raw, value] : points) {
        e.DigitalValue[k] = raw;
        e.TranslationValue[k] = value;
        ++k;
    }
    // The same points as translation n of an ECU-type log.
    if (n < TTranslationMemory::Count) t.TranslationData.Translations[size_t(n)] = e;
}

} // namespace

// Between two points the result moves in whole units: the rise is rounded (halves
// to even) before it is added. All three raw-to-engineering forms share the rule.
TEST(Translations, PointsToEngineeringValues)
{
    TTranslations t;
    Curve(t, 1, {{0, 0.0f}, {100, 10.0f}});
    Curve(t, 2, {{0, 0.0f}, {100, 10.0f}, {200, 40.0f}});
    Curve(t, 3, {{100, 10.0f}, {200, 20.0f}});
    const struct
    {
        int table;
        int raw;
        double value;
    } cases[] = {
        {1, 25, 2.0},   {1, 75, 8.0},   {1, 35, 4.0},   {1, 0, 0.0},    {1, 100, 10.0}, {1, 150, 10.0},
        {2, 150, 25.0}, {2, 101, 10.0}, {2, 199, 40.0}, {2, 4000, 40.0}, {3, 50, 5.0},  {3, 100, 10.0},
        {3, 125, 12.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " raw " << c.raw);
        EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, c.table, int16_t(c.raw)), c.value);
        EXPECT_DOUBLE_EQ(t.TranslateToValue(uint8_t(c.table), uint16_t(c.raw)), c.value);
        EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, c.table, uint16_t(c.raw)), c.value);
    }
    // A negative reading extends the first segment; only the race-dash form takes one.
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 1, -50), -5.0);
}

TEST(Translations, WhatEachFormTakesAndRefuses)
{
    TTranslations t;
    Curve(t, 4, {{0, 0.0f}, {4095, 100.0f}, {4096, 200.0f}});
    // The clamps: 4,095 for the ECU-type log, 4,096 for the race-dash forms.
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, 4, 60000), 100.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 4, 30000), 200.0);
    EXPECT_DOUBLE_EQ(t.TranslateToValue(4, 60000), 200.0);

    // Outside the tables, negative numbers and inactive entries.
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 120, 7), 0.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, -1, 7), 7.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, 16, 7), 0.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, -1, 7), 7.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(1, 4, 7), 0.0);
    EXPECT_DOUBLE_EQ(t.TranslateToValue(200, 7), 0.0);
    t.TranslationData.Translations[4].Active = false;
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, 4, 7), 7.0);
    t.TranslationTablesV3[4].Active.Raw = 2;
    EXPECT_DOUBLE_EQ(t.TranslateToValue(4, 7), 7.0); // anything but 1 passes the raw value

    // The count of points: outside 1 to 20 gives 0 in mode 2; fewer than two passes
    // the raw value through the second form; above 20 counts as 20 elsewhere.
    Curve(t, 5, {{0, 3.0f}});
    EXPECT_DOUBLE_EQ(t.TranslateToValue(5, 9), 9.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 5, 9), 3.0);
    t.TranslationTablesV3[5].ColumnCount = 0;
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 5, 9), 0.0);
    t.TranslationTablesV3[5].ColumnCount = 21;
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 5, 9), 0.0);
    t.TranslationData.Translations[5].ColumnCount = 200;
    EXPECT_TRUE(std::isfinite(t.TranslateToAnalogue(0, 5, 9)));

    // A NaN point gives 0.
    Curve(t, 6, {{0, std::nanf("")}, {100, 1.0f}});
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 6, 10), 0.0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(0, 6, 10), 0.0);

    // Mode 2 of the ECU-type log reads single bits.
    for (const auto &[raw, bit] : std::vector<std::pair<uint16_t, double>>{{8, 1}, {128, 1}, {6, 0}, {0, 0}, {256, 0}})
        EXPECT_DOUBLE_EQ(t.TranslateToAnalogue(2, 4, raw), bit) << raw;

    // A fresh entry: 11 points at (0, 0.0); the raw value in mode 0, 0.0 in mode 2.
    t.AddTranslationTable(7);
    EXPECT_EQ(t.TranslationTablesV3[7].ColumnCount, 11);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 7, 1234), 1234.0);
    t.TranslationTablesV3[7].TranslationMode = 2;
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 7, 1234), 0.0);
}

TEST(Translations, ArithmeticEntries)
{
    TTranslations t;
    const struct
    {
        uint8_t op;
        float a;
        double toValue;   // of raw 20
        uint16_t toRaw;   // of value 10
    } cases[] = {
        {0, 2.5f, 22.5, 8}, {1, 2.5f, 17.5, 12}, {2, 4.0f, 80.0, 2}, {3, 4.0f, 5.0, 40}, {3, 0.0f, 0.0, 0}, {9, 4.0f, 0.0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.op));
        Curve(t, 9, {}, 1);
        t.TranslationTablesV3[9].Condition_AB = c.op;
        t.TranslationTablesV3[9].Value_A = c.a;
        EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 9, 20), c.toValue);
        EXPECT_EQ(t.TranslateToDigitalV3(0, 9, 10.0), c.toRaw);
    }
    // Mode 0 passes through (the raw direction truncates); an unknown mode gives 0.
    Curve(t, 9, {}, 0);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 9, -20), -20.0);
    EXPECT_EQ(t.TranslateToDigitalV3(0, 9, 10.9), 10);
    Curve(t, 9, {}, 3);
    EXPECT_DOUBLE_EQ(t.TranslateToAnalogueV3(0, 9, 20), 0.0);
    EXPECT_EQ(t.TranslateToDigitalV3(0, 9, 10.0), 0);
}

TEST(Translations, EngineeringToRaw)
{
    TTranslations t;
    Curve(t, 1, {{0, 0.0f}, {100, 10.0f}});
    Curve(t, 2, {{0, 10.0f}, {100, 0.0f}});
    Curve(t, 3, {{0, 0.0f}, {100, 10.0f}, {300, 20.0f}});
    const struct
    {
        int table;
        double value;
        uint16_t raw;
    } cases[] = {
        {1, 5.0, 50}, {1, 2.5, 25}, {1, 0.0, 0}, {1, 10.0, 100}, {1, 50.0, 100},
        {2, 5.0, 50}, {2, 12.0, 0}, {2, 10.0, 0}, {2, 0.0, 100}, {2, -3.0, 100},
        {3, 15.0, 200}, {3, 12.5, 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " value " << c.value);
        EXPECT_EQ(t.TranslateToDigitalV3(0, c.table, c.value), c.raw);
    }
    EXPECT_FALSE(t.IsNegCoefficient(1));
    EXPECT_TRUE(t.IsNegCoefficient(2));
    Curve(t, 4, {{0, 9.0f}});
    EXPECT_FALSE(t.IsNegCoefficient(4)); // fewer than two points
    EXPECT_FALSE(t.IsNegCoefficient(250));
    EXPECT_EQ(t.TranslateToDigitalV3(1, 1, 5.0), 0);   // only mode 0
    EXPECT_EQ(t.TranslateToDigitalV3(0, 120, 5.0), 0); // outside the tables
    EXPECT_EQ(t.TranslateToDigitalV3(0, -1, 70000.7), uint16_t(70000));
}

TEST(Translations, FixedConversions)
{
    TTranslations t;
    EXPECT_DOUBLE_EQ(t.Convert_To_Pressure(200), 0.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_Pressure(400), 100.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_Pressure(0), -100.0);
    EXPECT_EQ(t.Convert_From_Pressure(100.0), 400);
    EXPECT_DOUBLE_EQ(t.Convert_To_Temperature(20), 0.0);
    EXPECT_EQ(t.Convert_From_Temperature(0.0), 20);
    EXPECT_DOUBLE_EQ(t.Convert_To_FuelTemperature(0), -40.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_FuelTemperature(5), 10.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_AFR(147), 1.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_AFR(130), 0.88);
    EXPECT_EQ(t.Convert_From_AFR(1.0), 147);
    EXPECT_EQ(TTranslations::Convert_From_MS(100.0), 255);
    EXPECT_EQ(TTranslations::Convert_From_MS(10.0), 38);
    EXPECT_EQ(TTranslations::Convert_From_MS(-1.0), 255); // a negative time wraps to a large count
    EXPECT_DOUBLE_EQ(TTranslations::Convert_To_MS(100), 26.2);
    EXPECT_EQ(TTranslations::Convert_From_TPS(150.0), 1000);
    EXPECT_EQ(TTranslations::Convert_From_TPS(55.5), 555);
    EXPECT_DOUBLE_EQ(TTranslations::Convert_To_TPS(555), 55.5);

    // The other unit modes.
    t.FTempConversion = 1;
    EXPECT_DOUBLE_EQ(t.Convert_To_Temperature(20), 32.0);
    EXPECT_EQ(t.Convert_From_Temperature(32.0), 20);
    t.FTempConversion = 2;
    EXPECT_DOUBLE_EQ(t.Convert_To_Temperature(20), 273.0);
    EXPECT_DOUBLE_EQ(t.Convert_To_FuelTemperature(4), 273.0);
    t.FTempConversion = 7;
    EXPECT_DOUBLE_EQ(t.Convert_To_Temperature(20), 20.0);
    t.FPressConversion = 1;
    EXPECT_DOUBLE_EQ(t.Convert_To_Pressure(400), 100 * 0.145038);
    t.FPressConversion = 4;
    EXPECT_DOUBLE_EQ(t.Convert_To_Pressure(400), 0.0);
    EXPECT_EQ(t.Convert_From_Pressure(100.0), 0);
    const std::pair<int, double> afr[] = {{1, 14.7}, {2, 15.5}, {3, 6.4}, {4, 9.0}, {5, 17.2}, {6, 14.6}, {7, 0.0}};
    for (const auto &[mode, value] : afr) {
        t.FAFRConversion = mode;
        EXPECT_DOUBLE_EQ(t.Convert_To_AFR(147), value) << mode;
    }
    t.FAFRConversion = 2;
    EXPECT_EQ(t.Convert_From_AFR(15.5), 147);

    const std::pair<double, double> cuts[] = {{0.127, 0.12}, {-0.127, -0.12}, {1.5, 1.5}, {3.999, 3.99},
                                              {0.00001, 0.0}, {2e15, 2e15}, {-0.001, 0.0}};
    for (const auto &[x, cut] : cuts) EXPECT_DOUBLE_EQ(TTranslations::TruncWithStr(x), cut) << x;
}

// The arithmetic cut must give exactly the text cut's double (bit for bit: a saved
// log holds these values), most of all next to the 0.01 steps, where the 15-digit
// text of a value can round up to the step that the value itself lies below.
void ExpectSameCut(double x)
{
    const double fast = TTranslations::TruncWithStr(x), text = TTranslations::TruncWithStrText(x);
    if (std::isnan(text)) {
        EXPECT_TRUE(std::isnan(fast)) << x;
        return;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(text))
        << std::setprecision(17) << x << " gives " << fast << ", the text " << text;
}

TEST(Translations, CutByArithmeticMatchesTheText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> table[] = {
        {0.127, 0.12}, {-0.127, -0.12}, {0.13, 0.13}, {-0.13, -0.13},
        // One step of a double below a step: the 15-digit text is the step itself.
        {std::nextafter(0.13, 0.0), 0.13}, {std::nextafter(-0.13, 0.0), -0.13},
        {0.1299999999999999, 0.13}, {0.129999999999, 0.12}, {0.12999999999999, 0.12},
        {std::nextafter(0.13, 1.0), 0.13}, {1.005, 1.0}, {32.767, 32.76}, {-32.768, -32.76},
        {-0.001, 0.0}, {-0.0, 0.0}, {0.0, 0.0}, {0.00009, 0.0}, {0.0001, 0.0}, {0.01, 0.01}, {-0.0099, 0.0},
        {123456789.987654, 123456789.98}, {4999999999.999999, 5e9}, {10000000000000.375, 10000000000000.4},
        {-98765432109.876, -98765432109.87}, {2e15, 2e15}, {-3.5e20, -3.5e20}, {inf, 0.0}, {-inf, 0.0},
    };
    for (const auto &[x, cut] : table) {
        EXPECT_EQ(TTranslations::TruncWithStr(x), cut) << std::setprecision(17) << x;
        ExpectSameCut(x);
    }
    ExpectSameCut(std::numeric_limits<double>::quiet_NaN());
    ExpectSameCut(std::numeric_limits<double>::denorm_min());
    ExpectSameCut(std::numeric_limits<double>::max());

    // Every G-force a record can hold: signed 16-bit thousandths of g.
    for (int raw = -32768; raw <= 32767; ++raw) ExpectSameCut(double(raw) / 1000.0);

    // Each side of many steps, a few doubles apart and a little further, at every size.
    std::mt19937_64 random(40);
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, double(random() % 14) - 3.0);
        const double step = std::round(double(random() % 2000000) - 1e6) * scale / 100.0;
        double x = step;
        const double towards = (random() & 1) ? inf : -inf;
        for (uint64_t k = random() % 200; k > 0; --k) x = std::nextafter(x, towards);
        ExpectSameCut(x);
        ExpectSameCut(step * (1.0 + double(int64_t(random() % 2001) - 1000) * 1e-15));
    }
}

TEST(Translations, PointsAndShiftsStayInTheirTables)
{
    TTranslations t;
    t.SetTranslationDigital(19, 0, 119, 4000, false);
    t.SetTranslationAnalogue(19, 0, 119, 12.5f, false);
    EXPECT_TRUE(t.ChangedValue);
    uint16_t raw = 0;
    float value = 0;
    t.GetTranslationDigital(19, 0, 119, raw);
    t.GetTranslationAnalogue(19, 0, 119, value);
    EXPECT_EQ(raw, 4000);
    EXPECT_EQ(value, 12.5f);
    const auto before = t.TranslationTablesV3;
    t.SetTranslationDigital(20, 0, 0, 1, false);
    t.SetTranslationAnalogue(0, 0, 120, 1.0f, false);
    t.GetTranslationDigital(0, 0, 200, raw);
    EXPECT_EQ(raw, 0);
    EXPECT_EQ(t.TranslationTablesV3[0].ToBytes(), before[0].ToBytes());

    for (int n = 0; n <= 41; ++n) t.TranslationTablesV3[size_t(n)].ChannelNumber = uint8_t(n);
    auto numbers = [&] {
        std::vector<int> v;
        for (int n = 0; n <= 41; ++n) v.push_back(t.TranslationTablesV3[size_t(n)].ChannelNumber);
        return v;
    };
    const std::vector<int> start = numbers();
    t.MoveDownOne(3); // not loaded: nothing moves
    EXPECT_EQ(numbers(), start);
    t.LoadTranslationTables(false);
    for (int s : {40, 41, -1}) {
        t.MoveDownOne(s);
        EXPECT_EQ(numbers(), start) << s;
    }
    t.MoveUpOne(40);
    EXPECT_EQ(numbers(), start);
    t.MoveDownOne(5);
    std::vector<int> down = start;
    for (int a = 40; a >= 6; --a) down[size_t(a)] = start[size_t(a - 1)];
    EXPECT_EQ(numbers(), down); // entry 5 keeps its content, the old entry 40 is lost
    t.MoveUpOne(5);
    std::vector<int> up = down;
    for (int s = 5; s <= 39; ++s) up[size_t(s)] = down[size_t(s + 1)];
    EXPECT_EQ(numbers(), up);
    EXPECT_EQ(up[39], 39);
    EXPECT_EQ(up[40], 39);
}

TEST(Translations, ZeroRecordOfAnOlderEcu)
{
    TSDCard card;
    card.CurrentDevice = 70;
    TTranslations t;
    t.SetSDCard(&card);
    std::vector<double> got;
    t.OnReadLogData = [&](std::span<const double> d) { got.assign(d.begin(), d.end()); };
    t.TranslateStream(TlogRecordV1{});
    ASSERT_EQ(got.size(), 131u);
    EXPECT_EQ(got[0], 0.0);
    EXPECT_EQ(got[3], -20.0);
    EXPECT_EQ(got[4], -20.0);
    EXPECT_EQ(got[5], -40.0);
    for (int k = 10; k <= 19; ++k) EXPECT_EQ(got[size_t(k)], -5.75) << k;
    EXPECT_EQ(got[39], -100.0);
    EXPECT_EQ(got[41], -100.0);
    EXPECT_EQ(got[112], -100.0);
    for (int k : {56, 60, 63, 64, 70, 71, 72, 117, 118, 119, 120, 123}) EXPECT_EQ(got[size_t(k)], 0.0) << k;
}

TEST(Translations, RecordOfANewerEcu)
{
    TSDCard card;
    card.CurrentDevice = 161;
    TTranslations t;
    t.SetSDCard(&card);
    Curve(t, 0, {{0, 0.0f}, {1000, 100.0f}});
    Curve(t, 12, {{0, 0.0f}, {1000, 5.0f}});
    TlogRecordV1 r;
    Bytes b(r.AData);
    b[7] = 141;                          // 14.1 V
    b[8] = 147;                          // air/fuel: lambda 1.00
    b[10] = 45;                          // 25 degrees
    b[15] = 0xA5;                        // inputs
    b[17] = 63;                          // (63 - 23) x 0.25 = 10 degrees
    SetU16BE(b, 52, 6500);               // rpm
    SetU16BE(b, 54, 400);                // 100 kPa
    SetU16BE(b, 56, 875);                // 87.5 %
    SetU16BE(b, 60, 1000);               // 4 ms
    SetU16BE(b, 78, 500);                // translation 0: 50
    SetU16BE(b, 102, 400);               // translation 12: 2
    SetU16BE(b, 104, 333);               // pedal 33.3 %
    SetU16BE(b, 106, 1023);              // knock level 1
    b[142] = 9;                          // the last knock count
    SetU16BE(b, 143, 4242);
    SetU16BE(b, 171, 300);               // fuel load 50 kPa
    SetU16BE(b, 173, 255);               // cam 25.5
    SetI16BE(b, 181, -1500);             // -1.5 g
    SetI16BE(b, 183, 127);               // 0.127 g cuts to 0.12
    SetU16BE(b, 195, 777);
    const TTranslations::TLogValues e = t.DecodeRecordV1(r);
    const std::pair<int, double> expected[] = {
        {0, 14.1}, {1, 1.0}, {3, 25}, {10, 10}, {38, 6500}, {39, 100}, {40, 87.5}, {42, 4.0}, {51, 50}, {63, 2},
        {64, 33.3}, {65, 1}, {66, 0}, {67, 1}, {70, 1}, {71, 0}, {72, 1}, {73, 1023}, {97, 9}, {98, 4242},
        {112, 50}, {113, 25.5}, {120, -1.5}, {121, 0.12}, {123, -1.5 * 9.81}, {124, 0.12 * 9.81}, {130, 777},
    };
    for (const auto &[k, v] : expected) EXPECT_NEAR(e[size_t(k)], v, 1e-9) << k;
    card.CurrentDevice = 99; // an older device: its extra inputs stay 0
    EXPECT_EQ(t.DecodeRecordV1(r)[63], 0.0);
    EXPECT_EQ(t.DecodeRecordV1(r)[72], 0.0);
}

// ---------------------------------------------------------------- on a card image

class TranslationCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        Image = &AddImage("dash.img");
        Image->PutMaster("Dash", 2);
        ASSERT_TRUE(Open());
        Tables.SetSDCard(&Card);
        Tables.ChannelNames = {"QLG Analogue Input 1", "A name longer than twenty-five characters"};
        Tables.ChannelUOM = {"1.221 mV", "unit text too long"};
    }
    CardImage *Image = nullptr;
    TTranslations Tables;
};

TEST_F(TranslationCard, CreatedSavedAndLoaded)
{
    ASSERT_TRUE(Tables.CreateTranslationTables());
    EXPECT_TRUE(Tables.FActive);
    const SectorBytes first = Image->Get(11);
    EXPECT_EQ(first[0], 255);                                        // channel number
    EXPECT_EQ(first[45], 11);                                        // points
    EXPECT_EQ(ReadShortString(first, 3, 25), "QLG Analogue Input 1");
    EXPECT_EQ(ReadShortString(first, 256 + 3, 25), "A name longer than twenty");
    EXPECT_EQ(ReadShortString(first, 256 + 29, 13), "unit text too");
    EXPECT_EQ(ReadShortString(Image->Get(12), 3, 25), ""); // beyond the channel list
    EXPECT_EQ(Image->GetMaster().ReLoadTranslations, 0);   // creating flags nothing

    // Entry 119 (the second half of sector 70) with points, saved and flagged.
    Tables.SetTranslationDigital(3, 0, 119, 0x1234, false);
    Tables.SetTranslationAnalogue(3, 0, 119, 2.75f, false);
    ASSERT_TRUE(Tables.SaveTranslationTables());
    const SectorBytes last = Image->Get(70);
    EXPECT_EQ(GetU16LE(last, 256 + 58 + 6), 0x1234); // stored as in memory: little-endian
    EXPECT_EQ(GetF32LE(last, 256 + 98 + 12), 2.75f);
    EXPECT_EQ(Image->GetMaster().ReLoadTranslations, 128);

    TTranslations again;
    again.SetSDCard(&Card);
    int loads = 0;
    again.OnloadTable = [&] { ++loads; };
    again.LoadTranslationTables(true);
    EXPECT_EQ(loads, 1);
    for (int n = 0; n < 120; ++n)
        EXPECT_EQ(again.TranslationTablesV3[size_t(n)].ToBytes(), Tables.TranslationTablesV3[size_t(n)].ToBytes()) << n;

    // Refreshing renews names and units and keeps the points.
    Tables.ChannelNames = {"Renamed"};
    Tables.ChannelUOM = {"V"};
    ASSERT_TRUE(Tables.RefreshTranslationTables());
    EXPECT_EQ(ReadShortString(Image->Get(11), 3, 25), "Renamed");
    EXPECT_EQ(ReadShortString(Image->Get(11), 256 + 3, 25), "");
    EXPECT_EQ(GetU16LE(Image->Get(70), 256 + 58 + 6), 0x1234);
}

TEST_F(TranslationCard, NothingIsSavedWithoutAnOpenCardOrLoadedTables)
{
    const QByteArray before = Image->All();
    EXPECT_FALSE(Tables.SaveTranslationTables()); // not loaded yet
    EXPECT_EQ(Image->All(), before);
    Tables.LoadTranslationTables(true);
    Card.CloseSDCard();
    EXPECT_FALSE(Tables.SaveTranslationTables());
    EXPECT_EQ(Image->All(), before);
    EXPECT_EQ(Image->GetMaster().ReLoadTranslations, 0);
}
