#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ShortString.h"

using namespace quillon;

TEST(Win1252, EveryByteRoundTrips)
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    const QString text = FromWin1252(all);
    ASSERT_EQ(text.size(), 256);
    const QByteArray back = ToWin1252(text);
    ASSERT_EQ(back.size(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(uint8_t(back[i]), i);
}

TEST(Win1252, MapsTheCodePageAndReplacesTheRest)
{
    EXPECT_EQ(FromWin1252(QByteArray("\x80\x99\xE9\xB0", 4)), QString::fromUtf8("€™é°"));
    EXPECT_EQ(ToWin1252(QString::fromUtf8("€ Œ ž ñ")), QByteArray("\x80 \x8C \x9E \xF1"));
    // Not in the code page: one '?' per character, also beyond the BMP.
    EXPECT_EQ(ToWin1252(QString::fromUtf8("Ā中😀x")), QByteArray("???x"));
    // A lone surrogate is not a character either.
    EXPECT_EQ(ToWin1252(QString(QChar(0xD800)) + QLatin1Char('a')), QByteArray("?a"));
}

TEST(ShortString, CapacityCutsLongerText)
{
    ShortString<25> name(QStringLiteral("Exhaust Gas Temperature Cylinder 1"));
    EXPECT_EQ(name.Text(), "Exhaust Gas Temperature C");
    EXPECT_EQ(name.Length(), 25u);
    ShortString<13> uom;
    uom = QStringLiteral("Degrees Celsius");
    EXPECT_EQ(uom.Text(), "Degrees Celsi");
    uom = QStringLiteral("kPa");
    EXPECT_EQ(uom.Text(), "kPa");
    EXPECT_EQ(uom.Bytes()[0], 3);
    // A shorter assignment clears the old characters past the new text.
    for (size_t i = 4; i < uom.ByteSize; ++i) EXPECT_EQ(uom.Bytes()[i], 0) << i;
    EXPECT_TRUE(ShortString<5>().IsEmpty());
    static_assert(ShortString<64>::ByteSize == 65);
}

TEST(ShortString, RecordAreaReadAndWrite)
{
    std::array<uint8_t, 20> rec{};
    rec.fill(0xAA);
    ASSERT_TRUE(WriteShortString(rec, 3, 6, QString::fromUtf8("Zündung")));
    EXPECT_EQ(rec[2], 0xAA);
    EXPECT_EQ(rec[3], 6);
    EXPECT_EQ(rec[5], 0xFC); // u-umlaut in Windows-1252
    EXPECT_EQ(rec[10], 0xAA); // first byte past the area untouched
    EXPECT_EQ(ReadShortString(rec, 3, 6), QString::fromUtf8("Zündun"));

    ASSERT_TRUE(WriteShortString(rec, 3, 6, QStringLiteral("ab")));
    EXPECT_EQ(rec[3], 2);
    EXPECT_EQ(rec[6], 0);
    EXPECT_EQ(rec[9], 0);

    // The area must fit whole; nothing is written otherwise.
    const auto before = rec;
    EXPECT_FALSE(WriteShortString(rec, 14, 6, QStringLiteral("x")));
    EXPECT_FALSE(WriteShortString(rec, 21, 0, QStringLiteral("x")));
    EXPECT_EQ(rec, before);
    EXPECT_EQ(ReadShortString(rec, 20, 6), QString());
}

TEST(ShortString, DamagedLengthByteIsLimited)
{
    std::array<uint8_t, 6> rec{200, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(ReadShortString(rec, 0, 3), "abc");
    // Capacity larger than the buffer: read what is there.
    EXPECT_EQ(ReadShortString(rec, 0, 10), "abcde");
    ShortString<3> s;
    ASSERT_TRUE(s.ReadFrom(rec, 0));
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Text(), "abc");
}

TEST(ShortString, RawRoundTripKeepsEveryByte)
{
    // Bytes past the text are carried unchanged through read and write.
    const std::array<uint8_t, 9> rec{0x11, 3, 'k', 'P', 'a', 0x55, 0x66, 0x77, 0x22};
    ShortString<6> s;
    ASSERT_TRUE(s.ReadFrom(rec, 1));
    EXPECT_EQ(s.Text(), "kPa");
    std::array<uint8_t, 9> out{};
    out[0] = 0x11;
    out[8] = 0x22;
    ASSERT_TRUE(s.WriteTo(out, 1));
    EXPECT_EQ(out, rec);
    EXPECT_FALSE(s.ReadFrom(rec, 3));
    EXPECT_FALSE(s.WriteTo(out, 3));
    EXPECT_EQ(s.Text(), "kPa");
    EXPECT_EQ(s, ShortString<6>(QStringLiteral("kPa")));
    EXPECT_FALSE(s == ShortString<6>(QStringLiteral("kPA")));
}
