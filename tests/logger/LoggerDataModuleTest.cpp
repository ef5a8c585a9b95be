// The logger data module: its tables and builders, maths channels before a post,
// the formula test, card-log tables by card type and device, race-dash records
// and log-file dictionaries into the card-log table, a card log's round trip into
// the analyser, the extra log tables, the screen template record, dash screens on
// the card and the card backups.
#include "CardImage.h"
#include "LogTestUtil.h"

#include "LogTables.h"
#include "LoggerDataModule.h"
#include "ShortString.h"
#include "UdpEndpoint.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

using namespace logtest;
using namespace quillon;
using namespace quillon::logger;

namespace {

// Collects the names from the field definitions, not from open fields, so it also reports the
// layout of a table that was defined but never made Active. The list keeps definition order, which
// lets tests compare whole layouts and check first, last or mid(20) slices.
QStringList FieldNames(const TDataSet &t)
{
    QStringList out;
    for (const TFieldDef &d : t.FieldDefs().Items()) out << d.Name;
    return out;
}

// Assign is used rather than a plain assignment; the race-dash table names its fields from these
// translation names, so an empty string here is how the tests give a slot no name.
void SetName(TECUTranslation &t, const char *name) { t.Name.Assign(name); }

// Each test gets a fresh module, a temporary folder for its files and scripted dialogs that record
// prompts and titles and answer input prompts from Inputs in order.
class LoggerDataModuleTest : public ::testing::Test
{
protected:
    // Several tests save and load files in Dir, so a folder that could not be made stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    // A race-dash card table with four slots: Oil Press twice, Water Temp, one empty.
    void RaceDashCard()
    {
        // The race-dash card type sends CreateLogDataTable down the V3 dictionary path read from
        // QLGMemBlock1.
        Qlg.SDCard1.SDCardheader.CardType = CardLayout::CardTypeRaceDash;
        TDataDictionaryV3 &dict = Qlg.QLGSettings.QLGMemBlock1.DataDict;
        // Only slots 0 to 3 are read. Slot 1 stays EmptySlot, so three channels are logged: 3, 5
        // and 7. They become Oil_Press, Oil_Press_2 and Water_Temp.
        dict.NumberOfChannels = 4;
        dict.LogChannels.fill(TDataDictionaryV3::EmptySlot);
        dict.LogChannels[0] = 3;
        dict.LogChannels[2] = 5;
        dict.LogChannels[3] = 7;
        // Slot 4 carries a real channel number, so a builder that read past NumberOfChannels would
        // add a fourth field.
        dict.LogChannels[4] = 7; // past NumberOfChannels: not logged
        SetName(Qlg.Translations1.TranslationTablesV3[3], "Oil Press");
        // Channels 3 and 5 share a name, which forces the builder to make the second field name
        // unique.
        SetName(Qlg.Translations1.TranslationTablesV3[5], "Oil Press");
        SetName(Qlg.Translations1.TranslationTablesV3[7], "Water Temp");
    }
    // Each value is derived from id so that test expectations can be traced. For id 10: TrackTime
    // 200, Speed 90, GPSLat 51000010 and ChannelData[0] 13.5. Lap and sector times are non-zero
    // only on marker rows.
    static TlogDataV3 Record(uint32_t id, uint16_t lap, uint8_t lapMarker, uint8_t sector, uint8_t sectorMarker)
    {
        TlogDataV3 d;
        d.RecordID = id;
        d.LapNumber = lap;
        d.LapMarker = lapMarker;
        d.SectorNumber = sector;
        d.SectorMarker = sectorMarker;
        d.TrackTime = id * 20;
        d.LapTime = lapMarker ? 6150 : 0;
        d.SectorTime = sectorMarker ? 3075 : 0;
        d.Speed = uint16_t(80 + id);
        d.GPSLat = 51000000 + int32_t(id);
        // ChannelData follows the dictionary slots: index 0 goes to channel 3 (Oil_Press), and 2
        // and 3 go to channels 5 and 7. Index 1, the empty slot, is left at its default.
        d.ChannelData[0] = 3.5f + float(id);
        d.ChannelData[2] = 4.25f;
        d.ChannelData[3] = 88.0f;
        return d;
    }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    TQLG_Data Qlg;
};

} // namespace

TEST_F(LoggerDataModuleTest, TheTablesAsTheModuleSetsThemUp)
{
    EXPECT_EQ(Qlg.ExLogData.IndexName(), "ReadingID");
    EXPECT_EQ(Qlg.ExLogData.IndexDefs()[0].Fields, "RecordType;ReadingID");
    EXPECT_EQ(Qlg.LogDataTable.IndexDefs()[0].Fields, "ReadingID");
    EXPECT_EQ(FieldNames(Qlg.MapTable), (QStringList{"ReadingID", "GPS Longitude", "GPS Latitude", "GPS Altitude"}));
    EXPECT_EQ(FieldNames(Qlg.TrackTable),
              (QStringList{"RecType", "X1", "Y1", "X2", "Y2", "Slope", "distance", "Trigger", "Description"}));
    EXPECT_EQ(Qlg.Formulas.FieldDefs()[0].DisplayLabel, "Formula Name");
    EXPECT_EQ(FieldNames(Qlg.CardID), (QStringList{"Date", "CardID", "Folder"}));
    // This and the values below are the defaults a freshly constructed module must show before any
    // settings are read.
    EXPECT_EQ(Qlg.SDCard1.DeviceType(), 200);
    // The components, wired to one another.
    EXPECT_EQ(Qlg.Translations1.SDCard(), &Qlg.SDCard1);
    EXPECT_EQ(Qlg.QLGSettings.SDCard(), &Qlg.SDCard1);
    EXPECT_EQ(Qlg.QLGSettings.Translation(), &Qlg.Translations1);
    EXPECT_EQ(Qlg.QLGSettings.Port(), nullptr);
    EXPECT_EQ(Qlg.QLGSettings.BaseAddress(), 0u);
    EXPECT_EQ(Qlg.QLGSettings.DashModel(), NoDash);
    EXPECT_EQ(Qlg.QLGSettings.QLGMemBlock1.Settings.ecumodel, 160);
    // Feature, ECUMake, ECUModel and ECUFeature are each expected to read 160, the same as the
    // ecumodel field of the settings block.
    for (const uint8_t v : {Qlg.QLGSettings.Feature(), Qlg.QLGSettings.ECUMake(), Qlg.QLGSettings.ECUModel(),
                            Qlg.QLGSettings.ECUFeature()})
        EXPECT_EQ(v, 160);
    EXPECT_EQ(Qlg.MathsChannels1.SDCard(), &Qlg.SDCard1);
    EXPECT_EQ(Qlg.MathsChannels1.RecordCount, 0);
    EXPECT_EQ(Qlg.LogFile.SDCard(), &Qlg.SDCard1);
    EXPECT_EQ(Qlg.LogFile.Translation(), &Qlg.Translations1);
    EXPECT_EQ(Qlg.LogFile.Settings(), &Qlg.QLGSettings);
    EXPECT_FALSE(Qlg.LogDataTable.Active());
    EXPECT_FALSE(Qlg.ExLogData.Active());
    // An empty header is enough for the end-of-log handler to show the completion message, which
    // the scripted dialogs record by its text.
    Qlg.LogFileEndOfLog(TLogHeader{});
    EXPECT_TRUE(Dialogs.Shown("Log Extraction Complete"));
}

// The module's logger link is made closed and nothing switches it on: no socket is
// bound, so nothing can be sent from it, and its first reconnect tick stops the timer.
TEST_F(LoggerDataModuleTest, TheLoggerLinkIsMadeClosedAndStaysSo)
{
    TQLGComPort &link = Qlg.QLGComPort1;
    // The checks run before and after the reconnect tick, so the tick must neither open the port
    // nor bind the control socket or the data socket.
    const auto closed = [&link] {
        EXPECT_FALSE(link.ComPortOpen());
        EXPECT_FALSE(link.ApdComPort()->IsBound());
        EXPECT_FALSE(link.DataStream()->IsBound());
        EXPECT_FALSE(link.WatchDogTimer()->isActive());
    };
    closed();
    EXPECT_FALSE(link.AutoConnect());
    EXPECT_EQ(Qlg.QLGSettings.Port(), nullptr); // the settings do not reach the logger either
    // With AutoConnect false, a single tick is expected to stop the reconnect timer rather than
    // retry.
    link.ReconnectTimerTick();
    EXPECT_FALSE(link.ReconnectTimer()->isActive());
    closed();
}

TEST_F(LoggerDataModuleTest, WithoutVariablesPostingChangesNothingAndTheFormulaTestIsEmpty)
{
    // The formula is registered, but vars and Num are left empty, which is the condition under
    // test.
    ASSERT_TRUE(Qlg.MathsChannels1.AddFormula("Power", "RPM*TPS"));
    TFieldDefs &d = Qlg.LogDataTable.FieldDefs();
    for (const char *n : {"RecordType", "ReadingID"}) d.Add(n, ftInteger);
    for (const char *n : {"RPM", "TPS", "Power"}) d.Add(n, ftFloat);
    Qlg.LogDataTable.CreateTable();
    Qlg.LogDataTable.Append();
    Qlg.LogDataTable.FieldByName("RPM")->SetAsFloat(3000);
    Qlg.LogDataTable.FieldByName("TPS")->SetAsFloat(50);
    Qlg.LogDataTable.Post();
    // RPM and TPS both hold values, yet Power stays null: with no variables declared, Post runs no
    // formula.
    EXPECT_TRUE(Qlg.LogDataTable.FieldByName("Power")->IsNull());
    // code is seeded with 77 so that an out-parameter left untouched can be told apart from one
    // set to 0.
    int code = 77;
    EXPECT_EQ(Qlg.TestFormula("RPM*", code), "");
    EXPECT_EQ(code, 77);
    EXPECT_TRUE(Dialogs.InputPrompts.empty());
}

TEST_F(LoggerDataModuleTest, MathsChannelsAreComputedBeforeAPostOnceVariablesExist)
{
    // Formulas are added in this order. Twice reads Power, so it works only because Power is
    // computed earlier in the same post.
    for (const auto &[name, formula] : {std::pair{"Power", "RPM*TPS/100"}, {"Broken", "RPM+"}, {"Twice", "Power*2"}})
        ASSERT_TRUE(Qlg.MathsChannels1.AddFormula(name, formula));
    TFieldDefs &d = Qlg.LogDataTable.FieldDefs();
    d.Add("ReadingID", ftInteger);
    for (const char *n : {"RPM", "TPS", "Power", "Broken", "Twice", "Oil Press", "Oil Bar"}) d.Add(n, ftFloat);
    Qlg.LogDataTable.CreateTable();
    // vars names the fields fed to formulas, and Num is their count. Power is among them, so its
    // computed value lands in vals[2].
    Qlg.vars = {"RPM", "TPS", "Power"};
    Qlg.Num = 3;
    Qlg.LogDataTable.Append();
    Qlg.LogDataTable.FieldByName("RPM")->SetAsFloat(3000);
    Qlg.LogDataTable.FieldByName("TPS")->SetAsFloat(50);
    // Broken is given a value before the post, so its null result afterwards shows that a failing
    // formula clears its field instead of leaving the old value.
    Qlg.LogDataTable.FieldByName("Broken")->SetAsFloat(1);
    Qlg.LogDataTable.Post();
    // 3000 * 50 / 100 = 1500, and Twice then reads that Power: 1500 * 2 = 3000.
    EXPECT_DOUBLE_EQ(Qlg.LogDataTable.FieldByName("Power")->AsFloat(), 1500);
    // A failing formula leaves its channel empty; a later one sees the computed Power.
    EXPECT_TRUE(Qlg.LogDataTable.FieldByName("Broken")->IsNull());
    EXPECT_DOUBLE_EQ(Qlg.LogDataTable.FieldByName("Twice")->AsFloat(), 3000);
    EXPECT_DOUBLE_EQ(Qlg.vals[2], 1500);

    // Each row computes from its own values; a variable added since, named with a
    // space, is known to formulas by its symbol.
    const auto post = [this](int id, double rpm, double tps, double oil) {
        Qlg.LogDataTable.Append();
        Qlg.LogDataTable.FieldByName("ReadingID")->SetAsInteger(id);
        Qlg.LogDataTable.FieldByName("RPM")->SetAsFloat(rpm);
        Qlg.LogDataTable.FieldByName("TPS")->SetAsFloat(tps);
        Qlg.LogDataTable.FieldByName("Oil Press")->SetAsFloat(oil);
        Qlg.LogDataTable.Post();
    };
    // 4000 * 25 / 100 = 1000 and 1000 * 2 = 2000. These come from this row, not from the row
    // posted before.
    post(1, 4000, 25, 0);
    EXPECT_DOUBLE_EQ(Qlg.LogDataTable.FieldByName("Power")->AsFloat(), 1000);
    EXPECT_DOUBLE_EQ(Qlg.LogDataTable.FieldByName("Twice")->AsFloat(), 2000);
    // The formula spells the field "Oil Press" as Oil_Press, and the post must still resolve it
    // once the name is in vars. For the next row, 350 / 100 = 3.5.
    ASSERT_TRUE(Qlg.MathsChannels1.AddFormula("Oil Bar", "Oil_Press / 100"));
    Qlg.vars << "Oil Press";
    Qlg.Num = 4;
    post(2, 4000, 25, 350);
    EXPECT_DOUBLE_EQ(Qlg.LogDataTable.FieldByName("Oil Bar")->AsFloat(), 3.5);
    // vals holds the last row's inputs and computed Power in vars order: RPM, TPS, Power, Oil
    // Press.
    EXPECT_EQ(Qlg.vals, (std::vector<double>{4000, 25, 1000, 350}));
}

TEST_F(LoggerDataModuleTest, TheFormulaTestChecksAsksForTestValuesAndComputes)
{
    struct Case
    {
        const char *Formula;
        QStringList Inputs; // a null entry cancels
        QString Result;     // empty: an error text is expected
        int Prompts;
    };
    // RPM holds 0 in vals and is the one value prompted for; TPS uses its stored 20. So 1.5 * 2 +
    // 20 = 23, "abc" gives 0 * 2 = 0, and TPS / 4 = 5 with no prompt.
    const Case cases[] = {
        {"RPM*2+TPS", {"1.5"}, "Channel Value = 23", 1}, // TPS holds 20, RPM is asked for
        {"RPM*2", {"abc"}, "Channel Value = 0", 1},        // not a number counts as 0
        {"RPM*2", {QString()}, "Operation was Canceled", 1},
        {"TPS/4", {}, "Channel Value = 5", 0},
        {"RPM*(", {}, "", 0},
        {"Boost*2", {}, "", 0},                            // an unknown name
    };
    Qlg.vars = {"RPM", "TPS"};
    // These values give TestFormula its non-prompted inputs, and the check after the loop shows
    // they are left as set.
    Qlg.vals = {0, 20};
    Qlg.Num = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Formula);
        Dialogs.InputPrompts.clear();
        Dialogs.Inputs.assign(c.Inputs.begin(), c.Inputs.end());
        // -5 matches neither outcome, so both the 0 of success and the positive code of a parse
        // error are really written.
        int code = -5;
        const QString r = Qlg.TestFormula(c.Formula, code);
        if (c.Result.isEmpty()) {
            EXPECT_FALSE(r.isEmpty());
            EXPECT_GT(code, 0);
        } else {
            EXPECT_EQ(r, c.Result);
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(int(Dialogs.InputPrompts.size()), c.Prompts);
        if (c.Prompts) {
            // Only RPM is ever prompted for, so the first prompt text can be checked for every
            // case that asks at all.
            EXPECT_EQ(Dialogs.InputPrompts[0], "Enter Test value for : RPM");
        }
    }
    EXPECT_EQ(Qlg.vals, (std::vector<double>{0, 20})); // test values stay with the test

    // A formula that parses but gives no number: the computation's error, not a value.
    Dialogs.Inputs = {"0"};
    int code = -5;
    const QString r = Qlg.TestFormula("TPS/RPM", code);
    EXPECT_FALSE(r.startsWith("Channel Value")) << r.toStdString();
    EXPECT_TRUE(r.endsWith(" at position 0")) << r.toStdString();
    EXPECT_EQ(code, 0);
}

TEST_F(LoggerDataModuleTest, TheCardLogTableFollowsTheCardTypeAndTheDevice)
{
    struct Case
    {
        uint8_t CardType;
        uint8_t Device;
        int Fields; // -1: no table
        const char *Last;
    };
    // Card type 0 builds no table. Type 1 picks its channel set by device, and devices 81 and 161
    // get only RecordType and ReadingID. Type 2, race dash, has a 20-field base layout ending at
    // GPSSpeed, and logged channels follow from index 20.
    const Case cases[] = {
        {0, 80, -1, ""},
        {1, 70, 2 + 41, "Digital_4"},
        {1, 80, 2 + 54, "Z G-Force"},
        {1, 81, 2, "ReadingID"},
        {1, 100, 2 + 74, "Z G-Force"},
        {1, 161, 2, "ReadingID"},
        {2, 80, 20, "GPSSpeed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.CardType) << "/" << int(c.Device));
        Qlg.SDCard1.SDCardheader.CardType = c.CardType;
        Qlg.SDCard1.CurrentDevice = c.Device;
        // RecordKey is preset to 9 so that the reset to 0 done by CreateLogDataTable shows.
        Qlg.RecordKey = 9;
        Qlg.CreateLogDataTable();
        EXPECT_EQ(Qlg.RecordKey, 0u);
        // The 41-field header table is built for every case, even when no data table is made.
        EXPECT_EQ(Qlg.LogHeader.FieldCount(), 41);
        EXPECT_TRUE(Qlg.LogHeader.FindField("Engine"));
        if (c.Fields < 0) {
            EXPECT_FALSE(Qlg.LogDataTable.Active());
            EXPECT_EQ(Qlg.LogDataTable.FieldDefs().Count(), 0);
            continue;
        }
        ASSERT_TRUE(Qlg.LogDataTable.Active());
        EXPECT_EQ(Qlg.LogDataTable.FieldDefs().Count(), c.Fields);
        EXPECT_EQ(FieldNames(Qlg.LogDataTable).last(), c.Last);
        // Each built table starts with a single session header row whose ReadingID is 0.
        ASSERT_EQ(Qlg.LogDataTable.RecordCount(), 1);
        EXPECT_EQ(Qlg.LogDataTable.FieldByName("RecordType")->AsInteger(), SessionHeaderRow);
        EXPECT_EQ(Qlg.LogDataTable.FieldByName("ReadingID")->AsInteger(), 0);
        // Digital_1 appears only on some layouts; where it does, it must be an integer field.
        if (const TField *digital = Qlg.LogDataTable.FindField("Digital_1")) {
            EXPECT_EQ(digital->DataType(), ftInteger);
        }
    }
}

TEST_F(LoggerDataModuleTest, ARaceDashTableNamesItsChannelsAndTakesRecords)
{
    RaceDashCard();
    Qlg.CreateLogDataTable();
    EXPECT_EQ(Qlg.ChannelList, (QStringList{"Oil_Press", "Oil_Press_2", "Water_Temp"}));
    EXPECT_EQ(FieldNames(Qlg.LogDataTable).mid(20), Qlg.ChannelList);
    // Two records follow the seeded header row, so the count becomes 3. The last one, id 10, is
    // checked field by field below.
    Qlg.ReadLogDataV3(Record(5, 1, 0, 1, 1));
    Qlg.ReadLogDataV3(Record(10, 1, 1, 2, 1));
    TkbmMemTable &t = Qlg.LogDataTable;
    ASSERT_EQ(t.RecordCount(), 3);
    t.Last();
    EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 10);
    EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), SampleRow);
    // The record's LapNumber lands in a field named Lap_Counter.
    EXPECT_EQ(t.FieldByName("Lap_Counter")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Lap_Marker")->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(t.FieldByName("Log_Time")->AsFloat(), 200);
    EXPECT_DOUBLE_EQ(t.FieldByName("GPSSpeed")->AsFloat(), 90);
    EXPECT_EQ(t.FieldByName("GPSLat")->AsInteger(), 51000010);
    // Each slot in the field made for it, a repeated name included.
    EXPECT_DOUBLE_EQ(t.FieldByName("Oil_Press")->AsFloat(), 13.5);
    EXPECT_DOUBLE_EQ(t.FieldByName("Oil_Press_2")->AsFloat(), 4.25);
    EXPECT_DOUBLE_EQ(t.FieldByName("Water_Temp")->AsFloat(), 88);

    // Records of another card type add nothing.
    Qlg.SDCard1.SDCardheader.CardType = CardLayout::CardTypeECULogger;
    // The card type is changed after the table was built, so ReadLogDataV3 checks it for each
    // record rather than once.
    Qlg.ReadLogDataV3(Record(11, 1, 0, 1, 0));
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(LoggerDataModuleTest, ALogFileDictionaryGivesCleanChannelNames)
{
    TDataDictionary &d = Qlg.LogFile.FDataDict;
    // 255 marks a slot as not logged. Slot 6 gets a name below but keeps 255, so "Unused" must not
    // become a field.
    d.LogChannels.fill(255);
    const std::pair<int, const char *> given[] = {{0, "Oil Press"}, {1, "Oil Press"}, {2, "Boost-1.5 bar"},
                                                  {3, "   "},       {4, "Lap_Time"},  {5, "oil press"}};
    for (const auto &[i, name] : given) {
        d.LogChannels[size_t(i)] = uint8_t(i);
        WriteShortString(d.ChannelNames[size_t(i)], 0, 31, QString::fromLatin1(name));
    }
    WriteShortString(d.ChannelNames[6], 0, 31, QStringLiteral("Unused"));
    // The field definitions are built without opening the table, which is why the test reads names
    // from defs.
    Qlg.LogFileAfterOpenLog();
    EXPECT_FALSE(Qlg.LogDataTable.Active());
    const QStringList names = FieldNames(Qlg.LogDataTable);
    EXPECT_EQ(names.mid(0, 2), (QStringList{"RecordType", "GPSLat"}));
    // The expected clean-ups: spaces become underscores, "-" and "." are dropped, a repeat gets
    // _1, and "oil press" gets _2, so repeats are matched without regard to case. The blank and
    // Lap_Time slots add no field past index 20.
    EXPECT_EQ(names.mid(20), (QStringList{"Oil_Press", "Oil_Press_1", "Boost_15_bar", "oil_press_2"}));
    // GPSSpeed is in the table's base layout but not in ChannelList, while Lap_Time, a logged
    // slot, is listed even though it adds no field of its own.
    EXPECT_FALSE(Qlg.ChannelList.contains("GPSSpeed"));
    EXPECT_TRUE(Qlg.ChannelList.contains("Lap_Time"));
    EXPECT_EQ(FieldNames(Qlg.LogHeader).first(), "Driver");
    EXPECT_EQ(FieldNames(Qlg.LogHeader).last(), "Lane");
    // The log-file header table differs from the 41-field one built for card logs: 22 fields from
    // Driver to Lane.
    EXPECT_EQ(Qlg.LogHeader.FieldDefs().Count(), 22);
}

TEST_F(LoggerDataModuleTest, ALoggedChannelWithoutAUsableNameGetsAGeneratedOne)
{
    // The table refused a field without a name, and with it the whole log.
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"race dash: a translation without a name", [this] {
             RaceDashCard();
             // Slot 1 was empty in RaceDashCard. Pointing it at channel 9 with an empty name gives
             // Channel_9, named after the channel number.
             Qlg.QLGSettings.QLGMemBlock1.DataDict.LogChannels[1] = 9;
             SetName(Qlg.Translations1.TranslationTablesV3[9], "");
         }, "Channel_9"},
        {"race dash: a channel past the translations", [this] {
             RaceDashCard();
             // Channel 200 is taken to lie past the translation tables, and the generated name
             // again uses the channel number.
             Qlg.QLGSettings.QLGMemBlock1.DataDict.LogChannels[1] = 200;
         }, "Channel_200"},
        {"log file: a name of dots only", [this] {
             TDataDictionary &d = Qlg.LogFile.FDataDict;
             // The dictionary is reset, so slots 0 to 6 set up by earlier code cannot add fields.
             // Slot 7's generated name uses slot + 1: 7 gives Channel_8.
             d = TDataDictionary{};
             d.LogChannels.fill(255);
             d.LogChannels[7] = 7;
             WriteShortString(d.ChannelNames[7], 0, 31, QStringLiteral("..."));
         }, "Channel_8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The race-dash cases set the card type in arrange. The log-file case runs after the type
        // was put back to 0, so it takes the other branch.
        if (Qlg.SDCard1.SDCardheader.CardType == CardLayout::CardTypeRaceDash) {
            EXPECT_NO_THROW(Qlg.CreateLogDataTable());
            EXPECT_TRUE(Qlg.LogDataTable.Active());
        } else {
            Qlg.LogFileAfterOpenLog();
            EXPECT_NO_THROW(Qlg.LogDataTable.Open());
        }
        EXPECT_TRUE(Qlg.ChannelList.contains(c.expected)) << Qlg.ChannelList.join(',').toStdString();
        EXPECT_FALSE(FieldNames(Qlg.LogDataTable).contains(QString()));
        // The table is closed so the next case builds it again instead of meeting an open dataset.
        Qlg.LogDataTable.Close();
        Qlg.SDCard1.SDCardheader.CardType = 0;
    }
}

TEST_F(LoggerDataModuleTest, ARaceDashLogRoundTripsThroughAFileIntoTheAnalyser)
{
    // Three laps of three records give 9 sample rows plus the header row. In each lap the second
    // and third records carry a sector marker, and the third carries the lap marker.
    RaceDashCard();
    Qlg.CreateLogDataTable();
    uint32_t id = 0;
    for (uint16_t lap = 1; lap <= 3; ++lap) {
        Qlg.ReadLogDataV3(Record(++id, lap, 0, 1, 0));
        Qlg.ReadLogDataV3(Record(++id, lap, 0, 1, 1));
        Qlg.ReadLogDataV3(Record(++id, lap, 1, 2, 1));
    }
    const QString file = Dir.filePath("card.QLG");
    Qlg.LogDataTable.SaveToFile(file);

    Qlg.ExLogData.LoadFromFile(file);
    TLogValueGrid grid;
    TLogTreeModel tree;
    TLapPages pages;
    TQLGData log;
    log.SetStringGrid(&grid);
    log.SetTimeDataView(&tree);
    log.SetPageControl(&pages);
    log.SetExLogData(&Qlg.ExLogData);
    // OpenLogTable returns 1 for a log with samples. TimeData gets 6 rows, one per sector-marker
    // record, and the tree gets one child per lap, showing the 6150 lap time.
    ASSERT_EQ(log.OpenLogTable(file), 1);
    EXPECT_EQ(log.LogData.RecordCount(), 9);
    EXPECT_EQ(log.LogLaps, (QStringList{"Lap_Number : 1", "Lap_Number : 2", "Lap_Number : 3"}));
    EXPECT_EQ(log.TimeData.RecordCount(), 6);
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_EQ(tree.rowCount(tree.index(0, 0)), 3);
    EXPECT_EQ(tree.Text(tree.index(0, 0, tree.index(0, 0))), "Lap: 1 Time: 6150.00");
    QStringList listed;
    // The grid's first and last rows are left out, and the middle rows are the listed channels.
    // Oil_Press is grid row 4, where the last sample shows 3.5 + 9 = 12.5.
    for (int r = 1; r < grid.RowCount() - 1; ++r) listed << grid.Cells(0, r);
    EXPECT_EQ(listed, (QStringList{"Run Time", "ReadingID", "GPSSpeed", "Oil_Press", "Oil_Press_2", "Water_Temp"}));
    log.LogData.Last();
    EXPECT_DOUBLE_EQ(log.LogData.FieldByName("Run Time")->AsFloat(), 9);
    EXPECT_DOUBLE_EQ(log.LogData.FieldByName("Oil_Press")->AsFloat(), 12.5);
    EXPECT_EQ(grid.Cells(1, 4), "12.5");

    // The SD Card Manager's extraction: the session header row alone opens as a log without samples.
    Qlg.LogDataTable.Close();
    Qlg.LogDataTable.Open();
    Qlg.LogDataTable.Append();
    Qlg.LogDataTable.FieldByName("RecordType")->SetAsInteger(SessionHeaderRow);
    Qlg.LogDataTable.FieldByName("ReadingID")->SetAsInteger(0);
    Qlg.LogDataTable.Post();
    Qlg.LogDataTable.SaveToFile(Dir.filePath("header.QLG"));
    Qlg.ExLogData.LoadFromFile(Dir.filePath("header.QLG"));
    TQLGData empty;
    empty.SetStringGrid(&grid);
    empty.SetExLogData(&Qlg.ExLogData);
    // A file with only the header row gives 2 instead of 1, and no samples or laps.
    EXPECT_EQ(empty.OpenLogTable(Dir.filePath("header.QLG")), 2);
    EXPECT_EQ(empty.LogData.RecordCount(), 0);
    EXPECT_TRUE(empty.LogLaps.isEmpty());
}

TEST_F(LoggerDataModuleTest, ALoggerLogFileIsReadRecordByRecord)
{
    TDataDictionary d;
    // The record length stored in the dictionary must match TLogRecord::Size for the reader to
    // step through the record bytes that follow.
    d.LogRecordLength = TLogRecord::Size;
    d.LogChannels.fill(255);
    d.LogChannels[1] = 1;
    WriteShortString(d.ChannelNames[1], 0, 31, QStringLiteral("Oil Temp"));
    QByteArray file;
    const auto dict = d.ToBytes(ByteOrder::Little);
    file.append(reinterpret_cast<const char *>(dict.data()), qsizetype(dict.size()));
    for (uint32_t id = 1; id <= 6; ++id) {
        TLogRecord r;
        r.RecordID = id;
        r.LapID = id;
        // (id + 2) / 3 gives laps 1, 1, 1, 2, 2, 2. Ids 3 and 6 carry both markers, giving the two
        // TimeData rows and the two lap names.
        r.LapNumber = uint16_t((id + 2) / 3);
        r.SectorMarker = id % 3 == 0 ? 1 : 0;
        r.LapMarker = id % 3 == 0 ? 1 : 0;
        // TrackTime is id / 3. The first row reads back as 0.333, one third to three decimals, and
        // the last as 6 / 3 = 2.
        r.TrackTime = float(id) / 3;
        r.ChannelData[1] = float(id) * 10;
        const auto rec = r.ToBytes(ByteOrder::Little);
        file.append(reinterpret_cast<const char *>(rec.data()), qsizetype(rec.size()));
    }
    const QString path = Dir.filePath("logger.log");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    TLogFile reader;
    TLogValueGrid grid;
    TQLGData log;
    log.SetSDLogFile(&reader);
    log.SetStringGrid(&grid);
    int added = 0;
    log.OnAddLogRecord = [&] { ++added; };
    // OnAddLogRecord is expected to fire once per record read. The grid lists RecordType first and
    // the named channel last.
    EXPECT_EQ(log.AddLogTable(path), 1);
    EXPECT_EQ(added, 6);
    EXPECT_EQ(log.LogData.RecordCount(), 6);
    EXPECT_EQ(log.TimeData.RecordCount(), 2);
    EXPECT_EQ(log.LogLaps, (QStringList{"Lap_Number : 1", "Lap_Number : 2"}));
    log.LogData.Last();
    EXPECT_DOUBLE_EQ(log.LogData.FieldByName("Oil Temp")->AsFloat(), 60);
    EXPECT_DOUBLE_EQ(log.LogData.FieldByName("Track_Time")->AsFloat(), 2);
    log.LogData.First();
    EXPECT_DOUBLE_EQ(log.LogData.FieldByName("Track_Time")->AsFloat(), 0.333);
    EXPECT_EQ(grid.Cells(0, 1), "RecordType");
    EXPECT_EQ(grid.Cells(0, log.LogData.FieldCount()), "Oil Temp");
    // The reader is expected to be inactive once AddLogTable has read the file, and a missing file
    // gives -1.
    EXPECT_FALSE(reader.FActive);
    EXPECT_EQ(log.AddLogTable(Dir.filePath("missing.log")), -1);
}

TEST_F(LoggerDataModuleTest, ExtraLogTablesUseSlotsOneToFour)
{
    WritePcLog(Dir.filePath("a.QLG"), 3);
    EXPECT_EQ(Qlg.AddLogTable(Dir.filePath("a.QLG")), 1);
    // Three samples plus the header row written by WritePcLog gives 4 rows.
    EXPECT_EQ(Qlg.LogDataArray[1]->RecordCount(), 4);
    EXPECT_EQ(Qlg.AddLogTable(Dir.filePath("a.QLG")), -1); // already open (the count still rises)
    EXPECT_EQ(Qlg.LogCount, 2);
    for (const char *n : {"b.QLG", "c.QLG", "d.QLG"}) WritePcLog(Dir.filePath(n), 1);
    // The refused reopen still raised LogCount to 2, so b goes to slot 3 and c to slot 4, and slot
    // 2 stays unused.
    EXPECT_EQ(Qlg.AddLogTable(Dir.filePath("b.QLG")), 3);
    EXPECT_EQ(Qlg.AddLogTable(Dir.filePath("c.QLG")), 4);
    EXPECT_EQ(Qlg.AddLogTable(Dir.filePath("d.QLG")), -1); // no fifth slot
    EXPECT_EQ(Qlg.RemoveLogTable(9), -1);
    EXPECT_EQ(Qlg.RemoveLogTable(1), 5);
    // Removing slot 1 closes only its table; slot 3 stays open.
    EXPECT_FALSE(Qlg.LogDataArray[1]->Active());
    EXPECT_TRUE(Qlg.LogDataArray[3]->Active());
}

TEST_F(LoggerDataModuleTest, TheScreenTemplateRecordFillsAndSavesTheImage)
{
    std::vector<uint8_t> image(ConfigImageSize);
    // The i * 13 + 1 pattern gives neighbouring bytes different values, so a shifted or partial
    // copy fails the comparison.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
    Qlg.ConfigImage = image;
    TFieldDefs &d = Qlg.TemplateData.FieldDefs();
    d.Add("RecordType", ftString, 20);
    for (const char *n : {"RecID", "SoftwareVersion", "DataVersion", "DataSize", "Datasize1"}) d.Add(n, ftInteger);
    d.Add("Data", ftBlob);
    d.Add("Data1", ftBlob);
    // TemplateData has field definitions but no dataset yet, and the test expects no file to be
    // written.
    Qlg.SaveTemplateToFile(Dir.filePath("none.SRN")); // closed: nothing
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("none.SRN")));
    Qlg.TemplateData.CreateDataSet();
    Qlg.SaveTemplateToFile(Dir.filePath("t.SRN"));
    ASSERT_TRUE(QFileInfo::exists(Dir.filePath("t.SRN")));
    EXPECT_EQ(Qlg.TemplateData.FieldByName("Datasize1")->AsInteger(), 23552);

    // Read back into a cleared image; a record claiming more than it holds copies what it holds.
    std::vector<uint8_t> back(ConfigImageSize);
    Qlg.ConfigImage = back;
    Qlg.TemplateData.LoadFromFile(Dir.filePath("t.SRN"));
    Qlg.ReadConfigFromFile();
    EXPECT_EQ(back, image);
    Qlg.TemplateData.Edit();
    // DataSize now claims 1 << 30 bytes while Data holds 10. Bytes 0 to 9 become 0x55, and byte 10
    // keeps the image loaded earlier.
    Qlg.TemplateData.FieldByName("DataSize")->SetAsInteger(1 << 30);
    Qlg.TemplateData.FieldByName("Data")->SetAsBytes(QByteArray(10, '\x55'));
    Qlg.TemplateData.Post();
    Qlg.ReadConfigFromFile();
    EXPECT_EQ(back[9], 0x55);
    EXPECT_EQ(back[10], image[10]);
}

TEST_F(LoggerDataModuleTest, DashScreensGoToTheCardWithTheScreenDelay)
{
    // With ListDevices false, the provider offers only the image file added below as a card.
    quillon::TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    auto provider = std::make_shared<quillon::TBlockDeviceProvider>(roots);
    CardImage img(Dir.filePath("card.img"), kCardSectors);
    img.PutMaster("Dash", CardLayout::CardTypeRaceDash);
    provider->AddImageFile(img.Path);
    Qlg.SDCard1.SetDeviceProvider(provider);
    Qlg.SDCard1.FindSDCards();
    ASSERT_TRUE(Qlg.SDCard1.OpenSDCard(QString(), 0));

    auto bytes = Qlg.ScreenData.ToBytes();
    // Filling byte i with i % 251 gives each offset a predictable value, so the bytes checked
    // below can be traced to their place in ScreenData.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 251);
    Qlg.ScreenData = TQLGScreens::Read(bytes);
    // The delay is expected at offsets 110 and 238 of sector 71. Offset 111 keeps its pattern
    // value, 111 % 251 = 111.
    Qlg.QLGSettings.QLGMemBlock1.Settings.ScreenDelay = 42;
    Qlg.SaveScreens();
    const SectorBytes first = img.Get(71);
    EXPECT_EQ(first[110], 42);
    EXPECT_EQ(first[238], 42);
    EXPECT_EQ(first[111], 111);
    // Sector 81 is 10 sectors after 71, so its byte 5 holds screen byte 10 * 512 + 5, which shows
    // the screens are written in sectors that follow one another.
    EXPECT_EQ(img.Get(81)[5], uint8_t((10 * 512 + 5) % 251));
    // Saving also sets the master record's ReLoadScreens flag to Requested.
    EXPECT_EQ(img.GetMaster().ReLoadScreens, CardLayout::Requested);

    Qlg.ScreenData = TQLGScreens{};
    // The reload must give back the patched delay and the pattern bytes deep in the block.
    Qlg.LoadScreens();
    auto loaded = Qlg.ScreenData.ToBytes();
    EXPECT_EQ(loaded[110], 42);
    EXPECT_EQ(loaded[5000], uint8_t(5000 % 251));
}

TEST_F(LoggerDataModuleTest, RemovingABackupDeletesTheCardFilesOnlyFromItsFolder)
{
    const QString backup = Dir.filePath("backup");
    QDir().mkpath(backup);
    for (const char *n : {"Settings.prm", "Screen3.scn", "Keep.txt"}) {
        QFile f(QDir(backup).filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Qlg.QLGCardID = "card";
    // With QLGCardIDBackup empty, nothing is deleted and the card ID is kept.
    Qlg.RemoveBackup(); // no folder named: nothing goes
    EXPECT_TRUE(QFileInfo::exists(QDir(backup).filePath("Settings.prm")));
    EXPECT_EQ(Qlg.QLGCardID, "card");

    Qlg.CardID.CreateTable();
    Qlg.CardID.Append();
    Qlg.CardID.FieldByName("CardID")->SetAsString("card");
    Qlg.CardID.Post();
    Qlg.CardIDFile = Dir.filePath("cards.id");
    Qlg.QLGCardIDBackup = backup;
    // With a folder named and a matching CardID row, the .prm and .scn files go, Keep.txt stays,
    // the row is removed, the ID table is saved to CardIDFile, and both names are cleared.
    Qlg.RemoveBackup();
    EXPECT_FALSE(QFileInfo::exists(QDir(backup).filePath("Settings.prm")));
    EXPECT_FALSE(QFileInfo::exists(QDir(backup).filePath("Screen3.scn")));
    EXPECT_TRUE(QFileInfo::exists(QDir(backup).filePath("Keep.txt")));
    EXPECT_EQ(Qlg.CardID.RecordCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath("cards.id")));
    EXPECT_TRUE(Qlg.QLGCardIDBackup.isEmpty());
    EXPECT_TRUE(Qlg.QLGCardID.isEmpty());
}
