/*
 * Checks the fixed channel tables from VYKDataTypes.h against the logger's own spelling and
 * layout. The checks cover the table sizes, which table ECUChannelTable returns for each ECU kind,
 * and how the JOT tables are built from one another. They also cover how SplitChannelEntry turns a
 * "name:unit:count" string into a TChannelEntry.
 */
#include <gtest/gtest.h>

#include "VYKDataTypes.h"

#include <algorithm>
#include <string>
#include <vector>

TEST(ChannelTables, EntryCounts)
{
    EXPECT_EQ(QLGChannelList.size(), 24u);
    EXPECT_EQ(GPSChannelList.size(), 6u);
    EXPECT_EQ(KestrelChannelList.size(), 27u);
    EXPECT_EQ(OspreyChannelList.size(), 13u);
    EXPECT_EQ(JOT70ChannelList.size(), 21u);
    EXPECT_EQ(JOT80ChannelList.size(), 41u);
    EXPECT_EQ(JOT140ChannelList.size(), 47u);
    EXPECT_EQ(JOT160ChannelList.size(), 51u);
    EXPECT_EQ(JOT180ChannelList.size(), 55u);
    EXPECT_EQ(HTCANV2ChannelList.size(), 82u);
    EXPECT_EQ(OBDIICANChannelList.size(), 23u);

    // Channel list sizes as the logger settings build them: logger, ECU kind, GPS.
    const struct { int kind; size_t total; } built[] = {
        {UnSelected, 30}, {NoECU, 30}, {Kestrel, 57}, {JOT80, 71}, {HTCANV2, 112},
        {OBDIICAN, 53}, {11, 30}, {-1, 30},
    };
    // The QLG and GPS lists always add 24 + 6 = 30, so each total minus 30 is the ECU table size:
    // Kestrel 57 - 30 = 27, HTCANV2 112 - 30 = 82. UnSelected, NoECU, 11 and -1 must all yield an
    // empty ECU table.
    for (const auto &c : built)
        EXPECT_EQ(QLGChannelList.size() + ECUChannelTable(c.kind).size() + GPSChannelList.size(), c.total)
            << c.kind;
    // Comparing data() pointers proves the returned table views the same storage as the named
    // list, rather than a copy with equal contents.
    EXPECT_EQ(ECUChannelTable(JOT140).data(), JOT140ChannelList.data());
    EXPECT_EQ(ECUChannelTable(JOT160).data(), JOT160ChannelList.data());
}

TEST(ChannelTables, DerivedTablesFollowTheirBase)
{
    // The 80 table starts with the first 17 of the 70 table, its eighth entry respelled.
    for (size_t i = 0; i < 17; ++i) {
        // Index 7 is the eighth entry, the one expected to differ in spelling.
        if (i == 7) EXPECT_EQ(JOT80ChannelList[i], "ECU Injection Angle:0.1 Deg:1");
        else EXPECT_EQ(JOT80ChannelList[i], JOT70ChannelList[i]) << i;
    }
    // 160 = 180 without cylinders 7 and 8; 140 = 160 without 5 and 6; order kept.
    auto without = [](auto table, std::vector<std::string> drop) {
        // Surviving entries stay views into the source table, in source order.
        std::vector<std::string_view> out;
        for (std::string_view e : table)
            if (std::find(drop.begin(), drop.end(), std::string(e)) == drop.end()) out.push_back(e);
        return out;
    };
    const auto j160 = without(JOT180ChannelList, {"ECU Knock Magnitude Cyl 7:0-1023:1", "ECU Knock Magnitude Cyl 8:0-1023:1",
                                                  "ECU Knock Count Cyl 7::1", "ECU Knock Count Cyl 8::1"});
    // The four-iterator std::equal also compares lengths, so an extra or missing entry fails the
    // check.
    EXPECT_TRUE(std::equal(j160.begin(), j160.end(), JOT160ChannelList.begin(), JOT160ChannelList.end()));
    const auto j140 = without(JOT160ChannelList, {"ECU Knock Magnitude Cyl 5:0-1023:1", "ECU Knock Magnitude Cyl 6:0-1023:1",
                                                  "ECU Knock Count Cyl 5::1", "ECU Knock Count Cyl 6::1"});
    EXPECT_TRUE(std::equal(j140.begin(), j140.end(), JOT140ChannelList.begin(), JOT140ChannelList.end()));
    // Entries are kept as the logger spells them, slips included.
    EXPECT_EQ(HTCANV2ChannelList[5], "ECU Oil Press:).1 KPA:1");
    EXPECT_EQ(HTCANV2ChannelList[81], "ECU Fuel Trim Log Trm Bnk 2:0.1 %:1");
    EXPECT_EQ(JOT80ChannelList[24], "ECU X G-Force:mG:1");
}

TEST(ChannelTables, Splitting)
{
    // A missing, empty or non-numeric third field gives a count of 0. Without a colon, the whole
    // entry is the name and the unit is empty.
    const struct { std::string_view entry, name, unit; int count; } cases[] = {
        {"Lap::1", "Lap", "", 1},
        {"QLG Analogue Input 1:1.221 mV:4096", "QLG Analogue Input 1", "1.221 mV", 4096},
        {"ECU Analogue 9:4.883 mV:1024", "ECU Analogue 9", "4.883 mV", 1024},
        {"ECU Avg Fuel Economy:0.1L/100KM:1", "ECU Avg Fuel Economy", "0.1L/100KM", 1},
        {"NoColon", "NoColon", "", 0},
        {"Name:Unit", "Name", "Unit", 0},
        {"Name:Unit:x", "Name", "Unit", 0},
        {"Name:Unit:", "Name", "Unit", 0},
    };
    for (const auto &c : cases) {
        const TChannelEntry e = SplitChannelEntry(c.entry);
        EXPECT_EQ(e.Name, c.name) << c.entry;
        EXPECT_EQ(e.Unit, c.unit) << c.entry;
        EXPECT_EQ(e.Count, c.count) << c.entry;
    }

    // Every table entry splits into a name and a count of 1, 1024 or 4096; the large
    // counts belong to analogue inputs only.
    const std::span<const std::string_view> tables[] = {
        QLGChannelList, GPSChannelList, KestrelChannelList, OspreyChannelList, JOT70ChannelList,
        JOT80ChannelList, JOT140ChannelList, JOT160ChannelList, JOT180ChannelList,
        HTCANV2ChannelList, OBDIICANChannelList};
    // Listing all 11 tables as spans lets one loop check every entry.
    for (auto table : tables)
        for (std::string_view entry : table) {
            const TChannelEntry e = SplitChannelEntry(entry);
            EXPECT_FALSE(e.Name.empty()) << entry;
            EXPECT_TRUE(e.Count == 1 || e.Count == 1024 || e.Count == 4096) << entry;
            // This compares two bools, so it also fails if an "Analogue" entry has a count of 1.
            EXPECT_EQ(e.Count != 1, e.Name.find("Analogue") != std::string_view::npos) << entry;
        }
}
