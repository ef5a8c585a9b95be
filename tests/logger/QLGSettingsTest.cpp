// The logger settings: defaults, the card copy, the channel list, the accessor
// table, PWM tables, and the map and track tables.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ByteCodec.h"
#include "CardImage.h"
#include "QLGSettings.h"
#include "Translations.h"

using namespace quillon;

namespace {

class SettingsCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        Image = &AddImage("logger.img");
        Image->PutMaster("Logger", 2);
        ASSERT_TRUE(Open());
        Settings.SetSDCard(&Card);
        Settings.SetTranslation(&Tables);
    }
    CardImage *Image = nullptr;
    TTranslations Tables;
    TQLGSettings Settings;
};

} // namespace

TEST_F(SettingsCard, CreatedBlockOnTheCard)
{
    Settings.CreateSettingsTable(JOT160, Vantor);
    const TQLGMemBlock1 &b = Settings.QLGMemBlock1;
    EXPECT_EQ(b.Settings.TimerStartVal, 10000);
    EXPECT_EQ(b.Settings.StartValue, 10000);
    EXPECT_EQ(b.Settings.ScreenDelay, 8);
    EXPECT_EQ(b.Settings.LogHertz, 1);
    EXPECT_EQ(b.Settings.StartDelay, 1);
    EXPECT_EQ(b.Settings.GPS, 1);
    EXPECT_EQ(b.Settings.Dashmodel, Vantor);
    EXPECT_EQ(b.DataDict.NumberOfChannels, 40);
    EXPECT_EQ(b.PWMFunctions[3].MonitorChannel, 255);
    EXPECT_EQ(b.PWMFunctions[3].Setting9, 11);
    EXPECT_EQ(b.DIGFunctions.PulseCount[5], 1);
    EXPECT_TRUE(Settings.FActive);
    EXPECT_FALSE(Settings.ChangedValue);
    // The channel count follows the channel list: 24 inputs, 51 ECU channels, 6 timing.
    EXPECT_EQ(b.Settings.ChannelCount, 81);
    EXPECT_EQ(QLGChannelNameCount, 81);

    // On the card the swapped words are big-endian, everything else as in memory.
    const SectorBytes s1 = Image->Get(1);
    EXPECT_EQ(s1[13], 0x27);
    EXPECT_EQ(s1[14], 0x10);
    EXPECT_EQ(s1[16], 0x27);
    EXPECT_EQ(s1[17], 0x10);
    EXPECT_EQ(s1[127 + 44], 255); // first LogChannels slot
    EXPECT_EQ(Image->Get(2)[547 - 512], 1); // PulseCount of input 1, in the second sector
}

TEST_F(SettingsCard, CanBaudRateFollowsTheEcuKind)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {3, 0}, {4, 8}, {8, 8}, {9, 2}, {10, 2}, {11, 8}, {160, 8}};
    for (const auto &[model, rate] : cases) {
        Settings.CreateSettingsTable(model, NoDash);
        EXPECT_EQ(Settings.QLGMemBlock1.Settings.CanBaudRate, rate) << int(model);
    }
}

TEST_F(SettingsCard, BlockRoundTripsThroughTheCard)
{
    Settings.CreateSettingsTable(JOT180, Brisk);
    TQLGMemBlock1 &b = Settings.QLGMemBlock1;
    b.Settings.MinTime = 0x0102;
    b.Settings.CanID[3] = 0xA1B2C3D4;
    b.Settings.LEDCompareValue[5] = 0x0506;
    b.PWMFunctions[1].Frequency = 0x0708;
    b.PWMFunctions[1].Table1[10] = -300;
    b.PWMFunctions[1].SetPoint = 0x0910;
    b.LEDFunctions.ActivationVal[4] = -2;
    b.LEDFunctions.LEDSettings[2].TriggerValue[7] = 0x1122;
    b.DIGFunctions.Param2[5] = 0x3344;
    b.Reserved[176] = 0x5A;
    Settings.Sector2Tail = 0x77; // the byte carried behind the block
    int saving = 0;
    Settings.BeforeSaveTable = [&] { ++saving; };
    ASSERT_TRUE(Settings.SaveSettingsTable());
    EXPECT_EQ(saving, 1);
    EXPECT_EQ(Image->GetMaster().ReloadSettings, 128);
    EXPECT_EQ(Image->GetMaster().ReLoadDictionary, 128);
    EXPECT_EQ(Image->GetMaster().ReLoadTranslations, 0);

    const SectorBytes s1 = Image->Get(1), s2 = Image->Get(2);
    EXPECT_EQ(GetU16BE(s1, 21), 0x0102);              // swapped
    EXPECT_EQ(GetU32LE(s1, 33 + 12), 0xA1B2C3D4u);    // kept
    EXPECT_EQ(GetU16LE(s1, 113 + 10), 0x0506);        // kept
    EXPECT_EQ(GetU16BE(s1, 255 + 64 + 3), 0x0708);    // swapped
    EXPECT_EQ(GetI16BE(s1, 255 + 64 + 11 + 20), -300); // swapped
    EXPECT_EQ(GetU16LE(s1, 255 + 64 + 55), 0x0910);   // kept
    EXPECT_EQ(GetI16BE(s2, 596 + 8 - 512), -2);
    EXPECT_EQ(GetU16BE(s2, 606 + 96 + 8 + 14 - 512), 0x1122);
    EXPECT_EQ(GetU16BE(s2, 577 + 10 - 512), 0x3344);
    EXPECT_EQ(s2[510], 0x5A);
    EXPECT_EQ(s2[511], 0x77);

    TQLGSettings loaded;
    loaded.SetSDCard(&Card);
    loaded.SetTranslation(&Tables);
    loaded.LoadSettingsTable(true);
    EXPECT_TRUE(loaded.AlreadyReadBlock1);
    EXPECT_FALSE(loaded.ReadError);
    EXPECT_EQ(loaded.MemoryImage(), Settings.MemoryImage());
    EXPECT_EQ(loaded.SDHeader.DiskSignature, (std::array<uint8_t, 3>{'V', 'Y', 'K'}));
    EXPECT_EQ(Tables.ChannelNames.size(), 24 + 55 + 6);

    // Only an active block is saved.
    loaded.CloseSettingsTable();
    EXPECT_FALSE(loaded.SaveSettingsTable());
}

TEST_F(SettingsCard, NothingLoadsWithoutAnOpenCard)
{
    Card.CloseSDCard();
    Settings.QLGMemBlock1.Settings.LogHertz = 9;
    int loads = 0;
    Settings.OnloadTable = [&] { ++loads; };
    Settings.LoadSettingsTable(true);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(Settings.QLGMemBlock1.Settings.LogHertz, 9);
    EXPECT_FALSE(Settings.AlreadyReadBlock1);
    // From the channel lists alone: loaded, nothing read.
    Settings.LoadSettingsTable(false);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(Settings.AlreadyReadBlock1);
}

TEST(QLGSettings, ChannelLists)
{
    TTranslations t;
    TQLGSettings s;
    s.SetTranslation(&t);
    const std::pair<uint8_t, int> cases[] = {{Kestrel, 27}, {Osprey, 13}, {JOT70, 21}, {JOT80, 41}, {JOT140, 47},
                                             {JOT160, 51}, {JOT180, 55}, {HTCANV2, 82}, {OBDIICAN, 23}, {160, 0},
                                             {NoECU, 0}};
    for (const auto &[model, ecu] : cases) {
        s.SetECUModel(model);
        s.InitChannelNames();
        ASSERT_EQ(t.ChannelNames.size(), 24 + ecu + 6) << int(model);
        EXPECT_EQ(t.ChannelUOM.size(), t.ChannelNames.size());
        EXPECT_EQ(QLGChannelNameCount, 24 + ecu + 6);
    }
    s.SetECUModel(Kestrel);
    s.InitChannelNames();
    EXPECT_EQ(t.ChannelNames[0], "QLG Analogue Input 1");
    EXPECT_EQ(t.ChannelUOM[0], "1.221 mV");
    EXPECT_EQ(t.ChannelRes[0], 4096);
    EXPECT_EQ(t.ChannelNames[24], "ECU Batt");
    EXPECT_EQ(t.ChannelUOM[24], "0.1V");
    EXPECT_EQ(t.ChannelNames[24 + 27], "GPS Speed");
    EXPECT_EQ(t.ChannelUOM[24 + 27 + 3], ""); // "Lap::1"
    EXPECT_EQ(t.ChannelRes[24 + 27 + 3], 1);
}

TEST(QLGSettings, DictionarySlots)
{
    TQLGSettings s;
    s.CreateSettingsTable(JOT160, NoDash); // no card: only the block
    EXPECT_TRUE(s.ChannelExists(255));
    EXPECT_TRUE(s.DisplayExists(255));
    EXPECT_FALSE(s.ChannelExists(3));
    auto &d = s.QLGMemBlock1.DataDict;
    d.LogChannels[4] = 3;
    d.LogChannels[39] = 3;
    d.LogChannels[7] = 8;
    d.LogCount = 3;
    EXPECT_TRUE(s.ChannelExists(3));
    s.RemoveChannel(3);
    EXPECT_FALSE(s.ChannelExists(3));
    EXPECT_EQ(d.LogChannels[4], 255);
    EXPECT_EQ(d.LogChannels[39], 255);
    EXPECT_EQ(d.LogChannels[7], 8);
    EXPECT_EQ(d.LogCount, 1);
}

// Every pair of the table: the setter stores into the block and the getter reads it
// back; sent pairs report their logger location, image-only ones location 59.
TEST(QLGSettings, EveryAccessorPairWritesAndReadsItsField)
{
    TQLGSettings s;
    s.SetBaseAddress(1000);
    s.LoadSettingsTable(false); // answers come from the block
    uint32_t reported = 0;
    bool ok = false;
    s.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool success) {
        reported = loc;
        ok = success;
    };
    ASSERT_EQ(TQLGSettings::Accessors().size(), 43u);
    uint16_t value = 0x10;
    for (const TQLGAccessor &a : TQLGSettings::Accessors()) {
        SCOPED_TRACE(a.SetName);
        const TQLGMemBlock1 before = s.QLGMemBlock1;
        ++value; // pairs that share a field still change it
        s.SetField(a, value, 1, 2);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(s.WriteError);
        EXPECT_EQ(reported, 1000 + (a.Sent ? a.Location : 59));
        EXPECT_NE(s.QLGMemBlock1.ToBytes(), before.ToBytes());
        uint16_t v = 0;
        s.GetField(a, v, 1, 2);
        EXPECT_EQ(v, value);
        EXPECT_FALSE(s.ReadError);
        EXPECT_TRUE(TQLGSettings::FindAccessor(QString::fromLatin1(a.GetName)) == &a);
    }
    EXPECT_TRUE(s.ChangedValue);
}

TEST(QLGSettings, SharedFieldsAndLocations)
{
    TQLGSettings s;
    s.LoadSettingsTable(false);
    std::vector<uint32_t> locations;
    s.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool) { locations.push_back(loc); };
    s.SetStartValue(10);
    s.SetStopValue(20);
    EXPECT_EQ(locations, (std::vector<uint32_t>{49, 49}));
    EXPECT_EQ(s.QLGMemBlock1.Settings.StartValue, 10);
    EXPECT_EQ(s.QLGMemBlock1.Settings.StopValue, 20);

    // The four PWM actions are one byte, the frequencies one word, gain and period one byte.
    s.SetPWMAction1(1, false, 2);
    s.SetPWMAction4(4, false, 2);
    uint16_t v = 0;
    s.GetPWMAction2(v, false, 2);
    EXPECT_EQ(v, 4);
    s.SetPWMFrequency1(500, false, 3);
    s.GetPWMFrequency3(v, false, 3);
    EXPECT_EQ(v, 500);
    s.SetPWMPeriod(9, false, 0);
    s.GetPWMPGain(v, false, 0);
    EXPECT_EQ(v, 9);
    s.SetPWMLookUpChannel(17, false, 1);
    s.GetPWMLookupChannel(v, false, 1);
    EXPECT_EQ(v, 17);
    // A byte field keeps the low byte; a signed word keeps its bits.
    s.SetLogHertz(0x1234);
    EXPECT_EQ(s.QLGMemBlock1.Settings.LogHertz, 0x34);
    s.SetTriggValue(0xFFFE, false, 4, 7);
    EXPECT_EQ(s.QLGMemBlock1.LEDFunctions.LEDSettings[4].TriggerValue[7], -2);

    // Groups and elements outside their tables change nothing and say so.
    const TQLGMemBlock1 before = s.QLGMemBlock1;
    bool lastOk = true;
    s.OnAfterWriteToMem = [&](uint32_t, uint32_t, bool ok) { lastOk = ok; };
    s.SetLEDAction(1, false, 5, 0);
    EXPECT_TRUE(s.WriteError);
    EXPECT_FALSE(lastOk);
    s.SetTriggChannel(1, false, 0, 8);
    s.SetPWMOpMode(1, false, 4);
    s.SetDIGParam1(1, false, 6);
    s.SetDIGInputMode(1, false, -1);
    EXPECT_EQ(s.QLGMemBlock1.ToBytes(), before.ToBytes());
    s.GetDIGParam2(v, false, 9);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(s.ReadError);

    // PWM tables: the location does not depend on the channel.
    locations.clear();
    s.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool) { locations.push_back(loc); };
    bool error = false;
    s.SetPWMTable(2, 3, 0, 111, error);
    s.SetPWMTable(0, 3, 0, 222, error);
    s.SetPWMTable(0, 10, 1, 333, error);
    EXPECT_EQ(locations, (std::vector<uint32_t>{303, 303, 339}));
    EXPECT_EQ(s.QLGMemBlock1.PWMFunctions[2].Table1[3], 111);
    EXPECT_EQ(s.QLGMemBlock1.PWMFunctions[0].Table2[10], 333);
    s.SetPWMTable(0, 3, 2, 444, error); // no third row
    s.SetPWMTable(4, 0, 0, 444, error); // no fifth record
    s.SetPWMTable(0, 11, 0, 444, error);
    EXPECT_EQ(locations.size(), 3u);
    EXPECT_TRUE(s.WriteError);
    s.GetPWMTable(0, 10, 1, v, false);
    EXPECT_EQ(v, 333);
}

// A sent getter before the block was read asks the logger; without one, the field
// keeps its value and the outcome says it was not read.
TEST(QLGSettings, SentGetterWithoutALogger)
{
    TQLGSettings s;
    s.QLGMemBlock1.Settings.StartChan = 12;
    uint16_t v = 0;
    s.GetStartChan(v);
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(s.ReadError);
    s.GetPWMChaseChannel(v, false, 0); // image-only: answered from the block
    EXPECT_FALSE(s.ReadError);
}

// The track records never overwrite the settings block in sector 2.
TEST_F(SettingsCard, TrackTableLeavesTheSettingsAlone)
{
    Settings.CreateSettingsTable(JOT160, NoDash);
    const SectorBytes s1 = Image->Get(1), s2 = Image->Get(2);
    SectorBytes s3 = Image->Get(3);
    s3[400] = 0x3C; // beyond the three records: kept
    Image->Put(3, s3);

    TQLGTrack track;
    track.SetSDCard(&Card);
    for (size_t r = 0; r < 15; ++r) track.TrackData[r].fill(uint8_t(0x40 + r));
    ASSERT_TRUE(track.SaveTrackTable());
    EXPECT_EQ(Image->Get(1), s1);
    EXPECT_EQ(Image->Get(2), s2);
    const SectorBytes t3 = Image->Get(3), t6 = Image->Get(6);
    EXPECT_EQ(t3[0], 0x43);   // record 3
    EXPECT_EQ(t3[105], 0x44); // record 4
    EXPECT_EQ(t3[400], 0x3C);
    EXPECT_EQ(t6[210 + 104], 0x4E); // record 14, last byte

    TQLGTrack again;
    again.SetSDCard(&Card);
    again.LoadTrackTable();
    EXPECT_TRUE(again.FActive);
    for (size_t r = 3; r < 15; ++r) EXPECT_EQ(again.TrackData[r], track.TrackData[r]) << r;
    // Records 0 to 2 are read from sector 2, which holds settings.
    EXPECT_TRUE(std::equal(again.TrackData[0].begin(), again.TrackData[0].end(), s2.begin()));
}

TEST(QLGSettings, MapFile)
{
    QTemporaryDir dir;
    TQLGMap map;
    map.SetMapFileName(dir.filePath("track.map"));
    ASSERT_TRUE(map.CreateMapTable());
    EXPECT_EQ(QFile(map.MapFileName()).size(), 32);
    map.RecordCount = 3;
    map.MapData.resize(3);
    map.MapData[1].fill(0x11);
    map.MapData[2].fill(0x22);
    ASSERT_TRUE(map.SaveMapTable());

    TQLGMap loaded;
    loaded.SetMapFileName(map.MapFileName());
    int loads = 0;
    loaded.OnloadTable = [&] { ++loads; };
    ASSERT_TRUE(loaded.LoadMapTable());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loaded.RecordCount, 3);
    EXPECT_EQ(loaded.MapData[2], map.MapData[2]);
    EXPECT_EQ(GetU32LE(loaded.MapData[0], 0), 3u);
    EXPECT_EQ(GetU32LE(loaded.MapData[0], 4), 0u);

    // Saving fewer records does not shorten the file.
    map.RecordCount = 2;
    ASSERT_TRUE(map.SaveMapTable());
    EXPECT_EQ(QFile(map.MapFileName()).size(), 96);

    // A file that counts more records than it holds changes nothing.
    QFile f(map.MapFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const char count[4] = {9, 0, 0, 0};
    f.write(count, 4);
    f.close();
    EXPECT_FALSE(loaded.LoadMapTable());
    EXPECT_FALSE(loaded.LastError().isEmpty());
    EXPECT_EQ(loaded.RecordCount, 3);
    loaded.SetMapFileName(dir.filePath("missing.map"));
    EXPECT_FALSE(loaded.LoadMapTable());
}
