// Replaying a stored log row into the channel array.
#include "LinkTestUtil.h"
#include "LogRow.h"
#include "MemTableLogRow.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// A minimal log row: named values, some fields absent.
class MapRow : public ILogRow
{
public:
    // Returns the stored value for Name, or nullopt when the row lacks it. A missing name is how
    // these tests make an optional field absent, which leaves its channel alone, or a required one
    // absent, which makes TranslateDataLog throw ELogFieldMissing.
    std::optional<double> Field(const QString &Name) const override
    {
        const auto it = Values.find(Name);
        if (it == Values.end())
            return std::nullopt;
        return *it;
    }
    QHash<QString, double> Values;
};

// Builds the thirteen fields the first test expects in their channels. Removing Inj_Ms, or
// Manifold_Press without Ign_Map_Load in its place, makes replay throw.
MapRow RequiredRow()
{
    MapRow r;
    r.Values = {{"BattVolts", 13.9},  {"AFR1", 0.98},       {"AirTemp", 24.0}, {"EngTemp", 90.0},
                {"FuelTemp", 35.0},   {"EthanolPercent", 10}, {"Barometer", 100}, {"EOI_Angle", 300.0},
                {"Ign_Timing", 22.5}, {"RPM", 6000.7},      {"Manifold_Press", 50.0}, {"TPS", 12.34},
                {"Inj_Ms", 5.0}};
    return r;
}

// A value no replay writes, put in every channel first. A test can then tell a channel left alone
// from one set to 0, as channels 28–37 and 93–96 are.
constexpr double Untouched = -999.0;

class LogReplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Analiser mode is switched on because OnlyInAnaliserMode shows replay writes nothing and
        // raises no event without it. The handler counts stream events and keeps the size of the
        // last one.
        p.FGaugesArray.fill(Untouched);
        p.SetAnaliserMode(true);
        p.OnReadStream = [this](const TIdBytes &d) {
            ++events;
            lastEventSize = int(d.size());
        };
    }
    double ch(int i) const { return p.FGaugesArray[size_t(i)]; }
    TVykComPort p;
    int events = 0;
    int lastEventSize = -1;
};

} // namespace

TEST_F(LogReplay, RequiredFieldsFillTheirChannelsAndRawValues)
{
    linktest::SetParam(p, quillon::accessors::row_InjectionMode, 0);
    // In this row RPM is 6000.7 and Inj_Ms is 5.0, with injection mode 0 set just above. Channel
    // 8's duty is checked under that mode.
    p.TranslateDataLog(RequiredRow());
    EXPECT_EQ(ch(0), 13.9);
    EXPECT_EQ(ch(1), 0.98);
    EXPECT_EQ(ch(3), 24.0);
    EXPECT_EQ(ch(4), 90.0);
    EXPECT_EQ(ch(5), 35.0);
    EXPECT_EQ(ch(6), 10.0);
    EXPECT_EQ(ch(7), 100.0);
    EXPECT_EQ(ch(9), 300.0);
    EXPECT_EQ(ch(10), 22.5);
    EXPECT_EQ(ch(38), 6000.7);
    // The raw speed drops the fraction: 6000.7 gives 6000, not 6001. The memory-table case (6001.7
    // to 6001) agrees.
    EXPECT_EQ(p.RawRPMValue, 6000);
    EXPECT_EQ(ch(39), 50.0);
    // Manifold_Press 50.0 gives load 300 here. OptionalFields pins Ign_Map_Load 100.0 to 400 and
    // Fuel_Map_Load 80.0 to 360.
    EXPECT_EQ(p.IntLoad, 300);
    EXPECT_EQ(ch(40), 12.34);
    EXPECT_EQ(p.RawAtoD[40], 123);
    EXPECT_EQ(ch(42), 5.0);
    EXPECT_EQ(ch(8), 50.0); // duty from this row's speed and injection time
    for (int c = 28; c <= 37; ++c)
        EXPECT_EQ(ch(c), 0.0) << c;
    for (int c = 93; c <= 96; ++c)
        EXPECT_EQ(ch(c), 0.0) << c;
    // Optional fields absent: channels keep their values; unnamed channels too.
    for (int c : {2, 12, 19, 20, 27, 41, 43, 50, 51, 63, 64, 65, 71, 73, 84, 85, 92, 97, 98, 110, 111, 113, 116, 120, 125, 126, 130})
        EXPECT_EQ(ch(c), Untouched) << c;
    // The fuel-map load follows channel 112 even without its field.
    EXPECT_EQ(p.FuelLoad, p.Convert_From_Pressure(Untouched));
    // One replay raises exactly one stream event, and it carries no bytes.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(lastEventSize, 0);
}

TEST_F(LogReplay, OptionalFields)
{
    MapRow r = RequiredRow();
    // Manifold_Press is removed and Ign_Map_Load added, so the load in channel 39 comes from the
    // latter and no missing-field error is raised.
    r.Values.remove("Manifold_Press");
    r.Values.insert("Ign_Map_Load", 100.0);
    r.Values.insert("AFR2", 1.02);
    // Each group's k-th field lands at a fixed channel offset, checked below: ignition 11+k, PWM
    // 19+k, injection 42+k, knock count 84+k.
    for (int k = 1; k <= 8; ++k) {
        r.Values.insert(QStringLiteral("Ign_Time_Cyl_%1").arg(k), 10.0 + k);
        r.Values.insert(QStringLiteral("PWM_Duty_%1").arg(k), 20.0 + k);
        r.Values.insert(QStringLiteral("Inj_Ms_Cyl_%1").arg(k), 1.0 + k);
        r.Values.insert(QStringLiteral("Knock_Count_%1").arg(k), 3.0 * k);
    }
    for (int k = 1; k <= 13; ++k)
        r.Values.insert(QStringLiteral("Analogue_%1").arg(k), 100.0 + k);
    for (int k = 1; k <= 12; ++k)
        r.Values.insert(QStringLiteral("Knock_Level_%1").arg(k), 200.0 + k);
    r.Values.insert("Ambient_Noise_Level", 55.0);
    r.Values.insert("Fuel_Map_Load", 80.0);
    r.Values.insert("Inlet_CAM_1", 1.5);
    r.Values.insert("Inlet_CAM_2", 2.5);
    r.Values.insert("Exhaust_CAM_1", 3.5);
    r.Values.insert("Exhaust_CAM_2", 4.5);
    r.Values.insert("X_G_Force", 0.1);
    r.Values.insert("Y_G_Force", 0.2);
    r.Values.insert("Z_G_Force", 0.3);
    r.Values.insert("X Acceleration", 0.981);
    r.Values.insert("Y Acceleration", 1.962);
    r.Values.insert("Z Acceleration", 2.943);

    p.TranslateDataLog(r);
    EXPECT_EQ(ch(2), 1.02);
    EXPECT_EQ(ch(39), 100.0);
    EXPECT_EQ(p.IntLoad, 400);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(ch(11 + k), 10.0 + k);
        EXPECT_EQ(ch(19 + k), 20.0 + k);
        EXPECT_EQ(ch(42 + k), 1.0 + k);
        EXPECT_EQ(ch(84 + k), 3.0 * k);
    }
    for (int k = 1; k <= 13; ++k)
        EXPECT_EQ(ch(50 + k), 100.0 + k);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(ch(72 + k), 200.0 + k);
    EXPECT_EQ(ch(111), 55.0);
    EXPECT_EQ(ch(112), 80.0);
    EXPECT_EQ(p.FuelLoad, 360);
    EXPECT_EQ(ch(113), 1.5);
    EXPECT_EQ(ch(116), 4.5);
    EXPECT_EQ(ch(120), 0.1);
    EXPECT_EQ(ch(122), 0.3);
    EXPECT_EQ(ch(123), 0.981);
    EXPECT_EQ(ch(125), 2.943);
    EXPECT_EQ(events, 1);
}

TEST_F(LogReplay, MissingRequiredFieldStopsWithoutEvent)
{
    MapRow r = RequiredRow();
    r.Values.remove("Inj_Ms");
    // Inj_Ms is removed, so replay must throw. FAIL marks the test failed if it returns instead.
    try {
        p.TranslateDataLog(r);
        FAIL() << "expected a missing-field error";
    } catch (const ELogFieldMissing &e) {
        EXPECT_EQ(e.Name, "Inj_Ms");
        EXPECT_STREQ(e.what(), "Field 'Inj_Ms' not found");
    }
    // Replay writes channels in order and undoes nothing. Fields before the missing one stay
    // written, and channel 8's duty, computed after it, is not.
    EXPECT_EQ(ch(0), 13.9);       // written before the gap: kept
    EXPECT_EQ(ch(40), 12.34);
    EXPECT_EQ(ch(8), Untouched);  // after the gap: untouched
    EXPECT_EQ(events, 0);

    MapRow noLoad = RequiredRow();
    noLoad.Values.remove("Manifold_Press");
    EXPECT_THROW(p.TranslateDataLog(noLoad), ELogFieldMissing);
    EXPECT_EQ(events, 0);
}

TEST_F(LogReplay, OnlyInAnaliserMode)
{
    // With analiser mode off even an empty row, which would otherwise throw for its missing
    // fields, raises no error and no event.
    p.SetAnaliserMode(false);
    p.TranslateDataLog(RequiredRow());
    EXPECT_EQ(ch(0), Untouched);
    EXPECT_EQ(events, 0);
    MapRow empty;
    EXPECT_NO_THROW(p.TranslateDataLog(empty));
}

TEST_F(LogReplay, MemoryTableRowReplaysIntoTheChannels)
{
    // A loaded log: every required channel as a float field, one optional field
    // left empty, a knock count as an integer; replay reads the current row.
    TkbmMemTable log;
    const MapRow required = RequiredRow();
    for (auto it = required.Values.begin(); it != required.Values.end(); ++it)
        log.FieldDefs().Add(it.key(), ftFloat);
    log.FieldDefs().Add("AFR2", ftFloat);
    log.FieldDefs().Add("Knock_Count_1", ftInteger);
    log.CreateTable();
    // Two rows are posted, and the second holds every value plus 1. Knock_Count_1 holds 4, then 5.
    for (int row = 0; row < 2; ++row) {
        log.Append();
        for (auto it = required.Values.begin(); it != required.Values.end(); ++it)
            log.FieldByName(it.key())->SetAsFloat(*it + row);
        log.FieldByName("Knock_Count_1")->SetAsInteger(4 + row);
        log.Post();
    }
    // First then Next moves to the second row, so each expectation below carries the +1.
    log.First();
    log.Next();
    linktest::SetParam(p, quillon::accessors::row_InjectionMode, 0);
    p.TranslateDataLog(quillon::MemTableLogRow(log));
    EXPECT_EQ(ch(0), 13.9 + 1);
    EXPECT_EQ(ch(38), 6000.7 + 1);
    EXPECT_EQ(p.RawRPMValue, 6001);
    EXPECT_EQ(ch(40), 12.34 + 1);
    EXPECT_EQ(ch(42), 5.0 + 1);
    // AFR2 is defined but never set in either row.
    EXPECT_EQ(ch(2), 0.0) << "an empty field replays as 0";
    EXPECT_EQ(ch(85), 5.0);
    // Knock_Count_2 is not a field of this table, so channel 86 keeps its fill value.
    EXPECT_EQ(ch(86), Untouched) << "a field the log lacks leaves its channel";
    EXPECT_EQ(events, 1);

    log.Close();
    // After Close the row reports no field, so the first required lookup throws.
    EXPECT_THROW(p.TranslateDataLog(quillon::MemTableLogRow(log)), ELogFieldMissing) << "a closed table has no fields";
}
