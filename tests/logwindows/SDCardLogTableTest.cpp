// The card-log table per device (fields, order, which element fills each) and
// the writer's rows; the polling device watch on a fake sysfs tree.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <QFile>

#include <array>
#include <cmath>
#include <numeric>
#include <random>

#include "FakeSysfs.h"
#include "ByteCodec.h"
#include "LogTables.h"
#include "SDCard.h"
#include "SDCardDeviceWatch.h"
#include "SDCardLogTable.h"
#include "Translations.h"

using namespace quillon::logwindows;

namespace {

// Returns the Element of the channel named Field on Device, or -2 when the device has no such
// channel; -2 keeps "not defined" apart from an Element of -1, which is a channel that exists but
// no element fills.
int ElementOf(uint8_t Device, const QString &Field)
{
    for (const TCardLogChannel &c : CardLogChannels(Device))
        if (c.Field == Field) return c.Element;
    return -2; // not defined
}

} // namespace

TEST(SDCardLogTable, EachDeviceDefinesItsChannelsAndTheElementsThatFillThem)
{
    struct Case
    {
        uint8_t Device;
        int Channels;
        // Channels is the expected size of the device's channel list; Elements pairs field names
        // with the Element each one must have.
        std::vector<std::pair<const char *, int>> Elements; // -1: defined, never filled; -2: not defined
    };
    // Device 71 expects no channels at all, so a device number without a table gives an empty list
    // and RPM comes back as -2.
    const Case cases[] = {
        {70, 26, {{"AFR2", -2}, {"PWM_Duty_4", 23}, {"PWM_Duty_5", -2}, {"Analogue_4", 54}, {"Digital_4", 68},
                  {"X G-Force", -2}, {"Fuel_Map_Load", 112}}},
        {81, 36, {{"PWM_Duty_5", 24}, {"Analogue_5", 55}, {"Analogue_6", -1}, {"Digital_5", 69},
                  {"Z Acceleration", 125}, {"Inlet_CAM_1", -2}}},
        {100, 60, {{"AFR2", 2}, {"Analogue_13", 63}, {"E-Pedal_Pos", 64}, {"Digital_6", 70}, {"Digital_8", -1},
                   {"Exhaust_CAM_2", 116}, {"Differnece", 130}, {"Knock_Level_1", -2}}},
        {140, 68, {{"Knock_Level_4", 76}, {"Knock_Count_4", 88}, {"Knock_Level_5", -2}}},
        {161, 72, {{"Knock_Level_6", 78}, {"Knock_Count_6", 90}}},
        {180, 76, {{"Knock_Level_8", 80}, {"Knock_Count_8", 92}}},
        {71, 0, {{"RPM", -2}}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE adds the device number to any failure inside the loop, and the streamed
        // field adds the name of the failing field.
        SCOPED_TRACE(int(c.Device));
        EXPECT_EQ(int(CardLogChannels(c.Device).size()), c.Channels);
        for (const auto &[field, element] : c.Elements) EXPECT_EQ(ElementOf(c.Device, field), element) << field;
    }

    // The preamble leads, then the channels in the device's order.
    TFieldDefs defs;
    // Device 81 has 36 channels, so the field list must hold exactly the preamble fields followed
    // by those 36, with nothing added or dropped.
    DefineCardLogFields(defs, 81);
    ASSERT_EQ(defs.Count(), quillon::logger::PreambleFields + 36);
    EXPECT_EQ(defs[0].Name, "RecordType");
    EXPECT_EQ(defs[3].Name, "Event");
    EXPECT_EQ(defs[3].Size, 50);
    EXPECT_EQ(defs[9].Name, "Formulas");
    EXPECT_EQ(defs[10].DataType, ftDateTime);
    EXPECT_EQ(defs[11].Name, "ReadingID");
    EXPECT_EQ(defs[12].Name, "BattVolts");
    // Fields of channels marked Integer are created as ftInteger and the other channels as
    // ftFloat.
    EXPECT_EQ(defs[defs.IndexOf("Digital_1")].DataType, ftInteger);
    EXPECT_EQ(defs[defs.IndexOf("RPM")].DataType, ftFloat);
}

TEST(SDCardLogTable, TheWriterStartsWithTheHeaderRowAndTruncatesDigitalAndKnockFields)
{
    // The table already holds a field before Create, so the check on Lap_Time shows that Create
    // replaces the field set instead of adding to it.
    TkbmMemTable t;
    // A table left with other fields by a log loaded before.
    t.FieldDefs().Add("Lap_Time", ftFloat);
    t.CreateTable();
    TCardLogWriter w(t);
    w.Create(161);
    EXPECT_EQ(t.FindField("Lap_Time"), nullptr);
    // Each v[i] equals i, so a field that reads back e was filled from element e: TPS reading 40.0
    // means its element is 40, and Speed_2 reading 127.0 means its element is 127.
    std::array<double, 131> v{};
    std::iota(v.begin(), v.end(), 0.0);
    v[38] = 4321.5;
    // Digital_1 stores 1 from 1.9 and Knock_Level_1 stores -2 from -2.7, so these fields truncate
    // toward zero; rounding would give 2 and -3.
    v[65] = 1.9;   // Digital_1
    v[73] = -2.7;  // Knock_Level_1
    w.Append(v);
    w.Append(v);
    // Only elements 0 to 40 are passed here, so RPM (38) and TPS (40) are filled, while Inj_Ms and
    // Digital_1 (65) stay null.
    w.Append(std::span(v).first(41)); // a short record: the channels it does not reach stay empty
    w.Append(v);
    w.Finish();
    // RecordKey counts the sample rows, 4 after four Append calls, while RecordCount also counts
    // the header row, which has ReadingID 0.
    EXPECT_EQ(w.RecordKey, 4u);
    ASSERT_EQ(t.RecordCount(), 5);
    t.First();
    EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), quillon::logger::SessionHeaderRow);
    EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 0);
    // The header row carries no channel values.
    EXPECT_TRUE(t.FieldByName("RPM")->IsNull());
    // ReadingID 3 is the third Append, the short record.
    t.Locate("ReadingID", 3);
    EXPECT_DOUBLE_EQ(t.FieldByName("RPM")->AsFloat(), 4321.5);
    EXPECT_DOUBLE_EQ(t.FieldByName("TPS")->AsFloat(), 40.0);
    EXPECT_TRUE(t.FieldByName("Inj_Ms")->IsNull());
    EXPECT_TRUE(t.FieldByName("Digital_1")->IsNull());
    t.Last();
    EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), quillon::logger::SampleRow);
    EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 4);
    EXPECT_DOUBLE_EQ(t.FieldByName("RPM")->AsFloat(), 4321.5);
    EXPECT_EQ(t.FieldByName("Digital_1")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Knock_Level_1")->AsInteger(), -2);
    EXPECT_DOUBLE_EQ(t.FieldByName("Speed_2")->AsFloat(), 127.0);
    // Digital_7 exists in the table but stays null even though all 131 values were given, so no
    // element fills it on device 161.
    EXPECT_TRUE(t.FieldByName("Digital_7")->IsNull());

    // Building the table again starts the count again.
    w.Create(81);
    // Create clears the rows as well as the fields, leaving only a new header row and a count of
    // 0.
    EXPECT_EQ(w.RecordKey, 0u);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FindField("Knock_Level_1"), nullptr);
}

TEST(SDCardLogTable, TheWriterSavesTheFilePostingEachRecordGives)
{
    // The writer fills its rows straight into the columns and cuts G-forces by
    // arithmetic; the saved log must be byte for byte the one that posting each
    // decoded record through the fields, with the G-forces cut on their text, gives.
    QTemporaryDir dir;
    // The fixed seed makes the 3000 random records the same on every run, so any failure can be
    // repeated.
    std::mt19937 random(40);
    for (const uint8_t device : {uint8_t(81), uint8_t(161)}) {
        SCOPED_TRACE(int(device));
        TSDCard card;
        card.CurrentDevice = device;
        TTranslations translations;
        translations.SetSDCard(&card);
        TkbmMemTable posted, written;
        for (TkbmMemTable *t : {&posted, &written}) {
            // Both tables get the same primary index on ReadingID, so that the index cannot make
            // their saved files differ.
            t->IndexDefs().Add("ReadingID", "ReadingID", ixPrimary);
            t->SetIndexName("ReadingID");
        }
        TCardLogWriter writer(written);
        writer.Create(device);
        DefineCardLogFields(posted.FieldDefs(), device);
        posted.CreateTable();
        // The posted table gets the same header row that the writer adds in Create:
        // SessionHeaderRow with ReadingID 0.
        posted.Append();
        posted.FieldByName("RecordType")->SetAsInteger(quillon::logger::SessionHeaderRow);
        posted.FieldByName("ReadingID")->SetAsInteger(0);
        posted.Post();
        // The channels and their fields, looked up once: every record posts to them all.
        std::vector<std::pair<TCardLogChannel, TField *>> channels;
        for (const TCardLogChannel &c : CardLogChannels(device))
            if (c.Element >= 0) channels.emplace_back(c, posted.FieldByName(c.Field));
        for (int n = 1; n <= 3000; ++n) {
            TlogRecordV1 record;
            for (uint8_t &b : record.AData) b = uint8_t(random());
            // G-forces on the steps and the extremes of their range too.
            if (n % 5 == 0) quillon::SetU16BE(quillon::Bytes(record.AData), 181, uint16_t(n % 2 ? 0x8000 : 0x7FFF));
            // On every seventh record the second G-force word holds -10 * n as 16 bits; for
            // example, n = 7 stores 0xFFBA, which GetI16BE reads back as -70.
            if (n % 7 == 0) quillon::SetU16BE(quillon::Bytes(record.AData), 183, uint16_t(-10 * (n % 3000)));
            const TTranslations::TLogValues values = translations.DecodeRecordV1(record);
            writer.Append(values);

            TTranslations::TLogValues cut = values;
            // The three G-forces are the signed big-endian words at bytes 181, 183 and 185, each
            // divided by 1000 and cut on its text into elements 120 to 122, with elements 123 to
            // 125 set to those values times 9.81; for example, 0x7FFF gives 32.767.
            for (size_t k = 0; k <= 2; ++k) {
                cut[120 + k] = TTranslations::TruncWithStrText(
                    double(quillon::GetI16BE(quillon::CBytes(record.AData), 181 + 2 * k)) / 1000.0);
                cut[123 + k] = cut[120 + k] * 9.81;
            }
            posted.Append();
            posted.FieldByName("ReadingID")->SetAsInteger(n);
            posted.FieldByName("RecordType")->SetAsInteger(quillon::logger::SampleRow);
            for (const auto &[c, field] : channels) {
                const double v = cut[size_t(c.Element)];
                // Integer channels are cut toward zero here too, the same way the writer cuts
                // Digital and Knock values.
                if (c.Integer) field->SetAsInteger(int(std::trunc(v)));
                else field->SetAsFloat(v);
            }
            posted.Post();
        }
        writer.Finish();
        posted.SaveToFile(dir.filePath("posted.QLG"));
        written.SaveToFile(dir.filePath("written.QLG"));
        QFile a(dir.filePath("posted.QLG")), b(dir.filePath("written.QLG"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray postedBytes = a.readAll(), writtenBytes = b.readAll();
        // The lower bound shows that the saved file really holds the 3000 rows, so the byte
        // comparison cannot pass on two empty files.
        EXPECT_GT(postedBytes.size(), 3000 * 8 * 30);
        EXPECT_TRUE(postedBytes == writtenBytes);
        // 3001 rows is the header row plus the 3000 sample rows.
        EXPECT_EQ(written.RecordCount(), 3001);
    }
}

TEST(SDCardDeviceWatch, PollingReportsMediaThatComeAndGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeSysfs sys(dir.path());
    // sdb with a size of 0 stands for a card reader that holds no card.
    sys.Add({.Name = "sdb", .Size512 = 0, .Dev = "8:16"});
    auto provider = std::make_shared<quillon::TBlockDeviceProvider>(sys.Roots());
    TPollingCardWatch watch(provider);
    QStringList events;
    QObject::connect(&watch, &TCardDeviceWatch::DeviceArrived, [&](const QString &P) { events << "+" + P; });
    QObject::connect(&watch, &TCardDeviceWatch::DeviceRemoved, [&](const QString &P) { events << "-" + P; });

    watch.Poll(); // a reader without a card
    EXPECT_TRUE(events.isEmpty());
    sys.Add({.Name = "sdb", .Size512 = 4096, .Dev = "8:16"});
    sys.Add({.Name = "sdc", .Size512 = 4096, .Dev = "8:32"});
    // sdd is marked as not removable, so the watch must leave it out even though it has media.
    sys.Add({.Name = "sdd", .Removable = "0", .Size512 = 4096, .Dev = "8:48"});
    watch.Poll();
    EXPECT_EQ(events, (QStringList{"+" + sys.NodePath("sdb"), "+" + sys.NodePath("sdc")}));
    events.clear();
    // A poll with nothing changed reports nothing, so events come only from changes between polls.
    watch.Poll();
    EXPECT_TRUE(events.isEmpty());
    // sdb stays present but its size drops back to 0, which must be reported as a removal just
    // like sdc vanishing from the tree.
    sys.Add({.Name = "sdb", .Size512 = 0, .Dev = "8:16"}); // the card taken out of the reader
    sys.Remove("sdc");                                    // the reader unplugged
    watch.Poll();
    EXPECT_EQ(events, (QStringList{"-" + sys.NodePath("sdb"), "-" + sys.NodePath("sdc")}));
}
