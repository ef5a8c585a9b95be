/*
 * Checks the number conversions in NumberFormat against tables of inputs and expected outputs:
 * rounding and truncating doubles to int64, formatting with patterns, writing the general form,
 * and parsing floats and integers. Each conversion takes a FormatSettings whose decimal separator
 * decides both what is written and what is accepted. The short forms without settings read the
 * process-wide DefaultFormatSettings, which the DefaultSeparator fixture pins to a point and then
 * restores, so a test that changes it leaves the others alone.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

#include "NumberFormat.h"

using namespace quillon;

namespace {

// The two settings the tests switch between; the parsing checks show that comma settings also make
// the parser refuse a point.
const FormatSettings kPoint{QLatin1Char('.')};
const FormatSettings kComma{QLatin1Char(',')};

// Pins the process-wide separator for a test and restores it afterwards.
class DefaultSeparator : public ::testing::Test
{
protected:
    // The current value is saved before it is overwritten; saving afterwards would make TearDown
    // restore kPoint instead of the value the test found.
    void SetUp() override
    {
        saved = DefaultFormatSettings();
        DefaultFormatSettings() = kPoint;
    }
    // gtest runs TearDown even after a failed ASSERT ends the test body, so the shared setting is
    // always put back.
    void TearDown() override { DefaultFormatSettings() = saved; }
    FormatSettings saved;
};

} // namespace

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. 1e15 + 0.5 is an exact
// tie, so it goes to the even 1e15. 4503599627370497 is 2^52 + 1, an exact integer, and comes back
// unchanged.
TEST(NumberFormat, RoundIsHalfToEven)
{
    const struct { double in; int64_t out; } cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},    {-0.5, 0},   {-1.5, -2},
        {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3},  {-2.4, -2},
        {0.0, 0},   {-0.0, 0},  {1e15 + 0.5, 1000000000000000}, {4503599627370497.0, 4503599627370497},
    };
    for (const auto &c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
    // NaN maps to 0, and magnitudes beyond int64 saturate at the type's limits instead of
    // wrapping.
    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(Round(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Round(-1e300), std::numeric_limits<int64_t>::min());
}

TEST(NumberFormat, TruncTowardZero)
{
    // 2.55 * 100 evaluates to just under 255 in double, and 0.29 * 100 to just under 29, so
    // truncation gives 254 and 28.
    const struct { double in; int64_t out; } cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.999, 0}, {-0.999, 0}, {2.55 * 100, 254}, {0.29 * 100, 28},
        {1e15, 1000000000000000}, {-7.0, -7},
    };
    for (const auto &c : cases) EXPECT_EQ(Trunc(c.in), c.out) << c.in;
    EXPECT_EQ(Trunc(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
}

// Decimal digits round half away from zero. 1.005 and 2.675 are stored slightly below their
// written values yet still round up, so the rounding follows the decimal text, not the raw binary.
// Above 15 significant digits the output pads with zeros, and from 1e18 it switches to exponent
// form.
TEST(NumberFormat, FormatFloatPatterns)
{
    const struct { const char *pattern; double value; const char *out; } cases[] = {
        // Half away from zero on the decimal digits (unlike Round).
        {"##0.0", 12.345, "12.3"},     {"##0.0", 0.05, "0.1"},       {"##0.0", 0.25, "0.3"},
        {"##0.0", -0.25, "-0.3"},      {"##0.0", 1234.56, "1234.6"}, {"#####0", 2.5, "3"},
        {"#####0", -2.5, "-3"},        {"####0", 0, "0"},            {"######0", 1234567.0, "1234567"},
        {"##0.00", 1.005, "1.01"},     {"##0.00", 2.675, "2.68"},    {"##0.00", -1.005, "-1.01"},
        {"0.0", 9.96, "10.0"},         {"#0.0", 99.95, "100.0"},     {"##0", 0.5, "1"},
        // Values that round to zero show no sign.
        {"##0.0", -0.04, "0.0"},       {"##0.00", -0.001, "0.00"},   {"##0.0", -1e-20, "0.0"},
        {"#####0", -0.4, "0"},
        // Optional decimals drop trailing zeros and the point with them.
        {"#####0.###", 2.5, "2.5"},    {"#####0.###", 2.0, "2"},     {"#####0.###", 1.23456, "1.235"},
        {"#####0.###", 0.0004, "0"},   {"#####0.###", 0.0005, "0.001"},
        // A '0' forces every integer place to its right.
        {"00#.0", 5.25, "005.3"},      {"00#.0", 123.45, "123.5"},   {"00#.0", 1234.5, "1234.5"},
        {"0#.00", 2.55, "02.55"},      {"0#.00", 0.29, "00.29"},     {"00#.00", -3.5, "-003.50"},
        {"00", 7, "07"},
        // No forced integer digit.
        {"##.00", 0.5, ".50"},         {"##.00", 0, ".00"},          {"##.00", 12, "12.00"},
        {"#", 0, ""},                  {"#", 7.6, "8"},
        // Literal text where it stands, quoted or not; the sign goes first.
        {"##0 Kpa", -98, "-98 Kpa"},   {"##0.00 %", 12.5, "12.50 %"}, {"0.0000 Bar", 4.1, "4.1000 Bar"},
        {"##0 Deg F", 212.0, "212 Deg F"}, {"\"T=\"0.0", 1.25, "T=1.3"}, {"$0.00", -1, "-$1.00"},
        {"##0.00 Psi", 0.145038 * 410, "59.47 Psi"},
        // Small and large magnitudes.
        {"##0.000000", 0.0000005, "0.000001"}, {"##0.000000", 0.0000004, "0.000000"},
        {"0", 1e17, "100000000000000000"},     {"0", 123456789012345678.0, "123456789012346000"},
        {"0", 1e18, "1E18"},                   {"", 1.5, "1.5"},
    };
    // The pattern and value are streamed on failure so the failing row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, kPoint), QString::fromUtf8(c.out))
            << c.pattern << " " << c.value;
    // NaN and infinity give fixed words whatever the pattern; the sign of negative infinity is
    // kept.
    EXPECT_EQ(FormatFloat("##0.0", std::nan(""), kPoint), "NAN");
    EXPECT_EQ(FormatFloat("##0.0", -std::numeric_limits<double>::infinity(), kPoint), "-INF");
}

TEST(NumberFormat, FormatFloatUsesTheSettingsSeparator)
{
    // A comma in the pattern is read as the decimal point when the settings use a comma, and a
    // point still works. With "#####0.###" the trailing zeros and the separator are dropped.
    EXPECT_EQ(FormatFloat("##0.00", 1.5, kComma), "1,50");
    // Patterns built with the locale's separator read it as the decimal point.
    EXPECT_EQ(FormatFloat("##0,00", 1.5, kComma), "1,50");
    EXPECT_EQ(FormatFloat("0,0000 Bar", -0.98, kComma), "-0,9800 Bar");
    EXPECT_EQ(FormatFloat("#####0.###", 2.0, kComma), "2");
}

TEST(NumberFormat, FloatToStrGeneralFormat)
{
    // At most 15 significant digits are written, so 0.1 + 0.2 shows as 0.3 and 1/3 stops after 15
    // threes. Exponent form starts at 1e15 and below 1e-4: 0.0001 stays plain, 0.00001 becomes
    // 1E-5. The exponent carries no plus sign and no leading zeros.
    const struct { double value; const char *out; } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-12.25, "-12.25"},
        {100, "100"},
        {123456.789, "123456.789"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {-2.5e-10, "-2.5E-10"},
        {1e308, "1E308"},
        {5e-324, "4.94065645841247E-324"},
    };
    for (const auto &c : cases) EXPECT_EQ(FloatToStr(c.value, kPoint), QString::fromUtf8(c.out)) << c.out;
    EXPECT_EQ(FloatToStr(1.5, kComma), "1,5");
    EXPECT_EQ(FloatToStr(1.5e-7, kComma), "1,5E-7");
    EXPECT_EQ(FloatToStr(std::nan(""), kPoint), "NAN");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity(), kPoint), "INF");
}

TEST(NumberFormat, StrToFloatAcceptsNumbersAndRejectsText)
{
    // Only spaces may surround the number: a leading tab or a trailing newline is refused. Either
    // side of the point may be empty, but not both. Underflow such as 1e-400 reads as 0, while
    // overflow (1e400) is refused, as are NAN, INF and hex.
    const struct { const char *text; double value; } good[] = {
        {"1.5", 1.5},   {" 1.5 ", 1.5},   {"-0.25", -0.25}, {"+3", 3},      {"1e3", 1000},
        {"1E-5", 1e-5}, {"2.5E+2", 250},  {".5", 0.5},      {"5.", 5},      {"007", 7},
        {"0", 0},       {"1e-400", 0},    {"0e999999", 0},  {"0.000000000000000000000000001", 1e-27},
    };
    for (const auto &c : good) {
        const auto v = StrToFloat(QString::fromUtf8(c.text), kPoint);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    const char *bad[] = {"", " ", "abc", "1.2.3", "1,5", "1e", "e5", "--1", "1 5", "1e400",
                         "\t1", "1x", "-", ".", "+.e1", "NAN", "INF", "0x10", "1.5\n"};
    for (const char *t : bad) EXPECT_FALSE(StrToFloat(QString::fromUtf8(t), kPoint).has_value()) << t;

    // The largest double written out in full still reads.
    const QString longest = QStringLiteral("17976931348623157") + QString(292, QLatin1Char('0'));
    // 17976931348623157 followed by 292 zeros is 309 digits, about 1.7976931348623157e308. One
    // more zero makes it ten times larger, which overflows and is refused.
    EXPECT_DOUBLE_EQ(StrToFloatDef(longest, 0, kPoint), 1.7976931348623157e308);
    EXPECT_FALSE(StrToFloat(longest + QLatin1Char('0'), kPoint).has_value());

    EXPECT_DOUBLE_EQ(*StrToFloat("1,5", kComma), 1.5);
    EXPECT_FALSE(StrToFloat("1.5", kComma).has_value());
    // The default is returned only when parsing fails; "2" gives 2.0, not 7.5.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5, kPoint), 7.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("2", 7.5, kPoint), 2.0);
}

TEST(NumberFormat, FloatTextRoundTrips)
{
    for (double v : {0.1, -12.345, 1e-5, 3.0e21, 0.00012345, 123456.789, 1.0 / 7}) {
        for (const FormatSettings &fs : {kPoint, kComma}) {
            const auto back = StrToFloat(FloatToStr(v, fs), fs);
            ASSERT_TRUE(back.has_value()) << v;
            // Because FloatToStr keeps 15 digits, values such as 1/7 come back only within a
            // relative 1e-14, so exact equality is not expected.
            EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << v;
        }
    }
}

TEST(NumberFormat, StrToInt)
{
    // '$' and '0x' both mark hex, and a sign may precede '$'. Hex wraps within 32 bits ($FFFFFFFF
    // gives -1), but 33 bits are refused, as is decimal overflow past the int32 limits. A leading
    // space is accepted; a trailing one is not.
    const struct { const char *text; int32_t value; } good[] = {
        {"42", 42},       {" 42", 42},   {"+7", 7},     {"-0", 0},          {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX}, {"$FF", 255}, {"0x1f", 31}, {"$FFFFFFFF", -1}, {"-$10", -16},
        {"0042", 42},
    };
    for (const auto &c : good) {
        const auto v = StrToInt(QString::fromUtf8(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    const char *bad[] = {"", " ", "-", "$", "0x", "42 ", "1.0", "2147483648", "-2147483649",
                         "$100000000", "12a", "abc", "1e3", "--1"};
    for (const char *t : bad) EXPECT_FALSE(StrToInt(QString::fromUtf8(t)).has_value()) << t;
    EXPECT_EQ(StrToIntDef("abc", 9), 9);
    EXPECT_EQ(StrToIntDef("-5", 9), -5);
}

TEST_F(DefaultSeparator, DefaultSettingsDriveTheShortForms)
{
    EXPECT_EQ(FormatFloat("##0.00", 1.5), "1.50");
    // The change goes through the returned reference, so every later short-form call in this test
    // uses a comma. After it, "0.25" no longer parses and the default -1 comes back.
    DefaultFormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FormatFloat("##0.00", 1.5), "1,50");
    EXPECT_EQ(FloatToStr(0.25), "0,25");
    EXPECT_DOUBLE_EQ(StrToFloatDef("0,25", 0), 0.25);
    EXPECT_DOUBLE_EQ(StrToFloatDef("0.25", -1), -1);
    // Separators are taken from the QLocale: a comma for German and a point for the C locale.
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::German)).DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(FormatSettingsFromLocale(QLocale::c()).DecimalSeparator, QLatin1Char('.'));
    // Date and time separators come from the locale's short formats.
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::German)).DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::German)).TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)).DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(FormatSettingsFromLocale(QLocale(QLocale::Swedish)).DateSeparator, QLatin1Char('-'));
}
