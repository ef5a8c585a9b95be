// Every named accessor against the checked-in list of where it reads and writes
// (data/accessor_locations.txt), written down independently of the row files:
// the list against the registry and against the engine's rows, both ways, and then
// each accessor run through the registry's member pointer on a link with no ECU,
// watching which image bytes change and which location its event reports. Cell
// tables are checked at their first and their last cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "VykComPort.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRegistry.h"

using namespace quillon::accessors;

namespace {

struct Expected {
    std::string location;  // as written; "-" for none
    std::string kind;      // ON8, ON16, OFF8, OFF16, VERSION, PC, NONE
    uint32_t count1 = 0, count2 = 0;  // table shape; 0 for single values
    uint32_t last = 0;                // location of the last cell
    bool table = false;
    uint32_t Loc() const { return uint32_t(std::stoul(location, nullptr, 0)); }
};

std::map<std::string, Expected> ReadLocations()
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / "accessor_locations.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::map<std::string, Expected> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name, shape, last;
        Expected e;
        s >> name >> e.location >> e.kind >> shape >> last;
        if (!shape.empty()) {
            e.table = true;
            const auto x = shape.find('x');
            e.count1 = uint32_t(std::stoul(shape.substr(0, x)));
            e.count2 = x == std::string::npos ? 0 : uint32_t(std::stoul(shape.substr(x + 1)));
            e.last = uint32_t(std::stoul(last, nullptr, 0));
        }
        EXPECT_TRUE(out.emplace(name, e).second) << "listed twice: " << name;
    }
    return out;
}

const std::map<std::string, Expected> &Locations()
{
    static const auto m = ReadLocations();
    return m;
}

const Expected *Find(const std::string &name)
{
    const auto it = Locations().find(name);
    return it == Locations().end() ? nullptr : &it->second;
}

std::string KindString(Kind k) { return KindText(k).toStdString(); }

// The row behind a name.
const Row *RowNamed(std::string_view name)
{
    for (const Row &r : kRows)
        if ((*r.GetName && name == r.GetName) || (*r.SetName && name == r.SetName)) return &r;
    return nullptr;
}

// ---------------------------------------------------------------- the images

// One byte of an image: which image and where in it.
using Place = std::pair<std::string, size_t>;

constexpr uint8_t kFill = 0xA5;

struct OffLinePort : TVykComPort {
    struct Event {
        uint32_t loc, value;
        bool ok;
    };
    std::vector<Event> writes, reads;

    explicit OffLinePort(uint16_t model = 180)
    {
        quillon::LinkConfig cfg;
        cfg.ResetDelayMs = 0;  // rule setters restart the ECU, off line too
        SetLinkConfig(cfg);
        SetUnitType(model);
        ParameterImage.fill(kFill);
        OnChipBlock2Image.fill(kFill);
        OnChipBlock3Image.fill(kFill);
        MapImage.fill(kFill);
        VersionBlockImage.fill(kFill);
        VersionBlockImage[0] = uint8_t(model);  // the model byte some setters look at
        OnAfterWriteToMem = [this](uint32_t l, uint32_t v, bool ok) { writes.push_back({l, v, ok}); };
        OnAfterReadFromMem = [this](uint32_t l, uint32_t v, bool ok) { reads.push_back({l, v, ok}); };
    }

    std::map<Place, uint8_t> Snapshot() const
    {
        std::map<Place, uint8_t> s;
        auto add = [&](const char *name, const auto &img) {
            for (size_t i = 0; i < img.size(); ++i)
                if (img[i] != kFill) s[{name, i}] = img[i];
        };
        add("param", ParameterImage);
        add("block2", OnChipBlock2Image);
        add("block3", OnChipBlock3Image);
        add("map", MapImage);
        add("version", VersionBlockImage);
        add("target", TargetMapTable);
        add("actual", ActualMapTable);
        for (size_t i = 0; i < CalibrationWorkTable.size(); ++i)
            if (CalibrationWorkTable[i] != 0) s[{"calibration", i}] = uint8_t(CalibrationWorkTable[i]);
        return s;
    }

    uint8_t *At(const Place &p)
    {
        if (p.first == "param") return &ParameterImage.at(p.second);
        if (p.first == "block2") return &OnChipBlock2Image.at(p.second);
        if (p.first == "block3") return &OnChipBlock3Image.at(p.second);
        return &MapImage.at(p.second);
    }
};

// The image byte a location of a kind lives in (nothing for RAM): the link's map of
// its images, written out here rather than taken from the engine.
std::optional<Place> PlaceOf(uint32_t loc, const std::string &kind)
{
    if (kind == "OFF8" || kind == "OFF16") return Place{"map", loc};
    if (loc >= 3072 && loc <= 4095) return Place{"param", loc - 3072};
    if (loc >= 0x13F800 && loc <= 0x13FBFF) return Place{"block2", loc - 0x13F800};
    if (loc >= 0x13F400 && loc <= 0x13F7FF) return Place{"block3", loc - 0x13F400};
    return std::nullopt;
}

bool Word(const std::string &kind) { return kind == "ON16" || kind == "OFF16"; }

// Positions that differ between two snapshots.
std::set<Place> Changed(const std::map<Place, uint8_t> &a, const std::map<Place, uint8_t> &b)
{
    std::set<Place> d;
    for (const auto &[p, v] : a)
        if (!b.count(p) || b.at(p) != v) d.insert(p);
    for (const auto &[p, v] : b)
        if (!a.count(p)) d.insert(p);
    return d;
}

// The bytes a write of 37 (0x0025) at loc must change: its byte, and for a word the
// high byte (0x00 over the fill) as well.
std::set<Place> Written(uint32_t loc, const std::string &kind)
{
    const auto p = PlaceOf(loc, kind);
    if (!p) return {};
    std::set<Place> s{*p};
    if (Word(kind)) s.insert({p->first, p->second + 1});
    return s;
}

constexpr uint16_t kValue = 37;

} // namespace

// ---------------------------------------------------------------- the list both ways

TEST(AccessorLocation, TheListNamesEveryAccessorOfTheRegistryAndNoOther)
{
    std::set<std::string> registry;
    for (const TAccessorPair &p : AccessorPairs()) {
        if (*p.SetName) registry.insert(p.SetName);
        if (*p.GetName) registry.insert(p.GetName);
    }
    for (const auto &[name, e] : Locations()) {
        EXPECT_TRUE(registry.count(name)) << "listed but no accessor: " << name;
        EXPECT_NE(FindAccessor(name), nullptr) << name;
    }
    for (const auto &name : registry) EXPECT_TRUE(Locations().count(name)) << "accessor not listed: " << name;
    EXPECT_EQ(Locations().size(), registry.size());
}

TEST(AccessorLocation, EveryEngineRowHasTheListedLocationKindAndShape)
{
    std::set<std::string> seen;
    auto check = [&](const char *name, uint32_t loc, const std::string &kind) {
        if (!*name) return;
        SCOPED_TRACE(name);
        seen.insert(name);
        const Expected *e = Find(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Loc(), loc);
        EXPECT_EQ(e->kind, kind);
    };
    for (const Row &r : kRows) {
        if (r.kind == Kind::NONE) {
            seen.insert(r.GetName);
            const Expected *e = Find(r.GetName);
            ASSERT_NE(e, nullptr) << r.GetName;
            EXPECT_EQ(e->kind, "NONE") << r.GetName;
            continue;
        }
        if (!IsEcuKind(r.kind)) continue;
        if (r.form == Form::Value) {
            check(r.SetName, r.Location, KindString(r.kind));
            check(r.GetName, r.Location, KindString(r.kind));
            continue;
        }
        for (const char *name : {r.SetName, r.GetName}) {
            check(name, r.Location, KindString(r.kind));
            const Expected *e = Find(name);
            if (!e) continue;
            SCOPED_TRACE(name);
            EXPECT_TRUE(e->table);
            EXPECT_EQ(r.shape.columns, e->count1);
            EXPECT_EQ(r.form == Form::Trans ? 0 : r.shape.rows, e->count2);
            EXPECT_EQ(CellLocation(r, e->count1 - 1, e->count2 ? e->count2 - 1 : 0), std::optional<uint32_t>(e->last));
        }
    }
    // Every listed ECU location belongs to a row.
    for (const auto &[name, e] : Locations()) {
        if (e.kind.starts_with("ON") || e.kind.starts_with("OFF")) {
            EXPECT_TRUE(seen.count(name)) << "no engine row for " << name;
        }
    }
}

// ---------------------------------------------------------------- behaviour off line

// Single-value setters and getters through the registry's member pointers: a setter
// of 37 changes exactly its own bytes (a word also its high byte) and reports its
// location last; a getter yields its own byte or word and reports its location.
TEST(AccessorLocation, SingleValuesTouchTheirListedBytes)
{
    int setters = 0, getters = 0;
    for (const TAccessorPair &pair : AccessorPairs()) {
        if (pair.Set) {
            const Expected *e = Find(pair.SetName);
            ASSERT_NE(e, nullptr) << pair.SetName;
            if (e->kind == "VERSION") continue;  // the clock: see below
            SCOPED_TRACE(pair.SetName);
            const Row *row = RowNamed(pair.SetName);
            ASSERT_NE(row, nullptr);
            // A setter whose rules chain other setters may change their bytes too.
            const bool chained = !row->rules.chain.empty();
            OffLinePort port;
            const auto before = port.Snapshot();
            (port.*pair.Set)(kValue);
            const auto changed = Changed(before, port.Snapshot());
            // Live RAM switches and the image-less setting keep no image byte.
            const bool imageless = row->rules.Has(fLiveRam | fNoImage);
            const auto own = imageless ? std::set<Place>{} : Written(e->Loc(), e->kind);
            if (chained) {
                for (const Place &p : own) EXPECT_TRUE(changed.count(p)) << p.first << " " << p.second;
                const auto p = PlaceOf(e->Loc(), e->kind);
                if (!Word(e->kind) && p) {
                    EXPECT_FALSE(changed.count({p->first, p->second + 1})) << "a word written";
                }
            } else {
                EXPECT_EQ(changed, own);
            }
            ASSERT_FALSE(port.writes.empty());
            EXPECT_EQ(port.writes.back().loc, e->Loc());
            if (!chained) {
                EXPECT_EQ(port.writes.size(), 1u);
            }
            ++setters;
        }
        if (pair.Get) {
            const Expected *e = Find(pair.GetName);
            ASSERT_NE(e, nullptr) << pair.GetName;
            SCOPED_TRACE(pair.GetName);
            const Row *row = RowNamed(pair.GetName);
            ASSERT_NE(row, nullptr);
            OffLinePort port(row->rules.getGate.kind == GateKind::Below ? 80 : 180);
            uint16_t v = 0xBEEF;
            if (e->kind == "NONE") {
                (port.*pair.Get)(v);
                EXPECT_EQ(v, 0xBEEF);
                EXPECT_TRUE(port.reads.empty());
                ++getters;
                continue;
            }
            const auto p = PlaceOf(e->Loc(), e->kind);
            const bool image = p && !row->rules.Has(fNoImage);
            if (image) {
                *port.At(*p) = 0x25;
                *port.At({p->first, p->second + 1}) = 0x01;
            }
            (port.*pair.Get)(v);
            const uint16_t expect = !image ? 0 : Word(e->kind) ? 0x0125 : 0x25;
            EXPECT_EQ(v, expect);
            ASSERT_EQ(port.reads.size(), 1u);
            EXPECT_EQ(port.reads[0].loc, e->Loc());
            ++getters;
        }
    }
    EXPECT_GT(setters, 500);
    EXPECT_GT(getters, 500);
}

// Cell, point and lambda-curve accessors at their first and last cell: the setter
// changes exactly the listed bytes; the getter yields them.
TEST(AccessorLocation, TablesReachTheirListedFirstAndLastCells)
{
    int tables = 0;
    for (const TAccessorPair &pair : AccessorPairs()) {
        if (!pair.SetCell && !pair.SetPoint && !pair.SetTrans) continue;
        const Expected *se = Find(pair.SetName);
        const Expected *ge = Find(pair.GetName);
        ASSERT_TRUE(se && ge) << pair.SetName;
        if (se->kind == "PC") continue;  // below
        SCOPED_TRACE(pair.SetName);
        ASSERT_TRUE(se->table && ge->table);
        const uint8_t lastA = uint8_t(se->count1 - 1), lastB = uint8_t(se->count2 ? se->count2 - 1 : 0);
        for (const auto &[a, b, loc] : {std::tuple{uint8_t(0), uint8_t(0), se->Loc()}, std::tuple{lastA, lastB, se->last}}) {
            SCOPED_TRACE(testing::Message() << "cell " << int(a) << "," << int(b));
            OffLinePort port;
            const auto before = port.Snapshot();
            if (pair.SetCell) (port.*pair.SetCell)(a, b, kValue, true);
            else if (pair.SetPoint) (port.*pair.SetPoint)(a, kValue, true);
            else (port.*pair.SetTrans)(a, b, 0, float(kValue), true);
            EXPECT_EQ(Changed(before, port.Snapshot()), Written(loc, se->kind));
            ASSERT_EQ(port.writes.size(), 1u);
            EXPECT_EQ(port.writes[0].loc, loc);
        }
        // The getter: at its own first and last cell.
        const uint8_t glastA = uint8_t(ge->count1 - 1), glastB = uint8_t(ge->count2 ? ge->count2 - 1 : 0);
        for (const auto &[a, b, loc] : {std::tuple{uint8_t(0), uint8_t(0), ge->Loc()}, std::tuple{glastA, glastB, ge->last}}) {
            SCOPED_TRACE(testing::Message() << "get cell " << int(a) << "," << int(b));
            OffLinePort port;
            const auto p = PlaceOf(loc, ge->kind);
            ASSERT_TRUE(p);
            *port.At(*p) = 0x25;
            *port.At({p->first, p->second + 1}) = 0x01;
            const uint16_t expect = Word(ge->kind) ? 0x0125 : 0x25;
            if (pair.GetTrans) {
                float v = -1;
                (port.*pair.GetTrans)(a, b, 0, v);
                EXPECT_EQ(v, float(expect));
            } else {
                uint16_t v = 0xBEEF;
                if (pair.GetCell) (port.*pair.GetCell)(a, b, v);
                else (port.*pair.GetPoint)(a, v);
                EXPECT_EQ(v, expect);
            }
            ASSERT_EQ(port.reads.size(), 1u);
            EXPECT_EQ(port.reads[0].loc, loc);
        }
        ++tables;
    }
    int ecuTables = 0;
    for (const Row &r : kRows) ecuTables += r.form != Form::Value && r.kind != Kind::PC ? 1 : 0;
    EXPECT_EQ(tables, ecuTables);
}

// The clock setters write their BCD byte of the version block and nothing else; the
// PC-side tables touch no ECU image.
TEST(AccessorLocation, ClockBytesAndPcTables)
{
    int clock = 0;
    for (const TAccessorPair &pair : AccessorPairs()) {
        const Expected *e = Find(pair.SetName);
        if (!e) continue;
        SCOPED_TRACE(pair.SetName);
        OffLinePort port;
        const auto before = port.Snapshot();
        if (e->kind == "VERSION") {
            ASSERT_TRUE(pair.Set);
            const bool year = std::string(pair.SetName) == "SetRTCYear";
            (port.*pair.Set)(year ? 2037 : 37);
            EXPECT_EQ(Changed(before, port.Snapshot()), (std::set<Place>{{"version", e->Loc()}}));
            EXPECT_EQ(port.VersionBlockImage[e->Loc()], 0x37);
            ++clock;
        } else if (e->kind == "PC") {
            ASSERT_TRUE(pair.SetCell && pair.GetCell);
            EXPECT_EQ(e->location, "-");
            (port.*pair.SetCell)(1, 1, kValue, true);
            const auto changed = Changed(before, port.Snapshot());
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_TRUE(changed.begin()->first == "target" || changed.begin()->first == "actual" ||
                        changed.begin()->first == "calibration");
            uint16_t v = 0;
            (port.*pair.GetCell)(1, 1, v);
            EXPECT_EQ(v, kValue);
        }
    }
    EXPECT_EQ(clock, 5);
}
