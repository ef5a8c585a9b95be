// A race-dash log record in engineering values, through the settings' data
// dictionary and the race-dash translations.
#include <gtest/gtest.h>

#include "ByteCodec.h"
#include "CardImage.h"
#include "LogFile.h"
#include "QLGSettings.h"
#include "Translations.h"

using namespace quillon;

namespace {

// Fixture that opens a card image of a chosen type and wires the log reader to the settings and
// translation tables, collecting each record the reader decodes.
class RaceDashRecord : public CardFixture
{
protected:
    void OpenCard(uint8_t type)
    {
        CardImage &img = AddImage("dash.img");
        img.PutMaster("Dash", type);
        ASSERT_TRUE(Open());
        Reader.SetSDCard(&Card);
        Reader.SetTranslation(&Tables);
        Reader.SetSettings(&Settings);
        Reader.OnReadLogDataV3 = [this](const TlogDataV3 &d) { Decoded.push_back(d); };

        // Table 5 maps counts 0 to 1000 onto 0 to 100, so the raw 500 in slot 0 is expected as
        // 50.0.
        TECUTranslation &curve = Tables.TranslationTablesV3[5];
        curve.TranslationMode = 2;
        curve.ColumnCount = 2;
        curve.DigitalValue = {0, 1000};
        curve.TranslationValue = {0.0f, 100.0f};
        // Table 6 adds Value_A: the raw -20 in slot 2 becomes -10 and the raw 5 in slot 39 becomes
        // 15.
        TECUTranslation &offset = Tables.TranslationTablesV3[6];
        offset.TranslationMode = 1;
        offset.Condition_AB = 0;
        offset.Value_A = 10.0f;
        // A fresh table leaves every LogChannels slot at 255. Only slots 0, 2 and 39 are then
        // pointed at a translation table; the raw 999 in slot 1 still comes out as 0.0.
        Settings.CreateSettingsTable(JOT160, NoDash); // every slot empty
        Settings.QLGMemBlock1.DataDict.LogChannels[0] = 5;
        Settings.QLGMemBlock1.DataDict.LogChannels[2] = 6;
        Settings.QLGMemBlock1.DataDict.LogChannels[39] = 6;
    }

    // A record as the card stores it: big-endian.
    static TlogRecordV3 CardRecord()
    {
        // Slot n of the record is the big-endian word at 43 + 2n, so slot 39 sits at 43 + 78.
        std::array<uint8_t, TlogRecordV3::Size> b{};
        SetU32BE(b, 0, 7);           // RecordID
        SetU16BE(b, 8, 3);           // LapNumber
        b[10] = 1;                   // LapMarker
        b[11] = 2;                   // SectorNumber
        SetU32BE(b, 13, 123456);     // TrackTime
        SetI32BE(b, 25, -33868000);  // GPSLat
        SetU16BE(b, 37, 187);        // Speed
        SetU16BE(b, 43, 500);        // slot 0
        SetU16BE(b, 45, 999);        // slot 1 (empty in the dictionary)
        SetU16BE(b, 47, 0xFFEC);     // slot 2: -20 as a signed count
        SetU16BE(b, 43 + 78, 5);     // slot 39
        return TlogRecordV3::Read(b);
    }

    TTranslations Tables;
    TQLGSettings Settings;
    TLogFile Reader;
    std::vector<TlogDataV3> Decoded;
};

} // namespace

TEST_F(RaceDashRecord, SlotsTranslateThroughTheirChannels)
{
    // The decoding test uses a card of type 2. With type 1, as below, nothing is decoded.
    OpenCard(2);
    Reader.TranslateStreamV3(CardRecord());
    ASSERT_EQ(Decoded.size(), 1u);
    const TlogDataV3 &d = Decoded[0];
    EXPECT_EQ(d.RecordID, 35u);
    EXPECT_EQ(d.LapID, 0u);
    EXPECT_EQ(d.LapNumber, 3);
    EXPECT_EQ(d.LapMarker, 1);
    EXPECT_EQ(d.SectorNumber, 2);
    EXPECT_EQ(d.TrackTime, 123456u);
    EXPECT_EQ(d.GPSLat, -33868000);
    EXPECT_EQ(d.Speed, 187);
    EXPECT_EQ(d.ChannelData[0], 50.0f);
    EXPECT_EQ(d.ChannelData[1], 0.0f);
    EXPECT_EQ(d.ChannelData[2], -10.0f);
    EXPECT_EQ(d.ChannelData[39], 15.0f);
    EXPECT_EQ(d.ChannelData[3], 0.0f);
}

TEST_F(RaceDashRecord, OnlyRaceDashCards)
{
    // A type 1 card raises no OnReadLogDataV3 at all, so Decoded stays empty.
    OpenCard(1);
    Reader.TranslateStreamV3(CardRecord());
    EXPECT_TRUE(Decoded.empty());
}
