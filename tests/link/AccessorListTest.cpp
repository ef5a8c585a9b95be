// The accessor registry against the one checked-in list of every named accessor
// (data/accessor_list.txt): name, call form, location, kind, shape, last cell and
// rules, compared both ways; name look-up; and what the list says of the ECU's
// memory: areas, bytes owned by one setting only, and the 16-bit words the block
// transfers turn round. Set QUILLON_WRITE_ACCESSOR_LIST to a file name to get the
// registry's own list written there (to review a deliberate change).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AccessorList.h"
#include "VykComPort.h"
#include "accessors/AccessorEngine.h"
#include "accessors/AccessorRegistry.h"

using namespace quillon::accessors;

namespace {

// One line of the list, as its whitespace-separated fields.
struct Line {
    std::string name, form, location, kind, shape, last, rules;
    std::string Text() const
    {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%-28s %-5s %-8s %-7s %-5s %-8s %s", name.c_str(), form.c_str(),
                      location.c_str(), kind.c_str(), shape.c_str(), last.c_str(), rules.c_str());
        return buf;
    }
    std::string Key() const { return name + " " + form + " " + location + " " + kind + " " + shape + " " + last + " " + rules; }
};

std::string Loc(uint32_t loc)
{
    if (loc < 0x100000) return std::to_string(loc);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", loc);
    return buf;
}

std::string Join(const std::vector<std::string> &parts, const char *sep)
{
    std::string s;
    for (const auto &p : parts) s += (s.empty() ? "" : sep) + p;
    return s;
}

// ---------------------------------------------------------------- the registry's list

std::string GateText(const Gate &g)
{
    std::string t = g.kind == GateKind::AtLeast ? "min" : g.kind == GateKind::Below ? "below" : "not";
    t += std::to_string(g.model);
    if (g.clearFirst) t += ":clear";
    if (g.source == ModelSource::VersionBlock) t += "@version";
    return t;
}

std::string ValueRuleText(const ValueRule &v)
{
    const auto n = [](uint32_t x) { return std::to_string(x); };
    switch (v.kind) {
    case ValueRuleKind::None: return {};
    case ValueRuleKind::Replace: return "replace=" + n(v.a) + ".." + n(v.b) + ":" + n(v.c);
    case ValueRuleKind::Fixed: return "fixed=" + n(v.a);
    case ValueRuleKind::Swap: return "swap=" + n(v.a) + ":" + n(v.b);
    case ValueRuleKind::Minus: return "minus=" + n(v.a);
    case ValueRuleKind::CylOutput: return "cylout=" + n(v.a);
    case ValueRuleKind::TimingCap: return "cap=timing";
    case ValueRuleKind::RestrictionCap: return "cap=restriction";
    case ValueRuleKind::Igniters: return "igniters";
    }
    return "?";
}

std::string StepText(const Step &s)
{
    std::vector<std::string> when;
    const When &w = s.when;
    if (w.model1) when.push_back("m" + std::to_string(w.model1) + "|" + std::to_string(w.model2));
    if (w.lo == w.hi) when.push_back("v" + std::to_string(w.lo));
    else if (w.lo != 0 || w.hi != 0xFFFF) when.push_back("v" + std::to_string(w.lo) + ".." + std::to_string(w.hi));
    if (w.paramLoc) when.push_back("P" + std::to_string(w.paramLoc) + "=" + std::to_string(w.paramValue));
    if (w.attached) when.push_back("attached");
    if (w.ownWriteOk) when.push_back("ok");
    const std::string arg = s.ownValue ? "v" : std::to_string(s.value);
    std::string action;
    switch (s.action) {
    case Action::SetRow: action = std::string(kRows[s.target].SetName) + "(" + arg + ")"; break;
    case Action::CylindersInitialisation: action = "SetCylindersInitialisation()"; break;
    case Action::IgnitionCutTable: action = "Setignitioncuttable(" + arg + ")"; break;
    }
    return (s.first ? "first:" : "") + (when.empty() ? "" : Join(when, "&") + "?") + action;
}

std::string RulesOf(const Row &row, bool set)
{
    const Rules &r = row.rules;
    std::vector<std::string> t;
    const Gate &gate = set ? r.setGate : r.getGate;
    if (gate.kind != GateKind::Open) t.push_back((set ? "setgate=" : "getgate=") + GateText(gate));
    if (r.modeLoc && (set || r.Has(fModeGateGet))) t.push_back("modegate=" + std::to_string(r.modeLoc));
    if (set && r.Has(fWhenAsked)) t.push_back("update=asked");
    if (set || r.value.kind == ValueRuleKind::Replace)
        if (const auto v = ValueRuleText(r.value); !v.empty()) t.push_back(v);
    if (set && r.edgeSensor) t.push_back("edge=" + std::to_string(r.edgeSensor));
    if (set && r.Has(fReset)) t.push_back("reset");
    if (r.Has(fLoadSource)) t.push_back("loadsource");
    if (r.Has(fLiveRam)) t.push_back("liveram");
    if (r.Has(fNoImage)) t.push_back("noimage");
    if (set && !r.chain.empty()) {
        std::vector<std::string> steps;
        for (const Step &s : r.chain) steps.push_back(StepText(s));
        t.push_back("then=" + Join(steps, ";"));
    }
    if (set && r.Has(fResetLast)) t.push_back("resetlast");
    return t.empty() ? "-" : Join(t, ",");
}

Line LineOf(const TAccessorPair &pair, const Row &row, bool set)
{
    Line l;
    l.name = set ? pair.SetName : pair.GetName;
    l.form = (pair.SetCell || pair.GetCell)     ? "cell"
             : (pair.SetPoint || pair.GetPoint) ? "point"
             : (pair.SetTrans || pair.GetTrans) ? "trans"
                                                : "value";
    const bool located = pair.AccessKind != Kind::PC && pair.AccessKind != Kind::NONE;
    l.location = located ? Loc(pair.Location) : "-";
    l.kind = KindName(pair.AccessKind);
    l.shape = std::to_string(pair.Columns) + "x" + std::to_string(pair.Rows);
    const bool table = pair.Columns * pair.Rows > 1;
    l.last = table && located ? Loc(*CellLocation(row, pair.Columns - 1u, pair.Rows - 1u)) : "-";
    l.rules = RulesOf(row, set);
    return l;
}

// Pair k of the registry is row k of the table.
std::vector<Line> RegistryList()
{
    std::vector<Line> out;
    const auto pairs = AccessorPairs();
    EXPECT_EQ(pairs.size(), std::size(kRows));
    for (size_t k = 0; k < pairs.size() && k < std::size(kRows); ++k) {
        const TAccessorPair &p = pairs[k];
        EXPECT_STREQ(p.SetName, kRows[k].SetName);
        EXPECT_STREQ(p.GetName, kRows[k].GetName);
        if (*p.SetName) out.push_back(LineOf(p, kRows[k], true));
        if (*p.GetName) out.push_back(LineOf(p, kRows[k], false));
    }
    return out;
}

} // namespace

TEST(AccessorList, TheRegistryMatchesTheCheckedInList)
{
    const auto registry = RegistryList();
    if (const char *file = std::getenv("QUILLON_WRITE_ACCESSOR_LIST")) {
        std::ofstream out(file);
        for (const Line &l : registry) out << l.Text() << "\n";
    }
    std::map<std::string, std::string> listed;
    for (const accessorlist::Entry &e : accessorlist::Entries()) {
        const Line l{e.name, e.form, e.location, e.kind, e.shape, e.last, e.rules};
        EXPECT_TRUE(listed.emplace(e.name, l.Key()).second) << "listed twice: " << e.name;
    }
    std::map<std::string, std::string> actual;
    for (const Line &l : registry) EXPECT_TRUE(actual.emplace(l.name, l.Key()).second) << "two accessors named " << l.name;
    for (const auto &[name, key] : listed) {
        const auto it = actual.find(name);
        if (it == actual.end()) ADD_FAILURE() << "listed, not in the registry: " << name;
        else EXPECT_EQ(it->second, key);
    }
    for (const auto &[name, key] : actual)
        if (!listed.count(name)) ADD_FAILURE() << "in the registry, not listed: " << key;
}

TEST(AccessorList, EveryNameFindsItsPairWithTheMembersOfItsOneForm)
{
    for (const TAccessorPair &p : AccessorPairs()) {
        SCOPED_TRACE(std::string(p.SetName) + " " + p.GetName);
        const int forms = int(p.Set || p.Get) + int(p.SetCell || p.GetCell) + int(p.SetPoint || p.GetPoint) +
                          int(p.SetTrans || p.GetTrans);
        EXPECT_EQ(forms, 1);
        EXPECT_EQ(bool(p.Set || p.SetCell || p.SetPoint || p.SetTrans), *p.SetName != 0);
        EXPECT_EQ(bool(p.Get || p.GetCell || p.GetPoint || p.GetTrans), *p.GetName != 0);
        if (*p.SetName) {
            EXPECT_EQ(FindAccessor(p.SetName), &p);
        }
        if (*p.GetName) {
            EXPECT_EQ(FindAccessor(p.GetName), &p);
        }
    }
    EXPECT_EQ(FindAccessor("SetNoSuchThing"), nullptr);
    EXPECT_EQ(FindAccessor(""), nullptr);
    // Irregular spellings stay as they are; either name of a pair finds it.
    EXPECT_EQ(FindAccessor("GetBatVoltComp"), FindAccessor("SetBattVoltComp"));
    ASSERT_NE(FindAccessor("GetICamstop"), nullptr);
    EXPECT_STREQ(FindAccessor("GetICamstop")->SetName, "SetICamStop");
    for (const char *name : {"GettwoStepMiss", "SetIgnOuput3cyl", "GetDigInGearCutreset", "SetPulseInput1mode"})
        EXPECT_NE(FindAccessor(name), nullptr) << name;
}

namespace {

// The ECU memory area a location of a kind lies in ("" outside every one).
std::string Area(uint32_t loc, const std::string &kind)
{
    if (kind == "OFF8" || kind == "OFF16") return loc < 71680 ? "map" : "";
    if (loc >= 3072 && loc <= 4095) return "param";
    if (loc >= 8192 && loc <= 16383) return "ram";
    if (loc >= 0x13F400 && loc <= 0x13F7FF) return "block3";
    if (loc >= 0x13F800 && loc < 0x13F800 + 1078) return "block2";
    return "";
}

} // namespace

// Every value and every cell lies in one area of its kind: on-chip kinds in the
// parameter block, blocks 2 and 3, or RAM (the live switches, and only they);
// off-chip kinds in map memory. Tables lie row after row, one byte or word a cell.
TEST(AccessorList, EveryValueLivesInOneAreaOfItsKind)
{
    for (const accessorlist::Entry &e : accessorlist::Entries()) {
        if (!e.Ecu()) continue;
        SCOPED_TRACE(e.name);
        const uint32_t last = e.CellLoc(e.columns - 1, e.rows - 1);
        if (e.Table()) {
            EXPECT_EQ(last, uint32_t(std::stoul(e.last, nullptr, 0)));
        }
        const std::string area = Area(e.Loc(), e.kind);
        EXPECT_NE(area, "");
        EXPECT_EQ(Area(last + (e.Word() ? 1 : 0), e.kind), area);
        EXPECT_EQ(area == "ram", e.Has("liveram"));
    }
}

// No two settings or cells own the same image byte, except the overlaid fields of
// the aux output records 1 to 8 and the two names of the load calibration curve.
TEST(AccessorList, NoTwoValuesShareAByte)
{
    std::map<accessorlist::Place, std::string> owner;
    for (const accessorlist::Entry &e : accessorlist::Entries()) {
        if (!e.Setter() || !e.Imaged() || e.name == "SetExtLoadCalibration") continue;
        if (e.OnChip() && e.Loc() >= 3552 && e.Loc() < 3552 + 8 * 48) continue;
        for (uint32_t b = 0; b < e.rows; ++b)
            for (uint32_t a = 0; a < e.columns; ++a)
                for (const auto &place : accessorlist::Bytes(e.CellLoc(a, b), e.kind)) {
                    const auto [it, fresh] = owner.emplace(place, e.name);
                    EXPECT_TRUE(fresh) << e.name << " and " << it->second << " share " << place.first << " byte "
                                       << place.second;
                }
    }
}

// The block transfers keep the images in the PC's byte order and turn the 16-bit
// words round on the way: every listed word of on-chip blocks 1 to 3 (and of the
// first area of map memory) is turned round, no other listed byte moves. The aux
// output records are in idle-control mode, where all their listed words are words.
TEST(AccessorList, BlockTransfersTurnRoundExactlyTheListedWords)
{
    struct Block { int number; const char *image; size_t size; };
    for (const Block &blk : {Block{1, "param", 1024}, Block{2, "block2", 1078}, Block{3, "block3", 1024},
                             Block{0, "map", 16384}}) {
        SCOPED_TRACE(blk.image);
        std::vector<uint8_t> image(blk.size);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);  // neighbours always differ
        if (blk.number == 1)
            for (uint32_t n = 0; n < 8; ++n) image[3552 + 48 * n - 3072] = 12;
        const auto before = image;
        if (blk.number == 0) TVykComPort::SwapOffChipArea1(image);
        else TVykComPort::SwapOnChipBlock(blk.number, image);

        std::set<size_t> words, bytes;
        for (const accessorlist::Entry &e : accessorlist::Entries()) {
            if (!e.Imaged()) continue;
            for (uint32_t b = 0; b < e.rows; ++b)
                for (uint32_t a = 0; a < e.columns; ++a) {
                    const auto place = accessorlist::PlaceOf(e.CellLoc(a, b), e.kind);
                    if (!place || place->first != blk.image || place->second >= blk.size) continue;
                    (e.Word() ? words : bytes).insert(place->second);
                }
        }
        EXPECT_FALSE(words.empty());
        std::set<size_t> inWords;
        for (size_t w : words) {
            EXPECT_EQ(image[w], before[w + 1]) << "word at " << w << " not turned round";
            EXPECT_EQ(image[w + 1], before[w]) << "word at " << w << " not turned round";
            inWords.insert({w, w + 1});
        }
        for (size_t b : bytes)
            if (!inWords.count(b)) {
                EXPECT_EQ(image[b], before[b]) << "byte at " << b << " moved";
            }
    }
}
