/*
 * Checks the binary ECU records: their byte sizes, that random images read in and written out
 * again come back unchanged, where each field lands in the little-endian image, how text fields
 * cap their length, and how the older 512-byte translation records become the current 256-byte
 * ones. Records are built in memory and turned to bytes with ToBytes, or decoded from byte arrays
 * with Read. The offsets are asserted both at compile time and on written bytes, so a shifted
 * field fails these checks.
 */
#include <gtest/gtest.h>

#include "RecordTestUtil.h"
#include "VYKDataTypes.h"

#include <string>

using quillon::ByteOrder;

TEST(EcuRecords, SizesAndRoundTrips)
{
    // TTranslationMemory holds 16 records of 256 bytes (4096 / 256), and TTranslationMemoryOld
    // holds 6 of 512 (3072 / 512).
    EXPECT_EQ(TECUFeatures::Size, 2u);
    EXPECT_EQ(TIPV4::Size, 4u);
    EXPECT_EQ(TCalMemory::Size, 48u);
    EXPECT_EQ(TECUTranslation::Size, 256u);
    EXPECT_EQ(TTranslationMemory::Size, 4096u);
    EXPECT_EQ(TECUTranslationOld::Size, 512u);
    EXPECT_EQ(TTranslationMemoryOld::Size, 3072u);

    // Eight seeded random images per type must read and write back byte for byte, so every byte,
    // reserved areas included, is carried through the record.
    EXPECT_TRUE(RoundTripsByteForByte<TECUFeatures>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TIPV4>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TCalMemory>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TECUTranslation>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TTranslationMemory>(ByteOrder::Little));
    EXPECT_TRUE(RoundTripsByteForByte<TTranslationMemoryOld>(ByteOrder::Little));

    // A record built with default values must write only zero bytes.
    EXPECT_TRUE(CreatesZeroed<TCalMemory>());
    EXPECT_TRUE(CreatesZeroed<TTranslationMemory>());
}

TEST(EcuRecords, LayoutCheckRejectsGapsAndWrongWidths)
{
    using quillon::FieldRow;
    // Each row is a name and three numbers; in good, the first field covers byte 0 and the second
    // covers bytes 1 to 4, ending at 5.
    constexpr FieldRow good[] = {{"a", 0, 1, 1}, {"b", 1, 4, 4}};
    constexpr FieldRow gap[] = {{"a", 0, 1, 1}, {"b", 2, 4, 4}};
    constexpr FieldRow width[] = {{"a", 0, 2, 1}, {"b", 2, 4, 4}};
    // Packed means the rows cover 0 up to the given size with no hole. good fails for 6 because
    // byte 5 is left over, gap leaves byte 1 uncovered, and in width the first row's third and
    // fourth numbers disagree (2 against 1).
    static_assert(quillon::LayoutIsPacked(good, 5));
    static_assert(!quillon::LayoutIsPacked(good, 6));
    static_assert(!quillon::LayoutIsPacked(gap, 6));
    static_assert(!quillon::LayoutIsPacked(width, 6));
    // OffsetOf is constexpr, so these are compile-time checks; they agree with the byte positions
    // the tests below read (27 and 178).
    static_assert(TCalMemory::OffsetOf("UpdateFlag") == 27);
    static_assert(TECUTranslation::OffsetOf("Resolution") == 178);
}

TEST(EcuRecords, FeatureWordAndAddressOverlays)
{
    TECUFeatures f;
    // FeatureByte1 is the low byte of the word: 0x34 and 0x12 give 0x1234, and 0xBEEF puts 0xEF in
    // byte 0 and 0xBE in byte 1.
    f.FeatureByte1 = 0x34;
    f.FeatureByte2 = 0x12;
    EXPECT_EQ(f.FeatureWord(), 0x1234);
    f.SetFeatureWord(0xBEEF);
    EXPECT_EQ(f.FeatureByte1, 0xEF);
    EXPECT_EQ(f.ToBytes()[1], 0xBE);

    TIPV4 ip;
    ip.IPAddr = {192, 168, 1, 20};
    EXPECT_EQ(ip.D(), 192);
    EXPECT_EQ(ip.A(), 20);
    EXPECT_EQ(ip.Value(), 192u + 168u * 256 + 1u * 65536 + 20u * 16777216);
    TIPV4 copy;
    // SetValue inverts Value, so the copy compares equal to the original.
    copy.SetValue(ip.Value());
    EXPECT_EQ(copy, ip);
}

TEST(EcuRecords, CalMemoryFieldPositions)
{
    TCalMemory cal;
    // Each field gets a distinct value so its position shows: restriction at 4, address 6-9,
    // subnet 10-13, MAC 14-19, year 20, serial 21-22, tune lock 23-26 and flag 27. Name's index 19
    // lands at 47, so Name spans 28-47.
    cal.PELLAMRestriction = 220;
    cal.IPAddr.IPAddr = {10, 0, 0, 7};
    cal.SubNet.IPAddr = {255, 255, 255, 0};
    cal.MACAddr = {1, 2, 3, 4, 5, 6};
    cal.SerialYear = 22;
    cal.Serial = 1234;
    cal.TuneLock = {9, 1, 7, 3};
    cal.UpdateFlag = CalUpdateFlagOldLayout;
    cal.Name[19] = 'Z';
    const auto b = cal.ToBytes();
    EXPECT_EQ(b[4], 220);
    EXPECT_EQ(b[6], 10);
    EXPECT_EQ(b[9], 7);
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[14], 1);
    EXPECT_EQ(b[19], 6);
    EXPECT_EQ(b[20], 22);
    // 1234 is 0x04D2, so byte 21 holds 0xD2 and byte 22 holds 0x04.
    EXPECT_EQ(b[21], 1234 & 0xFF); // little-endian word at an odd offset
    EXPECT_EQ(b[22], 1234 >> 8);
    EXPECT_EQ(b[23], 9);
    EXPECT_EQ(b[26], 3);
    // CalUpdateFlagOldLayout is written as 255 at offset 27.
    EXPECT_EQ(b[27], 255);
    EXPECT_EQ(b[47], 'Z');
    // Reading the image back restores the odd-offset word and the nested address records.
    const TCalMemory back = TCalMemory::Read(b);
    EXPECT_EQ(back.Serial, 1234);
    EXPECT_EQ(back.SubNet.IPAddr[2], 255);
}

TEST(EcuRecords, TranslationFieldPositionsAndTextCaps)
{
    TECUTranslation t;
    t.Active = true;
    // Name keeps at most 25 characters and UOM at most 13; longer text is cut on assignment, as
    // the Str and Length checks show.
    t.Name = "An input name longer than twenty-five";
    t.UOM = "millivolts per k";
    t.ColumnCount = 20;
    t.Value_A = 1.5f;
    t.DigitalValue[19] = 0xA1B2;
    t.TranslationValue[0] = -2.0f;
    t.Resolution = TECUTranslation::CurrentResolution;
    EXPECT_EQ(t.Name.Str(), "An input name longer than");
    EXPECT_EQ(t.Name.Length(), 25u);
    EXPECT_EQ(t.UOM.Str(), "millivolts pe");

    const auto b = t.ToBytes();
    // Active is at 1, Name's length byte at 3 with its text at 4-28, and UOM's length byte at 29
    // with its text at 30-42. ColumnCount is at 45, Value_A at 48, DigitalValue words from 58
    // (index 19 at 96-97, low byte first), TranslationValue floats from 98, and Resolution at 178.
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[3], 25);
    EXPECT_EQ(b[4], 'A');
    EXPECT_EQ(b[28], 'n');
    EXPECT_EQ(b[29], 13);
    EXPECT_EQ(b[30], 'm');
    EXPECT_EQ(b[45], 20);
    EXPECT_EQ(quillon::GetF32LE(b, 48), 1.5f);
    EXPECT_EQ(b[58 + 38], 0xB2);
    EXPECT_EQ(b[58 + 39], 0xA1);
    EXPECT_EQ(quillon::GetF32LE(b, 98), -2.0f);
    // CurrentResolution is written as 4.
    EXPECT_EQ(b[178], 4);

    // A length byte beyond the capacity is carried but reads as the capacity.
    auto raw = b;
    // Length clamps the stored 200 to the 25-character capacity, while ToBytes writes the 200 out
    // again unchanged.
    raw[3] = 200;
    const TECUTranslation odd = TECUTranslation::Read(raw);
    EXPECT_EQ(odd.Name.Length(), 25u);
    EXPECT_EQ(odd.ToBytes()[3], 200);

    // Records sit 256 bytes apart in the translation area.
    TTranslationMemory mem;
    mem.Translations[3] = t;
    const auto area = mem.BufferArray();
    // Record 3 starts at 3 * 256 = 768, so its UOM length byte (offset 29) is at 797 and holds 13.
    EXPECT_EQ(area[3 * 256 + 29], 13);
    EXPECT_EQ(TTranslationMemory::Read(area).Translations[3].UOM.Str(), "millivolts pe");
}

namespace {
TECUTranslationOld OldRecord(std::string name, std::string uom)
{
    // Every field gets a distinct mark, including all 70 points and both unused areas, so any
    // field the conversion copies to the wrong place shows.
    TECUTranslationOld o;
    o.ChannelNumber = 5;
    o.Active = true;
    o.TranslationMode = 3;
    o.Name = name;
    o.UOM = uom;
    o.BeaconInput = 6;
    o.CalcMode = 7;
    o.ColumnCount = 20;
    for (int m = 0; m < 70; ++m) {
        o.DigitalValue[m] = uint16_t(100 + m);
        o.TranslationValue[m] = float(m) * 0.5f;
    }
    o.Condition_AB = 8;
    o.Condition_CD = 9;
    o.Value_A = 2.5f;
    o.Value_B = -1.25f;
    o.Unused1.fill(0xEE);
    o.CalcChannel_A = 10;
    o.CalcChannel_B = 11;
    o.Unused2.fill(0xDD);
    return o;
}
} // namespace

TEST(EcuRecords, OldTranslationConversion)
{
    struct Case
    {
        std::string name, uom, wantName, wantUom;
    };
    // The names have 3, 25, 26 and 31 characters. The current Name keeps 25, so the check cuts
    // wantName to 25; units of up to 7 characters pass whole.
    const Case cases[] = {
        {"Oil", "kPa", "Oil", "kPa"},
        {"1234567890123456789012345", "1234567", "1234567890123456789012345", "1234567"},
        {"12345678901234567890123456", "V", "1234567890123456789012345", "V"},
        {"A name of thirty-one characters", "", "A name of thirty-one characters", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TECUTranslationOld o = OldRecord(c.name, c.uom);
        // Start from a record with marked Resolution and Filler: they must survive.
        TECUTranslation t = TECUTranslation::Read(RandomBytes<256>(7));
        const uint8_t resolution = t.Resolution;
        const auto filler = t.Filler;
        ConvertOldTranslation(o, t);

        EXPECT_EQ(t.Name.Str(), c.wantName.substr(0, 25));
        EXPECT_EQ(t.UOM.Str(), c.wantUom);
        EXPECT_EQ(t.ChannelNumber, 5);
        EXPECT_TRUE(t.Active);
        EXPECT_EQ(t.TranslationMode, 3);
        EXPECT_EQ(t.BeaconInput, 6);
        EXPECT_EQ(t.CalcMode, 7);
        EXPECT_EQ(t.ColumnCount, 20);
        EXPECT_EQ(t.Condition_AB, 8);
        EXPECT_EQ(t.Condition_CD, 9);
        EXPECT_EQ(t.Value_A, 2.5f);
        EXPECT_EQ(t.Value_B, -1.25f);
        EXPECT_EQ(t.CalcChannel_A, 10);
        EXPECT_EQ(t.CalcChannel_B, 11);
        // Only the first 20 points are compared: the current record's tables end at 20 entries,
        // while the old record fills 70.
        for (int m = 0; m < 20; ++m) {
            EXPECT_EQ(t.DigitalValue[m], 100 + m);
            EXPECT_EQ(t.TranslationValue[m], float(m) * 0.5f);
        }
        EXPECT_EQ(t.Resolution, resolution);
        EXPECT_EQ(t.Filler, filler);
    }
}

TEST(EcuRecords, OldTranslationAreaConvertsFromBytes)
{
    // Build the older area as bytes, at the positions the older layout uses.
    std::array<uint8_t, 3072> area{};
    // There are six old records, 512 bytes apart. Each has the channel at 0, the name length at 3
    // with text from 4, the unit length at 35 with text from 36, words from 46, floats from 186,
    // Value_A at 468 and CalcChannel_A at 484.
    for (int r = 0; r < 6; ++r) {
        const size_t base = size_t(r) * 512;
        area[base + 0] = uint8_t(r);
        area[base + 3] = 3;
        area[base + 4] = 'C';
        area[base + 5] = 'h';
        area[base + 6] = char('0' + r);
        area[base + 35] = 2;
        area[base + 36] = 'm';
        area[base + 37] = 'V';
        quillon::SetU16LE(area, base + 46 + 2 * 19, 4000);
        quillon::SetU16LE(area, base + 46 + 2 * 20, 4100); // point 21: dropped
        quillon::SetF32LE(area, base + 186 + 4 * 19, 99.5f);
        quillon::SetF32LE(area, base + 468, 3.0f);
        area[base + 484] = 12;
    }
    // An older unit length byte past its 7-character area must not pull in the
    // bytes that follow it.
    area[35] = 13;
    // The unit text occupies 36-42, so 43 is the first byte past it; record 0's unit must still
    // read as 7 characters.
    area[43] = 'X';

    TTranslationMemory mem;
    // Records 6 and 15 lie past the six the old area holds; their marks must survive, showing the
    // conversion writes only the first six.
    mem.Translations[6].Name = "keep";
    mem.Translations[15].Resolution = 9;
    ConvertOldTranslations(TTranslationMemoryOld::Read(area), mem);
    for (int r = 0; r < 6; ++r) {
        const TECUTranslation &t = mem.Translations[r];
        EXPECT_EQ(t.ChannelNumber, r);
        EXPECT_EQ(t.Name.Str(), std::string("Ch") + char('0' + r));
        EXPECT_EQ(t.DigitalValue[19], 4000);
        EXPECT_EQ(t.TranslationValue[19], 99.5f);
        EXPECT_EQ(t.Value_A, 3.0f);
        EXPECT_EQ(t.CalcChannel_A, 12);
    }
    EXPECT_EQ(mem.Translations[0].UOM.Length(), 7u);
    EXPECT_EQ(mem.Translations[1].UOM.Str(), "mV");
    EXPECT_EQ(mem.Translations[6].Name.Str(), "keep");
    EXPECT_EQ(mem.Translations[15].Resolution, 9);
}

namespace {
// Stands in for a field type that codes itself (ByteSize, ReadFrom, WriteTo).
struct SelfCoded
{
    static constexpr size_t ByteSize = 3;
    std::array<uint8_t, 3> b{};
    // ReadFrom copies the three bytes as they are and WriteTo inverts each one, so the written
    // image differs from the read one only if the record calls the field's own coder both ways.
    bool ReadFrom(quillon::CBytes in, size_t off)
    {
        for (size_t i = 0; i < 3; ++i) b[i] = quillon::GetU8(in, off + i);
        return true;
    }
    bool WriteTo(quillon::Bytes out, size_t off) const
    {
        for (size_t i = 0; i < 3; ++i) quillon::SetU8(out, off + i, uint8_t(b[i] ^ 0xFF));
        return true;
    }
};
struct WithSelfCoded
{
// Head takes byte 0 and Body bytes 1-3 of the 4-byte record; Body is coded through SelfCoded's own
// methods.
#define WithSelfCoded_FIELDS(X, A) \
    X(0, 1, uint8_t, Head) \
    X(1, 3, SelfCoded, Body)
    QUILLON_RECORD(WithSelfCoded, 4, ::quillon::ByteOrder::Little, WithSelfCoded_FIELDS)
};
QUILLON_CHECK_RECORD(WithSelfCoded);
} // namespace

TEST(EcuRecords, SelfCodingFieldsAndHostOrder)
{
    const std::array<uint8_t, 4> in{7, 1, 2, 3};
    const WithSelfCoded r = WithSelfCoded::Read(in);
    EXPECT_EQ(r.Head, 7);
    EXPECT_EQ(r.Body.b[2], 3);
    // Body.b[2] is 3, and it is written inverted: 3 ^ 0xFF = 0xFC.
    EXPECT_EQ(r.ToBytes()[3], 0xFC);

    TIPV4 ip;
    ip.IPAddr = {127, 0, 0, 9};
    EXPECT_EQ(ip.HostOrder(), 0x7F000009u);
    EXPECT_EQ(TIPV4::FromHostOrder(0x7F000009u), ip);
}
