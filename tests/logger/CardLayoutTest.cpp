// Card checksum, header codecs and the small helpers of the card component.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ByteCodec.h"
#include "CardImage.h"
#include "NumberFormat.h"
#include "SDCard.h"
#include "SDCardLayout.h"

using quillon::GetU16BE;
using quillon::GetU32BE;
using quillon::GetU32LE;
using quillon::SetU16BE;

namespace {
SectorBytes WithWords(std::initializer_list<std::pair<size_t, uint16_t>> words)
{
    SectorBytes s{};
    for (auto [off, w] : words) SetU16BE(s, off, w);
    return s;
}
} // namespace

// Each case names the position to skip: 510 for a master header, 506 for a log header. Worked
// example for "carry folded back": 0xFFFF + 0x0002 = 0x10001, folding gives 0x0001 + 0x1 = 0x0002,
// and the stored word is its complement 0xFFFD.
TEST(CardChecksum, SumsBigEndianWordsExceptTheCheckWordWithEndAroundCarry)
{
    struct Case
    {
        const char *what;
        SectorBytes sector;
        uint16_t position;
        uint16_t expected;
    };
    const Case cases[] = {
        {"all-zero sector", SectorBytes{}, 510, 0xFFFF},
        {"one word of 1", WithWords({{0, 0x0001}}), 510, 0xFFFE},
        {"big-endian word", WithWords({{2, 0x1234}}), 510, uint16_t(~0x1234)},
        {"carry folded back", WithWords({{0, 0xFFFF}, {2, 0x0002}}), 510, uint16_t(~0x0002)},
        {"check word itself left out", WithWords({{510, 0x1234}}), 510, 0xFFFF},
        {"log header position skips 506", WithWords({{506, 0x7777}}), 506, 0xFFFF},
        {"words after 506 count", WithWords({{508, 0x0001}, {510, 0x0001}}), 506, uint16_t(~0x0002)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TSDCard::checksum16(c.sector.data(), 512, c.position), c.expected);
    }
}

TEST(CardChecksum, SumsEveryWordButTheOneAtPosition)
{
    // Against the word-by-word definition: random sectors, every position (odd
    // ones skip nothing, ones past the end neither) and lengths odd and even.
    const auto wordByWord = [](const uint8_t *b, uint16_t len, uint16_t position) {
        // A 32-bit sum holds every word of a 4097-byte buffer before folding, so no carry is lost.
        uint32_t sum = 0;
        // Only whole words count: with an odd length the last byte is left out, and a length of 0
        // or 1 sums nothing and gives 0xFFFF.
        for (uint32_t off = 0; off + 1 < len; off += 2)
            if (off != position) sum += uint32_t(b[off]) << 8 | b[off + 1];
        while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
        return uint16_t(~sum);
    };
    // A fixed seed makes a failing round repeat on every run.
    std::mt19937 random(40);
    std::vector<uint8_t> sector(4097);
    // For length 4097 the last word starts at 4094, so 4094 skips it; 4095 is odd and matches no
    // word start, and 4096 and 65535 lie past every word, so these skip nothing.
    std::vector<uint16_t> positions{4094, 4095, 4096, 65535};
    // The step 1 + p/8 takes every position from 0 to 8, then wider steps, so odd and even
    // positions both appear below 520.
    for (uint16_t p = 0; p < 520; p = uint16_t(p + 1 + p / 8)) positions.push_back(p);
    for (int round = 0; round < 40; ++round) {
        // Every fourth round is all 0xFF, which makes the sum carry on almost every word.
        for (uint8_t &b : sector) b = uint8_t(round % 4 == 0 ? 0xFF : random());
        for (const uint16_t len : {uint16_t(0), uint16_t(1), uint16_t(511), uint16_t(512), uint16_t(4097)})
            for (const uint16_t position : positions)
                ASSERT_EQ(checksum16(sector.data(), len, position), wordByWord(sector.data(), len, position))
                    << "round " << round << ", length " << len << ", position " << position;
    }
}

TEST(CardChecksum, AllZeroMasterHeaderStoresFFFFBigEndianAt510)
{
    // With no fields set every summed word is 0, so the stored check word is ~0 = 0xFFFF, high
    // byte first.
    const SectorBytes b = TMasterHeader{}.ToCard();
    EXPECT_EQ(b[510], 0xFF);
    EXPECT_EQ(b[511], 0xFF);
    EXPECT_TRUE(ChecksumMatches(b, 510));
}

TEST(CardHeaders, MasterHeaderFieldsAreBigEndianButFirmwareBlocks)
{
    // The helper sets a current log of 0x01020304 and 30000 sectors, and LastSector is then set
    // apart from the sector count so the two fields are told apart at 502.
    TMasterHeader h = CardImage::MasterHeader(QStringLiteral("Race Card"), 2, 0x01020304, 30000);
    h.LastSector = 0x00ABCDEF;
    h.firmwareblocks = 0x00000105;
    h.ReLoadTranslations = 128;
    const SectorBytes b = h.ToCard();

    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.data()), 3), "VYK");
    EXPECT_EQ(b[6], 2);
    EXPECT_EQ(GetU32BE(b, 8), 1u);
    EXPECT_EQ(GetU32BE(b, 12), 1000u);
    EXPECT_EQ(GetU32BE(b, 16), 1001u);
    EXPECT_EQ(GetU32BE(b, 20), 25000u);
    EXPECT_EQ(GetU32BE(b, 24), 25001u);
    // Byte 36 holds 9, the length of "Race Card", and the name's bytes follow from 37.
    EXPECT_EQ(b[36], 9);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.data() + 37), 9), "Race Card");
    EXPECT_EQ(b[68], 128);
    // Offset 71 is unaligned and is read low byte first, unlike the big-endian fields around it.
    EXPECT_EQ(GetU32LE(b, 71), 0x105u) << "firmwareblocks is little-endian";
    EXPECT_EQ(GetU32BE(b, 502), 0x00ABCDEFu);
    EXPECT_EQ(GetU32BE(b, 506), 0x01020304u);
    EXPECT_TRUE(ChecksumMatches(b, 510));

    const TMasterHeader back = TMasterHeader::FromCard(b);
    EXPECT_EQ(back.firmwareblocks, 0x105u);
    EXPECT_EQ(back.CurrentLog, 0x01020304u);
    EXPECT_EQ(back.LastSector, 0x00ABCDEFu);
    EXPECT_EQ(back.CardNameText(), QStringLiteral("Race Card"));
}

TEST(CardHeaders, RandomSectorsSurviveDecodeAndEncodeByteForByte)
{
    std::mt19937 gen(24);
    for (int round = 0; round < 16; ++round) {
        SectorBytes s{};
        for (auto &x : s) x = uint8_t(gen());
        // A log header's check word sits at 506, so this makes the random sector a valid log
        // header first.
        TLogHeader::StoreChecksum(s);
        // The test requires decode then encode to give back every byte, including bytes that no
        // named field covers.
        EXPECT_EQ(TLogHeader::FromCard(s).ToCard(), s);
        // The master check word at 510 is then written over the same sector so that it also passes
        // as a master header.
        SetU16BE(s, 510, checksum16(s.data(), 512, 510));
        EXPECT_EQ(TMasterHeader::FromCard(s).ToCard(), s);
    }
}

TEST(CardHeaders, LogHeaderDecodesItsSixCardFieldsAndTheRaceDashTime)
{
    SectorBytes s{};
    // Fields are placed at the card offsets the decoder reads: device at 33, five 32-bit sector
    // numbers from 36 to 52, the sequence number at 508, and the date and time words at 502 and
    // 504.
    s[0] = 'L', s[1] = 'o', s[2] = 'g';
    s[33] = 200;
    quillon::SetU32BE(s, 36, 25002);
    quillon::SetU32BE(s, 40, 25003);
    quillon::SetU32BE(s, 44, 25004);
    quillon::SetU32BE(s, 48, 26000);
    quillon::SetU32BE(s, 52, 7);
    quillon::SetU32BE(s, 508, 999999);
    SetU16BE(s, 502, 45000);
    SetU16BE(s, 504, 5000);
    const TLogHeader h = TLogHeader::FromCard(s);
    EXPECT_TRUE(TLogHeader::IsLogHeader(s));
    EXPECT_EQ(h.Device, 200);
    EXPECT_EQ(h.ConfigStart, 25002u);
    EXPECT_EQ(h.ConfigEnd, 25003u);
    EXPECT_EQ(h.DataStart, 25004u);
    EXPECT_EQ(h.DataEnd, 26000u);
    EXPECT_EQ(h.SectorNb, 7u);
    EXPECT_EQ(h.LogSeq, 999999u);
    EXPECT_EQ(h.DeviceLogDate(), 45000);
    EXPECT_EQ(h.DeviceLogTime(), 5000);
    // One changed letter of the leading "Log" is enough for the sector to stop counting as a log
    // header.
    s[2] = 'G';
    EXPECT_FALSE(TLogHeader::IsLogHeader(s));
}

TEST(CardHelpers, ByteOrderBcdDatesAndMacs)
{
    EXPECT_EQ(TSDCard::EndSwapDWord(0x11223344u), 0x44332211u);
    EXPECT_EQ(TSDCard::EndSwapWord(0x1122), 0x2211);
    EXPECT_EQ(TSDCard::EndSwapSingle(TSDCard::EndSwapSingle(1.5f)), 1.5f);
    // The bits of 1.0f are 0x3F800000, and swapping their byte order gives 0x0000803F.
    EXPECT_EQ(std::bit_cast<uint32_t>(TSDCard::EndSwapSingle(1.0f)), 0x0000803Fu);

    // Nibbles are not checked for being decimal digits: 0xFF gives 15 * 10 + 15 = 165.
    const std::pair<uint8_t, uint16_t> bcd[] = {{0x00, 0}, {0x09, 9}, {0x10, 10}, {0x59, 59}, {0x99, 99}, {0xFF, 165}};
    for (auto [in, out] : bcd) EXPECT_EQ(TSDCard::BCDToInt(in), out) << int(in);

    auto date = [](uint8_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, uint8_t wd) {
        TDateData t;
        t.Years = y, t.Months = mo, t.Days = d, t.Hours = h, t.Minutes = mi, t.Seconds = s, t.Weekdays = wd;
        return t;
    };
    // Every field is stored as BCD, so 0x24 is year 24 and 0x30 is minute 30.
    const TDateData base = date(0x24, 0x06, 0x15, 0x14, 0x30, 0x10, 1);
    EXPECT_TRUE(TSDCard::DateLessOrEqual(base, base));
    EXPECT_TRUE(TSDCard::DateLessOrEqual(base, date(0x24, 0x06, 0x15, 0x14, 0x30, 0x10, 6))) << "weekday ignored";
    // A seconds value of 0x09, below 0x10, makes the second date earlier than the first.
    EXPECT_FALSE(TSDCard::DateLessOrEqual(base, date(0x24, 0x06, 0x15, 0x14, 0x30, 0x09, 1)));
    // A later year wins even though its month, day and time are all earlier.
    EXPECT_TRUE(TSDCard::DateLessOrEqual(base, date(0x25, 0x01, 0x01, 0x00, 0x00, 0x00, 1))) << "year first";

    EXPECT_TRUE(TSDCard::CompareMacs({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(TSDCard::CompareMacs({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 7}));
}

TEST(CardHelpers, LogTimeStampsFromBcdAndRaceDashTimes)
{
    struct Case
    {
        uint8_t device;
        std::array<uint8_t, 7> time; // Seconds, Minutes, Hours, Days, Weekdays, Months, Years
        const char *expected;
    };
    // A date that cannot exist, or a field out of range, is shown as 01/01/2014 00:00 rather than
    // refused.
    const Case cases[] = {
        {81, {0x59, 0x45, 0x13, 0x31, 0x02, 0x12, 0x23}, "31/12/2023 13:45"},
        {161, {0x00, 0x00, 0x00, 0x29, 0x00, 0x02, 0x24}, "29/02/2024 00:00"},
        {81, {0x00, 0x00, 0x00, 0x29, 0x00, 0x02, 0x23}, "01/01/2014 00:00"}, // no 29 February 2023
        {81, {0x00, 0x00, 0x00, 0x01, 0x00, 0x13, 0x23}, "01/01/2014 00:00"}, // month 13
        {81, {0x00, 0x60, 0x10, 0x01, 0x00, 0x01, 0x23}, "01/01/2014 00:00"}, // minute 60
        {81, {0x00, 0x00, 0x24, 0x01, 0x00, 0x01, 0x23}, "01/01/2014 00:00"}, // hour 24
        {81, {0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF}, "01/01/2014 00:00"},
        // Race dash: date word 45000 (15 March 2023), time word 5000 (half a day).
        {200, {0, 0, 0, 0xAF, 0xC8, 0x13, 0x88}, "15/03/2023 12:00"},
        {200, {0, 0, 0, 0xAF, 0xC8, 0x00, 0x00}, "15/03/2023 00:00"},
    };
    for (const Case &c : cases) {
        TLogHeader h;
        h.Device = c.device;
        h.LogTime = TDateData::Read(c.time);
        EXPECT_EQ(TSDCard::LogTimeStampText(h), QString::fromLatin1(c.expected)) << int(c.device);
    }

    // The global format settings are saved and then restored after the check, so later tests see
    // the default separators; an EXPECT does not stop the test, so the restore still runs when the
    // check fails.
    const quillon::FormatSettings saved = quillon::DefaultFormatSettings();
    quillon::DefaultFormatSettings().DateSeparator = QLatin1Char('.');
    quillon::DefaultFormatSettings().TimeSeparator = QLatin1Char('h');
    TLogHeader h;
    h.Device = 81;
    h.LogTime = TDateData::Read(std::array<uint8_t, 7>{0x00, 0x05, 0x09, 0x02, 0x00, 0x03, 0x24});
    EXPECT_EQ(TSDCard::LogTimeStampText(h), QStringLiteral("02.03.2024 09h05")) << "the user's separators";
    quillon::DefaultFormatSettings() = saved;
}
