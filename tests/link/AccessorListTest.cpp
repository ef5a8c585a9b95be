// The accessor registry against the one checked-in list of every named accessor
// (data/accessor_list.txt): name, call form, location, kind, shape, last cell and
// rules, compared both ways. Set QUILLON_WRITE_ACCESSOR_LIST to a file name to get
// the registry's own list written there (to review a deliberate change).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------- the checked-in list

std::map<std::string, std::string> ReadList()
{
    const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / "accessor_list.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::map<std::string, std::string> out;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        Line l;
        s >> l.name >> l.form >> l.location >> l.kind >> l.shape >> l.last >> l.rules;
        EXPECT_FALSE(l.rules.empty()) << "short line: " << text;
        EXPECT_TRUE(out.emplace(l.name, l.Key()).second) << "listed twice: " << l.name;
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
    const auto listed = ReadList();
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
