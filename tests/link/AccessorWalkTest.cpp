// Every single value of the checked-in list on the recording port, off line and
// attached, with the expected values taken from the list (location, kind, rules);
// the clock bytes and the PC-side tables through the link's own members; and cell
// addresses worked out by hand.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "AccessorFakePort.h"
#include "AccessorList.h"
#include "VykComPort.h"
#include "accessors/AccessorRegistry.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace accessor_walk_test_cases {

using namespace accessortest;
using accessorlist::Bytes;
using accessorlist::Changed;
using accessorlist::Entry;
using accessorlist::Place;

namespace {

constexpr uint8_t kFill = 0xA5;

void Fill(AccessorFakePort &p)
{
    p.ParameterImage.fill(kFill);
    p.OnChipBlock2Image.fill(kFill);
    p.OnChipBlock3Image.fill(kFill);
    p.MapImage.fill(kFill);
    p.VersionBlockImage.fill(kFill);
    p.VersionBlockImage[0] = uint8_t(p.model);
}

// The single values the walk runs: every one but the chained setters (their own
// table in AccessorLinkTest.cpp) and the getters without a location (below).
bool Walked(const Entry &e) { return e.Setter() && e.form == "value" && e.Ecu() && !e.Has("then"); }

const Entry &GetterOf(const Entry &set)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(set.name);
    EXPECT_NE(pair, nullptr) << set.name;
    const Entry *g = pair ? accessorlist::Find(pair->GetName) : nullptr;
    EXPECT_NE(g, nullptr) << set.name << " has no listed getter";
    return g ? *g : set;
}

} // namespace

TEST(AccessorWalk, EverySingleValueOnTheRecordingPort)
{
    for (const Entry &e : accessorlist::Entries()) {
        if (!Walked(e)) continue;
        SCOPED_TRACE(e.name);
        const Entry &g = GetterOf(e);
        const Row &row = RowNamed(e.name);
        const uint32_t loc = e.Loc();
        const uint16_t value = e.Word() ? 1234 : 300;  // 300: byte kinds keep the low byte
        const uint32_t stored = e.Stored(value);
        const uint32_t image = e.Word() ? stored : (stored & 0xFF);

        {   // Off line: the image (exactly the value's own bytes) and a successful event.
            AccessorFakePort p;
            Fill(p);
            p.WriteError = true;
            const auto before = accessorlist::Snapshot(p, kFill);
            Set(p, row, value);
            EXPECT_FALSE(p.WriteError);
            EXPECT_EQ(p.log, Log{E(loc, stored)});
            EXPECT_EQ(Changed(before, accessorlist::Snapshot(p, kFill)), e.Imaged() ? Bytes(loc, e.kind) : std::set<Place>{});
            if (e.Has("loadsource")) {
                EXPECT_EQ(p.loadSource, int(stored));
            }

            p.log.clear();
            p.ReadError = true;
            uint16_t v = 0xBEEF;
            Get(p, row, v);
            if (g.Rule("getgate") == "below100") {  // nothing at all at model 180
                EXPECT_EQ(v, 0xBEEF);
                EXPECT_TRUE(p.ReadError);
                EXPECT_TRUE(p.log.empty());
            } else if (g.Has("liveram")) {  // asked even off line: fails, yields 0
                EXPECT_EQ(v, 0);
                EXPECT_TRUE(p.ReadError);
                EXPECT_EQ(p.log, (Log{Rd(loc, e.kind), accessortest::e(loc, 0, false)}));
            } else if (g.Has("noimage")) {  // nothing to answer from: 0, no transfer
                EXPECT_EQ(v, 0);
                EXPECT_FALSE(p.ReadError);
                EXPECT_EQ(p.log, Log{accessortest::e(loc, 0)});
            } else {
                EXPECT_EQ(v, g.Stored(image));
                EXPECT_FALSE(p.ReadError);
                EXPECT_EQ(p.log, Log{accessortest::e(loc, g.Stored(image))});
            }
        }
        {   // Attached, fresh image (sensor types 0): the write, the restart, the event;
            // then the ECU's own value read back, kept in the image and reported.
            AccessorFakePort p;
            p.attached = true;
            Set(p, row, value);
            const uint32_t sent = e.Has("edge") ? 1 : stored;
            Log expect{W(loc, e.kind, sent)};
            if (e.Has("reset")) expect.insert(expect.end(), kReset.begin(), kReset.end());
            expect.push_back(E(loc, sent));
            EXPECT_EQ(p.log, expect);
            EXPECT_FALSE(p.WriteError);

            p.log.clear();
            const uint32_t ecu = e.Word() ? 4321 : 77;
            p.ecu[loc] = ecu;
            uint16_t v = 0xBEEF;
            Get(p, row, v);
            if (g.Rule("getgate") == "below100") {
                EXPECT_TRUE(p.log.empty());
                continue;
            }
            const uint32_t want = g.Stored(ecu);
            EXPECT_EQ(v, want);
            EXPECT_FALSE(p.ReadError);
            EXPECT_EQ(p.log, (Log{Rd(loc, e.kind), accessortest::e(loc, want)}));
            if (e.Imaged()) {
                EXPECT_EQ(accessorlist::ImageAt(p, loc, e.kind), want);
            }
            if (g.Has("loadsource")) {
                EXPECT_EQ(p.loadSource, int(want));
            }
        }
    }
}

// Getters listed without a location do nothing at all.
TEST(AccessorWalk, GettersWithoutALocationDoNothing)
{
    for (const Entry &e : accessorlist::Entries()) {
        if (e.kind != "NONE") continue;
        SCOPED_TRACE(e.name);
        AccessorFakePort p;
        p.attached = true;
        p.ReadError = true;
        EXPECT_EQ(GetBy(p, e.name, 42), 42);
        EXPECT_TRUE(p.ReadError);
        EXPECT_TRUE(p.log.empty());
    }
}

// The clock setters write their BCD byte of the version block and nothing else; the
// PC-side tables touch no ECU image. Through the link's own members, off line.
TEST(AccessorWalk, ClockBytesAndPcTablesThroughTheLink)
{
    for (const Entry &e : accessorlist::Entries()) {
        if (e.kind != "VERSION" && !(e.kind == "PC" && e.Setter())) continue;
        SCOPED_TRACE(e.name);
        const TAccessorPair *pair = quillon::accessors::FindAccessor(e.name);
        ASSERT_NE(pair, nullptr);
        TVykComPort port;
        const auto before = accessorlist::Snapshot(port);
        if (e.kind == "VERSION") {
            ASSERT_TRUE(pair->Set);
            (port.*pair->Set)(e.Has("minus") ? 2037 : 37);
            EXPECT_EQ(Changed(before, accessorlist::Snapshot(port)), (std::set<Place>{{"version", e.Loc()}}));
            EXPECT_EQ(port.VersionBlockImage[e.Loc()], 0x37);
            continue;
        }
        ASSERT_TRUE(pair->SetCell && pair->GetCell);
        const auto target = port.TargetMapTable, actual = port.ActualMapTable;
        const auto calibration = port.CalibrationWorkTable;
        const uint8_t lastA = uint8_t(e.columns - 1), lastB = uint8_t(e.rows - 1);
        (port.*pair->SetCell)(lastA, lastB, 37, true);
        EXPECT_TRUE(Changed(before, accessorlist::Snapshot(port)).empty());
        const int tablesChanged = (port.TargetMapTable != target) + (port.ActualMapTable != actual) +
                                  (port.CalibrationWorkTable != calibration);
        EXPECT_EQ(tablesChanged, 1);
        uint16_t v = 0;
        (port.*pair->GetCell)(lastA, lastB, v);
        EXPECT_EQ(v, 37);
        // One past the table: refused.
        (port.*pair->SetCell)(uint8_t(e.columns), 0, 1, true);
        EXPECT_TRUE(port.WriteError);
    }
}

// Cell addressing examples, each worked out by hand.
TEST(AccessorWalk, CellAddresses)
{
    struct Case { const char *name; uint8_t a, b; uint32_t loc; };
    for (const Case &c : {Case{"SetFuelMap1", 5, 2, 101}, Case{"SetIgnMap2", 47, 31, 15359},
                          Case{"SetMainETCMap", 17, 31, 63039}, Case{"SetEthETCMap", 0, 1, 63250},
                          Case{"SetICam1TempComp", 2, 1, 0x13F444}, Case{"SetECam2TempComp", 12, 8, 0x13F608},
                          Case{"SetAirTempCalibration", 3, 0, 3078}, Case{"SetBattVoltComp", 2, 0, 3458},
                          Case{"SetPostStart", 3, 1, 3387}, Case{"SetEthanolIgnComp", 10, 0, 4031},
                          Case{"SetIgnOverride", 23, 0, 16378}, Case{"SetKnockThres", 5, 0, 0x13F85A},
                          Case{"SetAuxOut3PWM", 25, 0, 3648 + 47}, Case{"SetFuelLoad", 31, 0, 15422},
                          Case{"SetFuelRPM", 47, 0, 15518}, Case{"SetIgnLoad", 0, 0, 15616},
                          Case{"SetIgnRPM", 47, 0, 15774}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellLocation(RowNamed(c.name), c.a, c.b), c.loc);
        const Entry *e = accessorlist::Find(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->CellLoc(c.a, c.b), c.loc);
    }
}

} // namespace accessor_walk_test_cases
