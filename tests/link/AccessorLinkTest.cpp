// The generated accessors of the link against the simulator on loopback, and the
// name registry.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <string>

#include "LinkFixture.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRegistry.h"

using namespace quillon::accessors;
using quillon::ecusim::Request;
using quillon::ecusim::Space;

namespace {

// The single settings of the parameter block outside the aux output records, and
// the records' modes, that follow the plain pattern.
bool PlainRow(const Row &r)
{
    if (r.form != Form::Value || !IsEcuKind(r.kind) || r.Location >= kBlock3First) return false;
    if (r.Location >= 3552 && r.Location < 3552 + 8 * 48 && (r.Location - 3552) % 48 != 0) return false;
    return r.rules.chain.empty() && !r.rules.Has(fLiveRam | fNoImage) &&
           r.rules.value.kind != ValueRuleKind::TimingCap && r.rules.value.kind != ValueRuleKind::RestrictionCap;
}
bool GetBelow100(const Row &r) { return r.rules.getGate.kind == GateKind::Below; }

uint32_t Wire(uint32_t loc)
{
    if (loc >= 3072 && loc <= 4095) return loc + 0x13F000;
    if (loc >= 8192 && loc <= 16383) return loc + 0xFC000;
    return loc;
}

class AccessorLink : public LinkFixture
{
protected:
    std::vector<Request> Singles() const
    {
        std::vector<Request> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command >= 1 && e.Req.Command <= 8) out.push_back(e.Req);
        return out;
    }
};

// The row walk in shards, so CTest runs them side by side: every transaction waits
// at least one receive time-out (the drain before the request).
constexpr size_t kRowShards = 8;

class AccessorLinkRows : public AccessorLink, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST(AccessorLinkWalk, TheShardsCoverEveryPlainRow)
{
    // The rows whose write and read-back the shards check in full.
    size_t checked = 0;
    for (const Row &row : kRows) checked += PlainRow(row) && !GetBelow100(row) ? 1 : 0;
    EXPECT_GT(checked, 150u);
}

TEST_P(AccessorLinkRows, EveryRowWritesOnceAndReadsBack)
{
    int walked = 0;
    for (size_t index = GetParam(); index < std::size(kRows); index += kRowShards) {
        const Row &row = kRows[index];
        if (!PlainRow(row)) continue;
        SCOPED_TRACE(row.SetName);
        const TAccessorPair *pair = FindAccessor(row.SetName);
        ASSERT_NE(pair, nullptr);
        ASSERT_EQ(pair, FindAccessor(row.GetName));
        const bool word = IsWord(row.kind);
        const uint16_t value = word ? 1234 : 300;
        uint32_t sent = value;
        if (row.rules.value.kind == ValueRuleKind::Replace) sent = GetterValue(row.rules.value, value);
        if (row.rules.value.kind == ValueRuleKind::Fixed) sent = row.rules.value.a;
        if (row.rules.edgeSensor) sent = 1;  // the sensor types are 0 in a fresh image

        port.AlreadyReadFromECU = false;
        sim.ClearLog();
        (port.*(pair->Set))(value);
        EXPECT_FALSE(port.WriteError);
        auto reqs = Singles();
        ASSERT_EQ(reqs.size(), row.rules.Has(fReset) ? 2u : 1u);
        EXPECT_EQ(reqs[0].Command, word ? 7 : 5);
        EXPECT_EQ(reqs[0].Address, Wire(row.Location));
        EXPECT_EQ(reqs[0].Value, sent);
        if (row.rules.Has(fReset)) {
            EXPECT_EQ(reqs[1].Command, 5);
            EXPECT_EQ(reqs[1].Address, 0xFE238u);
            EXPECT_EQ(reqs[1].Value, 255u);
        }

        // The ECU changes its copy; the getter reads it, caches it and yields it.
        const uint16_t ecuValue = word ? 4321 : 77;
        if (word) sim.WriteWordBE(Space::OnChip, Wire(row.Location), ecuValue);
        else sim.WriteByte(Space::OnChip, Wire(row.Location), uint8_t(ecuValue));
        sim.ClearLog();
        uint16_t got = 0;
        (port.*(pair->Get))(got);
        if (GetBelow100(row)) continue;
        uint32_t want = ecuValue;
        if (row.rules.value.kind == ValueRuleKind::Replace) want = GetterValue(row.rules.value, want);
        EXPECT_FALSE(port.ReadError);
        EXPECT_EQ(got, want);
        // One read, repeated only when its reply came late.
        reqs = Singles();
        ASSERT_GE(reqs.size(), 1u);
        for (const Request &r : reqs) {
            EXPECT_EQ(r.Command, word ? 3 : 1);
            EXPECT_EQ(r.Address, Wire(row.Location));
        }
        EXPECT_EQ(ImageValue(ImageOf(port, row.Location, row.kind), row.kind), want);
        ++walked;
    }
    EXPECT_GT(walked, 0);
}

INSTANTIATE_TEST_SUITE_P(Link, AccessorLinkRows, ::testing::Range<size_t>(0, kRowShards));

TEST_F(AccessorLink, CylinderChangeSequence)
{
    port.ParameterImage[3468 - 3072] = 3;  // sequential
    port.ParameterImage[3483 - 3072] = 2;  // igniters
    quillon::SetU16LE(port.ParameterImage, 3998 - 3072, 60);
    port.SetNumberOfCylinders(4);
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(port.ParameterImage[3480 - 3072], 4);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const Request &r : Singles()) writes.emplace_back(r.Address - 0x13F000, r.Value);
    std::vector<std::pair<uint32_t, uint32_t>> expect{{3480, 4}};
    for (uint32_t k = 1; k <= 8; ++k) expect.emplace_back(3943 + k, k);
    for (uint32_t k = 5; k <= 8; ++k) expect.emplace_back(3943 + k, 0);
    expect.insert(expect.end(), {{3500, 4}, {3499, 15}, {3501, 0}, {3502, 150}, {3503, 36}, {8760 + 0xFC000 - 0x13F000, 255}});
    EXPECT_EQ(writes, expect);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13F000 + 3502), 150);
}

TEST_F(AccessorLink, TriggerEdgeRestartsTheEcu)
{
    port.SetTriggerEdge(0);
    const auto reqs = Singles();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Address, 0x13F000u + 3471);
    EXPECT_EQ(reqs[0].Value, 1u);
    EXPECT_EQ(reqs[1].Address, 0xFE238u);
}

TEST_F(AccessorLink, LoadSourceAndRestrictionReachTheLink)
{
    port.SetLoadSource1(5);
    EXPECT_EQ(port.ECULoadSource(), 5);
    port.SetSoftRevlimit(9000);
    EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 3426 - 3072), 9000);  // no restriction known
}

TEST_F(AccessorLink, FailedWriteReportsThroughTheEvent)
{
    std::vector<std::tuple<uint32_t, uint32_t, bool>> events;
    port.OnAfterWriteToMem = [&](uint32_t m, uint32_t v, bool ok) { events.emplace_back(m, v, ok); };
    quillon::ecusim::Faults f;
    f.Silent = true;
    sim.SetFaults(f);
    port.SetDecellCut(3);
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(port.ParameterImage[3479 - 3072], 3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_tuple(3479u, 3u, false));
}

TEST(AccessorRegistry, EveryNameResolvesToItsPair)
{
    std::set<std::string> names;
    for (const TAccessorPair &p : AccessorPairs()) {
        if (*p.SetName) {
            EXPECT_TRUE(p.Set || p.SetCell || p.SetPoint || p.SetTrans) << p.SetName;
            EXPECT_EQ(FindAccessor(p.SetName), &p);
            EXPECT_TRUE(names.insert(p.SetName).second) << p.SetName;
        }
        if (*p.GetName) {
            EXPECT_TRUE(p.Get || p.GetCell || p.GetPoint || p.GetTrans) << p.GetName;
            EXPECT_EQ(FindAccessor(p.GetName), &p);
            EXPECT_TRUE(names.insert(p.GetName).second) << p.GetName;
        }
    }
    EXPECT_EQ(FindAccessor("SetNoSuchThing"), nullptr);
    // Irregular spellings stay as they are.
    EXPECT_NE(FindAccessor("GettwoStepMiss"), nullptr);
    EXPECT_NE(FindAccessor("SetIgnOuput3cyl"), nullptr);
    EXPECT_NE(FindAccessor("GetDigInGearCutreset"), nullptr);

    // The registry holds exactly the checked-in expected names (both lists).
    std::set<std::string> expected;
    for (const char *list : {"accessor_names.txt", "accessor_names_maps.txt"}) {
        const auto file = std::filesystem::path(__FILE__).parent_path() / "data" / list;
        std::ifstream in(file);
        ASSERT_TRUE(in.good()) << file;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) expected.insert(line);
    }
    EXPECT_EQ(names, expected);
}

TEST(AccessorRules, RestrictionLevelOfTheLinkCapsRevLimits)
{
    struct RestrictedPort : TVykComPort {
        void SetLevel(uint8_t Level) { FECUPELLAM = Level; }
    } port;
    port.SetLevel(220);
    port.SetSoftRevlimitA(7000);
    EXPECT_EQ(quillon::GetU16LE(port.ParameterImage, 4008 - 3072), 5800);
    EXPECT_FALSE(port.WriteError);
}
