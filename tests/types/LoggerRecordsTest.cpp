/*
 * Checks the logger's records: their sizes, round trips in both byte orders, zero bytes on
 * creation, enumeration values and sector constants, and where fields land in the written bytes.
 * The V3 sample, settings, sector and memory-block records write big-endian by default, while the
 * decoded data, the PC log record and a dictionary written alone come out little-endian. A
 * TDataDictionary nested in the settings takes the settings' big-endian order.
 */
#include <gtest/gtest.h>

#include "RecordTestUtil.h"
#include "VYKDataTypes.h"

using quillon::ByteOrder;

namespace {
// Round trips run in both orders so each order must carry every byte; SCOPED_TRACE tags failures
// with the expected size, which tells the types apart.
template <typename T>
void ExpectRecord(size_t size)
{
    SCOPED_TRACE(size);
    EXPECT_EQ(T::Size, size);
    EXPECT_TRUE(RoundTripsByteForByte<T>(ByteOrder::Big));
    EXPECT_TRUE(RoundTripsByteForByte<T>(ByteOrder::Little));
    EXPECT_TRUE(CreatesZeroed<T>());
}
} // namespace

TEST(LoggerRecords, SizesRoundTripsAndZeroOnCreation)
{
    ExpectRecord<TQLGScreens>(5632);
    ExpectRecord<TDataDictionary>(2307);
    ExpectRecord<TDataDictionaryV3>(128);
    ExpectRecord<TTrackInfoV3>(512);
    ExpectRecord<TSettings>(3072);
    ExpectRecord<TQLGV3Settings>(125);
    ExpectRecord<TDIGFunctions>(48);
    ExpectRecord<TLEDs>(257);
    ExpectRecord<TQLGIP>(8);
    ExpectRecord<TQLGMemBlock1>(1023);
    ExpectRecord<TlogRecordV1>(197);
    ExpectRecord<TlogRecordV3>(123);
    ExpectRecord<TlogDataV3>(203);
    ExpectRecord<TLogRecord>(268);
    ExpectRecord<TDateData>(7);
    ExpectRecord<TLogSector>(512);
    ExpectRecord<TLogSectorV3>(512);
    // The model enumerations must be one byte wide, matching the single bytes the settings hold
    // them in (276 and 281 below).
    EXPECT_EQ(sizeof(TECUModels), 1u);
    EXPECT_EQ(sizeof(TDashModels), 1u);
}

TEST(LoggerRecords, EnumerationValuesAndConstants)
{
    EXPECT_EQ(UnSelected, 0);
    EXPECT_EQ(JOT70, 4);
    EXPECT_EQ(JOT180, 8);
    EXPECT_EQ(OBDIICAN, 10);
    EXPECT_EQ(NoDash, 0);
    EXPECT_EQ(Lumo, 5);
    EXPECT_EQ(QLGChannelNameCountInitial, 48);
    EXPECT_EQ(QLGChannelSlots, 40);
    EXPECT_EQ(QLGSettingsSector, 1u);
    EXPECT_EQ(QLGTranslationSector, 11u);
    EXPECT_EQ(QLGScreenSector, 71u);
    EXPECT_EQ(QLGMathsSector, 179u);
    EXPECT_EQ(QLGFirmwareSector, 1001u);
    EXPECT_EQ(QLGLogAreaSector, 25001u);
}

TEST(LoggerRecords, CardRecordIsBigEndianAndDecodedDataLittleEndian)
{
    TlogRecordV3 r;
    // Each field's bytes differ, so position shows the big-endian order: RecordID at 0-3, Log_Sec
    // at 4-5, LapNumber at 8-9 and SectorMarker at 12. GPSLat at 25-28 holds -2 as FF FF FF FE,
    // SectorDistance is at 41-42, and ChannelData[39] at 121-122 ends the 123 bytes.
    r.RecordID = 0x01020304;
    r.Log_Sec = 0x0A0B;
    r.LapNumber = 0x1122;
    r.SectorMarker = 1;
    r.GPSLat = -2;
    r.SectorDistance = 0x3344;
    r.ChannelData[39] = 0xABCD;
    const auto b = r.ToBytes();
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[3], 0x04);
    EXPECT_EQ(b[4], 0x0A);
    EXPECT_EQ(b[8], 0x11);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(b[25], 0xFF);
    EXPECT_EQ(b[28], 0xFE);
    EXPECT_EQ(b[41], 0x33);
    EXPECT_EQ(b[121], 0xAB);
    EXPECT_EQ(b[122], 0xCD);

    TlogDataV3 d;
    // The decoded record is little-endian: LapID 0x01020304 starts with 0x04 at byte 4, and the
    // channel floats start at 43.
    d.RecordID = 5;
    d.LapID = 0x01020304;
    d.ChannelData[0] = 1.0f;
    const auto db = d.ToBytes();
    EXPECT_EQ(db[0], 5);
    EXPECT_EQ(db[4], 0x04);
    EXPECT_EQ(quillon::GetF32LE(db, 43), 1.0f);

    // Four samples then the trailer in a current-generation sector.
    TLogSectorV3 s;
    // Four 123-byte samples take bytes 0-491. The trailer follows with LogID at 495-498, the
    // timestamp from seconds at 499 to years at 505, LogSeq's 9 at 509 and the checksum at
    // 510-511, all big-endian.
    s.logRecord[3].RecordID = 7;
    s.LogID = 0x00000102;
    s.Timestamp.Seconds = 0x59;
    s.Timestamp.Years = 0x24;
    s.LogSeq = 9;
    s.CheckSum = 0xBEEF;
    const auto sb = s.ToBytes();
    EXPECT_EQ(sb[3 * 123 + 3], 7);
    EXPECT_EQ(sb[497], 0x01);
    EXPECT_EQ(sb[498], 0x02);
    EXPECT_EQ(sb[499], 0x59);
    EXPECT_EQ(sb[505], 0x24);
    EXPECT_EQ(sb[509], 9);
    EXPECT_EQ(sb[510], 0xBE);
    EXPECT_EQ(sb[511], 0xEF);
}

TEST(LoggerRecords, SettingsAndDictionaryFieldPositions)
{
    TSettings st;
    // In the settings image, LastLapNumber is at 265, ECUIndex at 276 (HTCANV2 is 9) and Dashmodel
    // at 281 (Vantor is 3). The floats are at 290 and 315, and the dictionary runs from 416 to its
    // last byte at 416 + 2306.
    st.LastLapNumber = 0x0102;
    st.ECUIndex = HTCANV2;
    st.Dashmodel = Vantor;
    st.StartValue = 1.0f;
    st.MinTime = 2.0f;
    st.DataDict.LogRecordLength = 0x0304;
    st.DataDict.LastLap = 0x0506;
    st.DataDict.LogChannels[47] = 255;
    auto b = st.ToBytes();
    EXPECT_EQ(b[265], 0x01); // big-endian on the card
    EXPECT_EQ(b[276], 9);
    EXPECT_EQ(b[281], 3);
    EXPECT_EQ(quillon::GetF32BE(b, 290), 1.0f);
    EXPECT_EQ(quillon::GetF32BE(b, 315), 2.0f);
    EXPECT_EQ(b[416 + 1], 0x03);
    EXPECT_EQ(b[416 + 7], 0x05);
    EXPECT_EQ(b[416 + 2306], 255);

    // The same dictionary at the head of a PC-side log file is little-endian.
    const auto db = st.DataDict.ToBytes();
    EXPECT_EQ(db[1], 0x04);
    EXPECT_EQ(db[7], 0x06);
    TDataDictionary dd;
    // Date is a little-endian double at 667. The 48 names of 32 bytes start at 675, so name 47,
    // character 31 lands at 2210, and DataSize starts at 2211.
    dd.Date = 45000.5;
    dd.ChannelNames[47][31] = 'z';
    dd.DataSize[0] = 2;
    const auto ddb = dd.ToBytes();
    EXPECT_EQ(quillon::GetF64LE(ddb, 667), 45000.5);
    EXPECT_EQ(ddb[675 + 47 * 32 + 31], 'z');
    EXPECT_EQ(ddb[2211], 2);

    TQLGMemBlock1 m;
    // The settings words are big-endian: TimerStartVal at 13-14, CanID[19] from 109 and
    // LEDCompareValue[5] at 123-124. The V3 dictionary starts at 127, with slot 0 at 171 holding
    // EmptySlot as 255. The 64-byte PWM functions start at 255, Frames5HZ[9] is at 540, the
    // digital functions start at 541 and the LEDs at 589.
    m.Settings.TimerStartVal = 10000;
    m.Settings.CanID[19] = 0x11223344;
    m.Settings.LEDCompareValue[5] = 0x5566;
    m.DataDict.NumberOfChannels = QLGChannelSlots;
    m.DataDict.LogChannels[0] = TDataDictionaryV3::EmptySlot;
    m.PWMFunctions[3].MonitorChannel = 255;
    m.PWMFunctions[3].SetPoint = 0x0708;
    m.Frames5HZ[9] = 0x55;
    m.DIGFunctions.Param2[5] = 0x0901;
    m.LEDFunctions.LEDSettings[4].LEDRow3[7] = 0x66;
    const auto mb = m.ToBytes();
    EXPECT_EQ(mb[13], 10000 >> 8);
    EXPECT_EQ(mb[14], 10000 & 0xFF);
    EXPECT_EQ(mb[109], 0x11);
    EXPECT_EQ(mb[123], 0x55);
    EXPECT_EQ(mb[124], 0x66);
    EXPECT_EQ(mb[127], 40);
    EXPECT_EQ(mb[127 + 44], 255);
    EXPECT_EQ(mb[255 + 3 * 64 + 5], 255);
    EXPECT_EQ(mb[255 + 3 * 64 + 55], 0x07);
    EXPECT_EQ(mb[540], 0x55);
    EXPECT_EQ(mb[541 + 46], 0x09);
    EXPECT_EQ(mb[541 + 47], 0x01);
    EXPECT_EQ(mb[589 + 256], 0x66);
}

TEST(LoggerRecords, PcLogRecordAndScreens)
{
    TLogRecord r;
    r.RecordID = 1;
    r.LapTime = 61.5f;
    r.SectorMarker = 1;
    r.ChannelData[47] = -3.0f;
    const auto b = r.ToBytes();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(quillon::GetF32LE(b, 16), 61.5f);
    EXPECT_EQ(b[32], 1);
    EXPECT_EQ(quillon::GetF32LE(b, 264), -3.0f);
    // A short stored record (LogRecordLength bytes) fills the front, the rest reads 0.
    const TLogRecord front = TLogRecord::Read(std::span(b).first(20));
    EXPECT_EQ(front.LapTime, 61.5f);
    EXPECT_EQ(front.ChannelData[47], 0.0f);

    // The dash's ScreenDelay lands in byte 110 of the first two form records.
    std::array<uint8_t, 5632> card{};
    card[110] = 8;
    card[238] = 8;
    card[512] = 0xA5;
    card[5631] = 0x5A;
    const TQLGScreens sc = TQLGScreens::Read(card);
    EXPECT_EQ(sc.Forms[0].Spare[110 - 106], 8);
    EXPECT_EQ(sc.Forms[1].Spare[110 - 106], 8);
    EXPECT_EQ(sc.Scr1Gauges[0], 0xA5);
    EXPECT_EQ(sc.Scr2Gauges[2559], 0x5A);
    // Reading then writing the card must give every byte back, Spare and gauge bytes included.
    EXPECT_EQ(sc.ToBytes(), card);
}
