// The name registry of TVykComPort: every expected name, both ways; a walk through
// the registry's member pointers off line; a few accessors end to end against the
// simulator.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "LinkFixture.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRegistry.h"

using namespace quillon::accessors;
using quillon::ecusim::Space;

namespace {

std::set<std::string> ReadList(const char *file)
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / file;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

bool HasSetter(const TAccessorPair &p) { return p.Set || p.SetCell || p.SetPoint || p.SetTrans; }
bool HasGetter(const TAccessorPair &p) { return p.Get || p.GetCell || p.GetPoint || p.GetTrans; }

const Row *CellNamed(std::string_view name)
{
    for (const Row &c : kRows)
        if (name == c.SetName && (c.form == Form::Cell || c.form == Form::Point) && c.kind != Kind::PC) return &c;
    return nullptr;
}

// The single values of the aux output records (their modes aside) and of blocks 2 and 3.
bool ExtRow(const Row &r)
{
    if (r.form != Form::Value || !IsEcuKind(r.kind)) return false;
    const bool record = r.Location >= 3552 && r.Location < 3552 + 8 * 48 && (r.Location - 3552) % 48 != 0;
    return record || r.Location >= kBlock3First;
}

} // namespace

TEST(AccessorRegistryExt, HoldsExactlyTheExpectedNames)
{
    auto expected = ReadList("accessor_names.txt");
    const auto maps = ReadList("accessor_names_maps.txt");
    expected.insert(maps.begin(), maps.end());

    std::set<std::string> registry;
    for (const TAccessorPair &p : AccessorPairs()) {
        if (*p.SetName) {
            registry.insert(p.SetName);
            EXPECT_TRUE(HasSetter(p)) << p.SetName << " has no member";
        }
        if (*p.GetName) {
            registry.insert(p.GetName);
            EXPECT_TRUE(HasGetter(p)) << p.GetName << " has no member";
        }
    }
    for (const auto &n : expected) {
        EXPECT_TRUE(registry.count(n)) << "missing accessor " << n;
        EXPECT_NE(FindAccessor(n), nullptr) << n;
    }
    for (const auto &n : registry) EXPECT_TRUE(expected.count(n)) << "unexpected accessor " << n;
    EXPECT_EQ(registry.size(), 1307u);
    EXPECT_EQ(FindAccessor("GetBatVoltComp"), FindAccessor("SetBattVoltComp"));
    EXPECT_EQ(FindAccessor("GetICamstop")->SetName, std::string("SetICamStop"));
}

// Off line every accessor of the maps, aux and block lists stores into the image and
// reads the value back through the registry's member pointers; a cell one past its
// table is refused.
TEST(AccessorRegistryExt, WalkOffLine)
{
    const auto names = ReadList("accessor_names_maps.txt");
    int walked = 0;
    for (const TAccessorPair &pair : AccessorPairs()) {
        if (!*pair.SetName || !names.count(pair.SetName)) continue;
        SCOPED_TRACE(pair.SetName);
        TVykComPort port;
        port.VersionBlockImage[0] = 180;
        int events = 0;
        bool lastOk = false;
        port.OnAfterWriteToMem = [&](uint32_t, uint32_t, bool ok) { ++events; lastOk = ok; };
        if (pair.Set) {
            (port.*pair.Set)(0x0102);
            uint16_t v = 0;
            (port.*pair.Get)(v);
            EXPECT_EQ(v & 0xFF, 0x02);
            EXPECT_GE(events, 1);
        } else if (pair.SetCell) {
            (port.*pair.SetCell)(0, 0, 0x0102, true);
            uint16_t v = 0;
            (port.*pair.GetCell)(0, 0, v);
            EXPECT_EQ(v & 0xFF, 0x02);
            if (const Row *c = CellNamed(pair.SetName)) {
                (port.*pair.SetCell)(uint8_t(c->shape.columns), 0, 9, true);
                EXPECT_TRUE(port.WriteError);
            }
        } else if (pair.SetPoint) {
            (port.*pair.SetPoint)(1, 0xFFFF, false);
            uint16_t v = 0;
            (port.*pair.GetPoint)(1, v);
            EXPECT_EQ(v, 0xFFFF);
        } else if (pair.SetTrans) {
            (port.*pair.SetTrans)(10, 0, 0, 147.9f, true);
            float v = 0;
            (port.*pair.GetTrans)(10, 0, 0, v);
            EXPECT_EQ(v, 147.0f);
        } else {
            ADD_FAILURE() << "no setter";
        }
        ++walked;
    }
    EXPECT_EQ(walked, 902 / 2);
}

class AccessorEndToEnd : public LinkFixture {};

TEST_F(AccessorEndToEnd, CellsAndChainsOnTheWire)
{
    // A map cell with UpdateECU: an off-chip byte write at the cell's location.
    port.SetFuelMap1(5, 2, 90, true);
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 101), 90);
    // Without UpdateECU nothing goes out.
    sim.ClearLog();
    port.SetFuelMap1(6, 2, 91, false);
    EXPECT_EQ(sim.RequestLog().size(), 0u);
    EXPECT_EQ(port.MapImage[102], 91);

    // Knock threshold word at its full address; read back from the ECU.
    port.SetKnockThres(5, 0, 900, false);
    EXPECT_FALSE(port.WriteError);
    port.OnChipBlock2Image[0x5A] = 0;
    port.OnChipBlock2Image[0x5B] = 0;
    uint16_t v = 0;
    port.GetKnockThres(5, 0, v);
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(v, 900);
    EXPECT_EQ(port.OnChipBlock2Image[0x5A] | port.OnChipBlock2Image[0x5B] << 8, 900);

    // Control motor 1 puts the throttle motor drivers in stepper mode.
    sim.ClearLog();
    port.SetAuxOut2ContMotor(1);
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13F424), 4);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13F000 + 3622), 1);

    // A curve cell goes out whatever UpdateECU says; a cell past the curve does not.
    sim.ClearLog();
    port.SetEthanolIgnComp(10, 0, 33, false);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 0x13F000 + 4031), 33);
    const size_t sent = sim.RequestLog().size();
    port.SetEthanolIgnComp(11, 0, 44, false);
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(sim.RequestLog().size(), sent);
    EXPECT_EQ(port.ParameterImage[4032 - 3072], 0);

    // A lambda transfer point read from the ECU.
    sim.WriteByte(Space::OnChip, 0x13F8B2, 147);
    float f = 0;
    port.GetAFRTrans(2, 0, 0, f);
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(f, 147.0f);
}

namespace {
uint32_t Wire(uint32_t loc, Kind k)
{
    if (IsOnChip(k) && loc >= 3072 && loc <= 4095) return loc + 0x13F000;
    return loc;
}
uint8_t WriteCommand(Kind k) { return k == Kind::ON8 ? 5 : k == Kind::ON16 ? 7 : k == Kind::OFF8 ? 6 : 8; }
uint8_t ReadCommand(Kind k) { return k == Kind::ON8 ? 1 : k == Kind::ON16 ? 3 : k == Kind::OFF8 ? 2 : 4; }

std::vector<quillon::ecusim::Request> Singles(const quillon::ecusim::EcuSim &sim)
{
    std::vector<quillon::ecusim::Request> out;
    for (const auto &e : sim.RequestLog())
        if (e.Req.Command >= 1 && e.Req.Command <= 8) out.push_back(e.Req);
    return out;
}
} // namespace

// Every single-value row of the aux records and blocks 2 and 3 writes once (plus the
// restart of the pulse-input modes) and reads back what the ECU holds.
TEST_F(AccessorEndToEnd, EveryFieldWritesOnceAndReadsBack)
{
    int walked = 0, ext = 0;
    for (const Row &row : kRows) ext += ExtRow(row) ? 1 : 0;
    for (const Row &row : kRows) {
        if (!ExtRow(row) || !row.rules.chain.empty()) continue;
        SCOPED_TRACE(row.SetName);
        const TAccessorPair *pair = FindAccessor(row.SetName);
        ASSERT_NE(pair, nullptr);
        ASSERT_NE(pair->Set, nullptr);
        const bool word = IsWord(row.kind);
        sim.ClearLog();
        (port.*(pair->Set))(word ? 1234 : 200);
        EXPECT_FALSE(port.WriteError);
        auto reqs = Singles(sim);
        ASSERT_EQ(reqs.size(), row.rules.Has(fReset) ? 2u : 1u);
        EXPECT_EQ(reqs[0].Command, WriteCommand(row.kind));
        EXPECT_EQ(reqs[0].Address, Wire(row.Location, row.kind));
        EXPECT_EQ(reqs[0].Value, word ? 1234u : 200u);

        const uint32_t wire = Wire(row.Location, row.kind);
        if (word) sim.WriteWordBE(Space::OnChip, wire, 4321);
        else sim.WriteByte(Space::OnChip, wire, 77);
        sim.ClearLog();
        uint16_t got = 0;
        (port.*(pair->Get))(got);
        EXPECT_FALSE(port.ReadError);
        EXPECT_EQ(got, word ? 4321 : 77);
        // One read, repeated only when its reply came late.
        reqs = Singles(sim);
        ASSERT_GE(reqs.size(), 1u);
        for (const auto &r : reqs) {
            EXPECT_EQ(r.Command, ReadCommand(row.kind));
            EXPECT_EQ(r.Address, wire);
        }
        EXPECT_EQ(ImageValue(ImageOf(port, row.Location, row.kind), row.kind), word ? 4321 : 77);
        ++walked;
    }
    EXPECT_EQ(walked, ext - 10);
}

// Every cell table at its first and last cell, with UpdateECU True, on the wire and back.
TEST_F(AccessorEndToEnd, EveryCellTableAtItsCorners)
{
    port.VersionBlockImage[0] = 180;  // the model byte some setters gate on
    for (const Row &c : kRows) {
        if (!CellNamed(c.SetName)) continue;
        SCOPED_TRACE(c.SetName);
        const TAccessorPair *pair = FindAccessor(c.SetName);
        ASSERT_NE(pair, nullptr);
        const bool word = IsWord(c.kind);
        const Space space = IsOnChip(c.kind) ? Space::OnChip : Space::OffChip;
        for (auto [a, b] : {std::pair{0u, 0u}, {c.shape.columns - 1, c.shape.rows ? c.shape.rows - 1 : 0}}) {
            const uint32_t loc = *CellLocation(c, a, b);
            sim.ClearLog();
            const uint16_t value = word ? 0x0ABC : 0xC3;
            if (pair->SetCell) (port.*(pair->SetCell))(uint8_t(a), uint8_t(b), value, true);
            else (port.*(pair->SetPoint))(uint8_t(a), value, true);
            EXPECT_FALSE(port.WriteError);
            auto reqs = Singles(sim);
            ASSERT_EQ(reqs.size(), 1u);
            EXPECT_EQ(reqs[0].Command, WriteCommand(c.kind));
            EXPECT_EQ(reqs[0].Address, Wire(loc, c.kind));

            if (word) sim.WriteWordBE(space, Wire(loc, c.kind), 0x1357);
            else sim.WriteByte(space, Wire(loc, c.kind), 0x5A);
            uint16_t got = 0;
            if (pair->GetCell) (port.*(pair->GetCell))(uint8_t(a), uint8_t(b), got);
            else (port.*(pair->GetPoint))(uint8_t(a), got);
            EXPECT_FALSE(port.ReadError);
            EXPECT_EQ(got, word ? 0x1357 : 0x5A);
        }
    }
}
