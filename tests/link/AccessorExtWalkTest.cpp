// The row walk over the aux output records, the fields of blocks 2 and 3 and every
// cell table (corners and one past them), and the placement invariants of the tables.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AccessorExtFixture.h"

using namespace exttest;

namespace {

// The single values of the aux output records (their modes aside) and of blocks 2 and 3.
bool ExtRow(const Row &r)
{
    if (r.form != Form::Value || !IsEcuKind(r.kind)) return false;
    const bool record = r.Location >= 3552 && r.Location < 3552 + 8 * 48 && (r.Location - 3552) % 48 != 0;
    return record || r.Location >= kBlock3First;
}
bool PlainExtRow(const Row &r) { return ExtRow(r) && r.rules.chain.empty(); }
bool CellTable(const Row &r) { return (r.form == Form::Cell || r.form == Form::Point) && r.kind != Kind::PC; }

// Size of the image area behind a location, by image, for the snapshot positions.
size_t SnapshotPos(uint32_t loc, Kind k)
{
    if (!IsOnChip(k)) return 1024 + 1078 + 1024 + loc;
    if (loc >= kParamFirst && loc <= kParamLast) return loc - kParamFirst;
    if (loc >= kBlock2First) return 1024 + (loc - kBlock2First);
    return 1024 + 1078 + (loc - kBlock3First);
}

std::vector<size_t> Bytes(uint32_t loc, Kind k)
{
    const size_t at = SnapshotPos(loc, k);
    return IsWord(k) ? std::vector<size_t>{at, at + 1} : std::vector<size_t>{at};
}

} // namespace

TEST(AccessorExtWalk, SingleValuesOffLineAndFromImage)
{
    int walked = 0, ext = 0;
    for (const Row &row : kRows) ext += ExtRow(row) ? 1 : 0;
    for (const Row &row : kRows) {
        if (!PlainExtRow(row)) continue;
        SCOPED_TRACE(row.SetName);
        ExtFakePort p;
        p.WriteError = true;
        const bool word = IsWord(row.kind);
        const uint16_t value = word ? 1234 : 300;  // 300: byte kinds keep the low byte
        const auto before = Snapshot(p);
        Set(p, row, value);
        EXPECT_FALSE(p.WriteError);
        EXPECT_EQ(p.log, Log{E(row.Location, value)});
        // Exactly the field's own bytes changed (1234 = 0x04D2, 300 -> 44).
        EXPECT_EQ(Changed(before, Snapshot(p)), Bytes(row.Location, row.kind));
        EXPECT_EQ(ImageValue(ImageOf(p, row.Location, row.kind), row.kind), word ? 1234 : 44);

        p.log.clear();
        p.ReadError = true;
        EXPECT_EQ(GetBy(p, row.GetName), word ? 1234 : 44);
        EXPECT_FALSE(p.ReadError);
        EXPECT_EQ(p.log, Log{e(row.Location, word ? 1234 : 44)});
        ++walked;
    }
    EXPECT_EQ(walked, ext - 10);  // all but the eight control-motor and two throttle chains
}

TEST(AccessorExtWalk, SingleValuesAttached)
{
    for (const Row &row : kRows) {
        if (!PlainExtRow(row)) continue;
        SCOPED_TRACE(row.SetName);
        ExtFakePort p;
        p.attached = true;
        const char *kind = IsWord(row.kind) ? "ON16" : "ON8";
        const uint16_t value = IsWord(row.kind) ? 1234 : 300;
        Set(p, row, value);
        Log expect{W(row.Location, kind, value)};
        if (row.rules.Has(fReset)) expect.insert(expect.end(), kReset.begin(), kReset.end());
        expect.push_back(E(row.Location, value));
        EXPECT_EQ(p.log, expect);

        p.log.clear();
        p.ecu[row.Location] = IsWord(row.kind) ? 4321 : 77;
        EXPECT_EQ(GetBy(p, row.GetName), IsWord(row.kind) ? 4321 : 77);
        EXPECT_EQ(p.log, (Log{Rd(row.Location, kind), e(row.Location, IsWord(row.kind) ? 4321 : 77)}));
        EXPECT_EQ(ImageValue(ImageOf(p, row.Location, row.kind), row.kind), IsWord(row.kind) ? 4321 : 77);
    }
}

// Every cell table at its four corners and one past them in each direction, off line
// and attached, with UpdateECU False and True.
TEST(AccessorExtWalk, CellsAtCornersAndOnePast)
{
    for (const Row &c : kRows) {
        if (!CellTable(c)) continue;
        SCOPED_TRACE(c.SetName);
        const bool word = IsWord(c.kind);
        const std::string kind = KindText(c.kind).toStdString();
        const uint32_t lastA = c.shape.columns - 1, lastB = c.shape.rows ? c.shape.rows - 1 : 7;  // 7: a one-row curve ignores R
        for (auto [a, b] : {std::pair{0u, 0u}, {lastA, 0u}, {0u, lastB}, {lastA, lastB}}) {
            SCOPED_TRACE(testing::Message() << "cell " << a << ", " << b);
            const uint32_t loc = c.Location + c.shape.step1 * a + (c.shape.rows ? c.shape.step2 * b : 0);
            for (bool attached : {false, true})
                for (bool update : {false, true}) {
                    ExtFakePort p;
                    p.attached = attached;
                    const auto before = Snapshot(p);
                    SetCell(p, c, uint8_t(a), uint8_t(b), word ? 0xA55A : 0x1FF, update);
                    EXPECT_FALSE(p.WriteError);
                    Log expect;
                    if (attached && (update || !c.rules.Has(fWhenAsked))) expect.push_back(W(loc, kind, word ? 0xA55A : 0x1FF));
                    expect.push_back(E(loc, word ? 0xA55A : 0x1FF));
                    EXPECT_EQ(p.log, expect);
                    EXPECT_EQ(Changed(before, Snapshot(p)), Bytes(loc, c.kind));
                    p.log.clear();
                    p.AlreadyReadFromECU = true;
                    EXPECT_EQ(GetCellBy(p, c.GetName, uint8_t(a), uint8_t(b)), word ? 0xA55A : 0xFF);
                    EXPECT_EQ(p.log, Log{e(loc, word ? 0xA55A : 0xFF)});
                }
        }
        // One past the table in each direction: nothing changes, failure is reported.
        std::vector<std::pair<uint32_t, uint32_t>> past{{c.shape.columns, 0}, {255, 0}};
        if (c.shape.rows) past.push_back({0, c.shape.rows});
        for (auto [a, b] : past) {
            SCOPED_TRACE(testing::Message() << "outside " << a << ", " << b);
            ExtFakePort p;
            p.attached = true;
            const auto before = Snapshot(p);
            SetCell(p, c, uint8_t(a), uint8_t(b), 1, true);
            EXPECT_TRUE(p.WriteError);
            EXPECT_TRUE(p.log.empty());
            EXPECT_TRUE(Changed(before, Snapshot(p)).empty());
            uint16_t v = 0xBEEF;
            GetCell(p, c, uint8_t(a), uint8_t(b), v);
            EXPECT_TRUE(p.ReadError);
            EXPECT_EQ(v, 0xBEEF);
            EXPECT_TRUE(p.log.empty());
        }
    }
}

// No two settings or cells share a byte, except the overlaid fields of the aux output
// records (outputs 1 to 8) and the two names of the load calibration curve.
TEST(AccessorExtWalk, TablesAndFieldsDoNotOverlap)
{
    std::map<size_t, std::string> owner;
    auto claim = [&](uint32_t loc, Kind k, const std::string &name) {
        for (size_t b : Bytes(loc, k)) {
            const auto [it, fresh] = owner.emplace(b, name);
            EXPECT_TRUE(fresh) << name << " and " << it->second << " share a byte at " << loc;
        }
    };
    auto auxRecord = [](uint32_t loc) { return loc >= 3552 && loc < 3552 + 8 * 48; };
    for (const Row &r : kRows) {
        if (r.form == Form::Value && IsEcuKind(r.kind) && !r.rules.Has(fLiveRam | fNoImage) && !auxRecord(r.Location))
            claim(r.Location, r.kind, r.GetName);
        if (!CellTable(r) && r.form != Form::Trans) continue;
        if (auxRecord(r.Location) || std::string_view(r.GetName) == "GetExtLoadCalibration") continue;
        for (uint32_t b = 0; b < (r.shape.rows ? r.shape.rows : 1); ++b)
            for (uint32_t a = 0; a < r.shape.columns; ++a)
                claim(*CellLocation(r, a, b), r.kind, r.GetName);
    }
    EXPECT_GT(owner.size(), 11 * 1536u + 2 * 576u);
}

// Cell addressing examples, each worked out by hand.
TEST(AccessorExtWalk, CellAddresses)
{
    struct Case { const char *name; uint8_t a, b; uint32_t loc; };
    for (const Case &c : {Case{"SetFuelMap1", 5, 2, 101}, Case{"SetIgnMap2", 47, 31, 15359},
                          Case{"SetMainETCMap", 17, 31, 63039}, Case{"SetEthETCMap", 0, 1, 63250},
                          Case{"SetICam1TempComp", 2, 1, 0x13F444}, Case{"SetECam2TempComp", 12, 8, 0x13F608},
                          Case{"SetAirTempCalibration", 3, 0, 3078}, Case{"SetBattVoltComp", 2, 0, 3458},
                          Case{"SetPostStart", 3, 1, 3387}, Case{"SetEthanolIgnComp", 10, 0, 4031},
                          Case{"SetIgnOverride", 23, 0, 16378}, Case{"SetKnockThres", 5, 0, 0x13F85A},
                          Case{"SetAuxOut3PWM", 25, 0, 3648 + 47}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellLocation(Cell(c.name), c.a, c.b), c.loc);
    }
    for (const Case &c : {Case{"SetFuelLoad", 31, 0, 15422}, Case{"SetFuelRPM", 47, 0, 15518},
                          Case{"SetIgnLoad", 0, 0, 15616}, Case{"SetIgnRPM", 47, 0, 15774}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellLocation(Cell(c.name), c.a, 0), c.loc);
    }
}
