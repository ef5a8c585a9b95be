// Cylinder set-up, injection, igniters, timing caps and the ignition-cut table, as
// recorded write-and-event sequences. (The cylinder count's chain and the rev-limit
// caps run through the link's members in AccessorLinkTest.cpp.)

#include <gtest/gtest.h>

#include <algorithm>

#include "AccessorFakePort.h"
#include "accessors/AccessorEngine.h"

using namespace quillon::accessors;
using Log = std::vector<std::string>;

namespace {
// The writes a cylinder initialisation makes while attached, from step 3 onwards.
Log Derived(std::vector<std::pair<uint32_t, uint32_t>> writes)
{
    Log l;
    for (auto [loc, v] : writes) l.push_back("W " + std::to_string(loc) + " ON8 " + std::to_string(v));
    l.push_back("RESET");
    l.push_back("W 8760 ON8 255");
    return l;
}
Log Concat(std::initializer_list<Log> parts)
{
    Log l;
    for (const Log &p : parts) l.insert(l.end(), p.begin(), p.end());
    return l;
}
} // namespace

TEST(AccessorRules, CylinderInitialisationFourCylindersTwoIgniters)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3480, 4);
    p.SetP8(3483, 2);
    p.SetP8(3468, 3);
    p.SetP16(3998, 60);
    CylindersInitialisation(p);
    Log outputs;
    for (int k = 1; k <= 8; ++k)
        outputs.insert(outputs.end(), {"W " + std::to_string(3943 + k) + " ON8 " + std::to_string(k),
                                       "E " + std::to_string(3943 + k) + " " + std::to_string(k) + " ok"});
    for (int k = 5; k <= 8; ++k)
        outputs.insert(outputs.end(), {"W " + std::to_string(3943 + k) + " ON8 0", "E " + std::to_string(3943 + k) + " 0 ok"});
    EXPECT_EQ(p.log, Concat({outputs, Derived({{3500, 4}, {3499, 15}, {3501, 0}, {3502, 150}, {3503, 36}})}));
    EXPECT_FALSE(p.WriteError);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(p.P8(3943 + k), k);
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(p.P8(3943 + k), 0);
    // The derived bytes are held in the image too: whatever sends the count later
    // sends them with it.
    const std::pair<uint32_t, uint8_t> held[] = {{3500, 4}, {3499, 15}, {3501, 0}, {3502, 150}, {3503, 36}};
    for (const auto &[loc, v] : held) EXPECT_EQ(p.P8(loc), v) << loc;

    // Without an ECU: nothing is sent, nothing fails, the image holds them all the same.
    AccessorFakePort away;
    away.SetP8(3480, 6);
    away.SetP8(3483, 2);
    away.SetP8(3468, 3);
    away.SetP16(3998, 60);
    CylindersInitialisation(away);
    EXPECT_FALSE(away.WriteError);
    EXPECT_TRUE(away.ecu.empty());
    const std::pair<uint32_t, uint8_t> six[] = {{3500, 6}, {3499, 10}, {3501, 0}, {3502, 100}, {3503, 54}};
    for (const auto &[loc, v] : six) EXPECT_EQ(away.P8(loc), v) << loc;
}

TEST(AccessorRules, InjectionSequencingByte)
{
    struct Case { uint8_t m, n, injectMode; int expect; };  // expect -1: nothing sent
    for (const Case &c : {Case{0, 6, 0, 1}, Case{0, 8, 0, 2}, Case{0, 3, 0, -1}, Case{1, 5, 0, 1}, Case{2, 6, 0, 3},
                          Case{2, 8, 0, 4}, Case{2, 5, 0, -1}, Case{3, 6, 0, 6}, Case{4, 6, 4, 6}, Case{4, 6, 5, 3},
                          Case{4, 6, 3, -1}, Case{7, 6, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << int(c.m) << " " << int(c.n) << " " << int(c.injectMode));
        AccessorFakePort p;
        p.attached = true;
        p.SetP8(3468, c.m);
        p.SetP8(3480, c.n);
        p.SetP8(3196, c.injectMode);
        p.SetP8(3483, 1);
        CylindersInitialisation(p);
        const bool sent = p.ecu.count(3500) != 0;
        EXPECT_EQ(sent, c.expect >= 0);
        if (sent) {
            EXPECT_EQ(int(p.ecu[3500]), c.expect);
        }
    }
}

TEST(AccessorRules, ZeroCylindersDividesByNothing)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP16(3998, 60);
    p.SetP8(3536, kGearCutMode);
    p.SetP16(3278, 100);
    CylindersInitialisation(p);
    EXPECT_EQ(p.ecu[3499], 1u);
    for (uint32_t loc = 3225; loc <= 3231; ++loc) EXPECT_EQ(p.ecu[loc], 0u);
    EXPECT_EQ(p.ecu[3502], 0u);
    // A count beyond the table gets the empty entry.
    p.SetP8(3480, 40);
    CylindersInitialisation(p);
    EXPECT_EQ(p.ecu[3502], 0u);
    EXPECT_EQ(p.ecu[3499], 1u);
}

TEST(AccessorRules, IgnitionCutTable)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3480, 4);
    EXPECT_TRUE(WriteIgnitionCutTable(p, 37));
    const uint32_t expect[7] = {2, 3, 4, 7, 9, 12, 14};
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(p.ecu[3225 + k], expect[k]);
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(p.P8(3225 + k), expect[k]);  // held in the image too
    // Exact at boundaries: 15 ms, 4 cylinders, 1000 rpm is exactly one event.
    EXPECT_EQ(IgnitionCutEntry(15, 1000, 4), 1u);

    // Gear cut time: image, write, then the table; the inputs in mode 6 get it too.
    p.log.clear();
    Set(p, RowOf(row_DigInGearCutMs), 37);
    ASSERT_EQ(p.log.size(), 9u);
    EXPECT_EQ(p.log.front(), "W 3278 ON16 37");
    EXPECT_EQ(p.log.back(), "E 3278 37 ok");
    p.failWrites.insert(3227);
    Set(p, RowOf(row_DigInGearCutMs), 37);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(p.log.back(), "E 3278 37 fail");
}

TEST(AccessorRules, InjectModes)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3480, 6);
    Set(p, RowOf(row_InjectMode), 5);
    EXPECT_EQ(p.P8(3196), 5);
    EXPECT_EQ(p.P8(3468), 4);
    EXPECT_EQ(p.ecu[3196], 5u);
    EXPECT_EQ(p.ecu[3468], 4u);
    EXPECT_EQ(p.ecu[3500], 3u);  // N div 2
    // Nested event first, then the one restart of the change, then the arrangement's own
    // event.
    ASSERT_GE(p.log.size(), 4u);
    EXPECT_EQ(Log(p.log.end() - 4, p.log.end()), (Log{"E 3468 4 ok", "RESET", "W 8760 ON8 255", "E 3196 5 ok"}));
    EXPECT_EQ(p.resets, 1);
}

TEST(AccessorRules, NumberOfIgniters)
{
    struct Case { uint16_t model; uint8_t cylinders; uint16_t in; uint8_t stored; };
    for (const Case &c : {Case{80, 8, 2, 4}, Case{140, 8, 2, 2}, Case{70, 6, 5, 3}, Case{81, 4, 2, 2}, Case{80, 8, 1, 1}}) {
        AccessorFakePort p;
        p.model = c.model;
        p.SetP8(3480, c.cylinders);
        Set(p, RowOf(row_NumberOfIgniters), c.in);
        EXPECT_EQ(p.P8(3483), c.stored) << c.model << " " << int(c.cylinders);
    }
    // The initialisation runs only after a successful write.
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3480, 4);
    p.failWrites.insert(3483);
    Set(p, RowOf(row_NumberOfIgniters), 2);
    EXPECT_EQ(p.resets, 0);
    EXPECT_EQ(p.log, (Log{"W 3483 ON8 2", "E 3483 2 fail"}));
}

TEST(AccessorRules, IgnitionTypeRestarts)
{
    AccessorFakePort p;
    p.attached = true;
    Set(p, RowOf(row_IgnitionType), 13);
    EXPECT_EQ(p.log, (Log{"W 3481 ON8 13", "W 3221 ON8 1", "E 3221 1 ok", "RESET", "W 8760 ON8 255", "E 3481 13 ok"}));
    AccessorFakePort off;
    Set(off, RowOf(row_IgnitionType), 13);
    EXPECT_EQ(off.log, Log{"E 3481 13 ok"});
    EXPECT_EQ(off.P8(3481), 13);
    AccessorFakePort m100;
    m100.model = 100;
    m100.WriteError = true;
    Set(m100, RowOf(row_IgnitionType), 2);
    EXPECT_FALSE(m100.WriteError);
    EXPECT_TRUE(m100.log.empty());
}

TEST(AccessorRules, TriggerTeeth)
{
    AccessorFakePort p;
    p.model = 100;
    Set(p, RowOf(row_TriggerTeeth), 36);
    EXPECT_TRUE(p.log.empty());
    p.model = 180;
    p.SetP8(3480, 4);
    Set(p, RowOf(row_TriggerTeeth), 36);
    EXPECT_EQ(p.P16(3998), 36);
    EXPECT_EQ(p.resets, 0) << "no ECU, no restart";
    p.attached = true;
    Set(p, RowOf(row_TriggerTeeth), 36);
    EXPECT_EQ(p.resets, 1);
    EXPECT_EQ(Log(p.log.end() - 3, p.log.end()), (Log{"RESET", "W 8760 ON8 255", "E 3998 36 ok"}))
        << "the restart after every write, before the setting's event";
}

TEST(AccessorRules, StaticTimingCaps)
{
    struct Case { uint8_t cylinders, igniters, syncPulse; uint16_t in, stored; };
    for (const Case &c : {Case{4, 2, 2, 8000, 3600}, Case{4, 4, 2, 8000, 7200}, Case{4, 4, 1, 8000, 3600},
                          Case{4, 1, 2, 8000, 300}, Case{4, 4, 2, 500, 500}}) {
        AccessorFakePort p;
        p.attached = true;
        p.SetP8(3480, c.cylinders);
        p.SetP8(3483, c.igniters);
        p.SetP8(3197, c.syncPulse);
        Set(p, RowOf(row_StaticTiming), c.in);
        EXPECT_EQ(p.P16(3520), c.stored);
        EXPECT_EQ(p.log, (Log{"W 3520 ON16 " + std::to_string(c.stored), "E 3520 " + std::to_string(c.stored) + " ok"}));
    }
}

// The derived settings are never worked out from a value outside its record: a
// setter whose chain derives them is refused whole (nothing stored, nothing sent, the
// event reports failure) while another input lies outside, and the refusal names it.
// One past each end of the inputs' records; the setter's own value is not looked at
// here (it is held to its record where it is typed and sent).
TEST(AccessorRules, DerivedSettingsRefuseInputsOutsideTheirRecords)
{
    struct Case {
        const char *what;
        RowId setter;
        uint16_t value;
        std::vector<std::pair<uint32_t, uint16_t>> bytes; // parameter bytes set first
        const char *names;                                // the refusal names; nullptr: goes
    };
    const Case cases[] = {
        {"5 cylinders, trigger teeth", row_TriggerTeeth, 36, {{3480, 5}}, "NumberOfCylinders holds 5"},
        {"2 cylinders", row_TriggerTeeth, 36, {{3480, 2}}, "NumberOfCylinders holds 2"},
        {"3 cylinders", row_TriggerTeeth, 36, {{3480, 3}}, nullptr},
        {"7 cylinders", row_TriggerTeeth, 36, {{3480, 7}}, "NumberOfCylinders holds 7"},
        {"8 cylinders", row_TriggerTeeth, 36, {{3480, 8}}, nullptr},
        {"9 cylinders", row_TriggerTeeth, 36, {{3480, 9}}, "NumberOfCylinders holds 9"},
        // A blank is no count to work from: Trigger Teeth 36 over it sent 27 writes.
        {"the blank count", row_TriggerTeeth, 36, {{3480, 0}}, "NumberOfCylinders holds 0, outside one of 3, 4, 6, 8"},
        {"the blank count, arrangement", row_InjectionMode, 3, {{3480, 0}}, "NumberOfCylinders holds 0"},
        {"the blank count, the cut table", row_DigInGearCutMs, 37, {{3480, 0}}, "NumberOfCylinders holds 0"},
        {"arrangement 6", row_InjectionMode, 3, {{3480, 4}, {3196, 6}}, "InjectMode holds 6"},
        {"arrangement 5", row_InjectionMode, 3, {{3480, 4}, {3196, 5}}, nullptr},
        {"gear cut 301 ms, input 1 cuts", row_NumberOfIgniters, 2, {{3480, 4}, {3536, 6}, {3278, 301}},
         "DigInGearCutMs holds 301"},
        {"gear cut 301 ms, input 5 cuts", row_NumberOfIgniters, 2, {{3480, 4}, {3238, 6}, {3278, 301}},
         "DigInGearCutMs holds 301"},
        {"gear cut 300 ms, input 1 cuts", row_NumberOfIgniters, 2, {{3480, 4}, {3536, 6}, {3278, 300}}, nullptr},
        {"gear cut 301 ms, no input cuts: not read", row_NumberOfIgniters, 2, {{3480, 4}, {3536, 5}, {3278, 301}},
         nullptr},
        {"the cut table from 5 cylinders", row_DigInGearCutMs, 37, {{3480, 5}}, "NumberOfCylinders holds 5"},
        {"the cut table from 6 cylinders", row_DigInGearCutMs, 37, {{3480, 6}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AccessorFakePort p;
        p.attached = true;
        p.SetP8(3483, 2);
        for (auto [loc, v] : c.bytes) {
            if (loc == 3278) p.SetP16(loc, v);
            else p.SetP8(loc, uint8_t(v));
        }
        const Row &row = RowOf(c.setter);
        const auto before = p.ParameterImage;
        Set(p, row, c.value);
        if (!c.names) {
            EXPECT_TRUE(p.refusals.empty()) << p.refusals.front().toStdString();
            EXPECT_FALSE(p.WriteError);
            EXPECT_FALSE(p.ecu.empty());
            continue;
        }
        EXPECT_TRUE(p.WriteError);
        EXPECT_TRUE(p.ecu.empty()) << "sent " << p.log.front();
        EXPECT_EQ(p.resets, 0);
        EXPECT_TRUE(p.ParameterImage == before);
        const std::string name(RowName(row));
        EXPECT_EQ(p.log, Log{"E " + std::to_string(row.Location) + " " + std::to_string(c.value) + " fail"});
        ASSERT_EQ(p.refusals.size(), 1u);
        EXPECT_TRUE(p.refusals[0].startsWith(QString::fromStdString(name + " was not changed: "))) << p.refusals[0].toStdString();
        EXPECT_TRUE(p.refusals[0].contains(QLatin1String(c.names))) << p.refusals[0].toStdString();
    }
}

// The link's own entries to the computations look at every input; the pure
// computations (above) keep their arithmetic for any count.
TEST(AccessorRules, TheSetUpRunAfterAWholeWriteIsRefusedTooWhileAnInputIsOutside)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3480, 5);
    p.SetP16(3998, 36);
    EXPECT_TRUE(DerivedRefused(p, Action::CylindersInitialisation, QString()));
    ASSERT_EQ(p.refusals.size(), 1u);
    EXPECT_TRUE(p.refusals[0].startsWith("The cylinder sequencing was not worked out")) << p.refusals[0].toStdString();
    EXPECT_TRUE(p.refusals[0].contains("NumberOfCylinders holds 5, outside one of 3, 4, 6, 8\n") ||
                p.refusals[0].endsWith("NumberOfCylinders holds 5, outside one of 3, 4, 6, 8"))
        << p.refusals[0].toStdString();
    EXPECT_TRUE(p.ecu.empty());
    p.SetP8(3480, 4);
    EXPECT_FALSE(DerivedRefused(p, Action::CylindersInitialisation, QString()));
    EXPECT_FALSE(DerivedRefused(p, Action::IgnitionCutTable, QString()));
}
