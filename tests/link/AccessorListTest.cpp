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
#include "accessors/AccessorExt.h"
#include "accessors/AccessorRegistry.h"
#include "accessors/AccessorRules.h"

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

const Row *SingleRow(std::string_view name)
{
    for (const Row &r : kRows)
        if (name == r.GetName || (*r.SetName && name == r.SetName)) return &r;
    for (const Row &r : kExtRows)
        if (name == r.GetName || name == r.SetName) return &r;
    return nullptr;
}
const CellRow *CellRowNamed(std::string_view name)
{
    for (const CellRow &c : kCellRows)
        if (name == c.row.SetName || name == c.row.GetName) return &c;
    return nullptr;
}
const TransRow *TransRowNamed(std::string_view name)
{
    for (const TransRow &t : kTransRows)
        if (name == t.SetName || name == t.GetName) return &t;
    return nullptr;
}

std::string RowName(uint32_t loc)
{
    const Row *r = RowAt(loc);
    return r ? r->SetName : "?";
}

// The chained writes of the hand-written setters, as the list writes them.
std::string ChainOf(std::string_view set)
{
    const std::string init = "SetCylindersInitialisation()";
    if (set == "SetNumberOfCylinders")
        return "first:m80|81&v5..8?SetAuxOut5Mode(0);first:m80|81&v6..8?SetAuxOut6Mode(0);"
               "first:m80|81&v7..8?SetAuxOut7Mode(0);first:m80|81&v8?SetAuxOut8Mode(0);"
               "first:v3?SetInjectionMode(4);first:v5?SetInjectionMode(4);first:v6&P3468=0?SetInjectionMode(1);" + init;
    if (set == "SetInjectMode") return "SetInjectionMode(v)";
    if (set == "SetInjectionMode" || set == "SetTriggerTeeth") return init;
    if (set == "SetNumberOfIgniters") return "ok?" + init;
    if (set == "SetIgnitionType") return "v13&attached?SetSyncSensorUsed(1)";
    if (set == "SetDigInGearCutMs") return "ok?Setignitioncuttable(v)";
    if (set == "SetTPS_A_End1" || set == "SetTPS_B_Start1") return "SetTPSClosed(v)";
    if (set.ends_with("ContMotor")) return "v1?SetMotorMode(4)";
    return {};
}

std::string SetValueRule(std::string_view set)
{
    if (set == "SetNumberOfCylinders") return "swap=0:1";
    if (set == "SetInjectionMode") return "swap=5:4";
    if (set == "SetStaticTiming") return "cap=timing";
    if (set == "SetSoftRevlimit" || set == "SetSoftRevlimitA") return "cap=restriction";
    if (set == "SetNumberOfIgniters") return "igniters";
    return {};
}

std::string RulesOf(const Row &r, bool set)
{
    const Rules &x = r.rules;
    std::vector<std::string> t;
    const std::string_view name = set ? r.SetName : r.GetName;
    if (set) {
        if (x.Has(rSetMin100)) t.push_back("setgate=min100");
        if (x.Has(rSetMin100Clear)) t.push_back("setgate=min100:clear");
        if (x.Has(rSetNot100)) t.push_back("setgate=not100");
        if (name == "SetNumberOfCylinders" || name == "SetTriggerTeeth" || name == "SetIgnitionType")
            t.push_back("setgate=not100:clear");
    } else {
        if (x.Has(rGetMin100)) t.push_back("getgate=min100");
        if (x.Has(rGetBelow100)) t.push_back("getgate=below100");
    }
    if (x.Has(rReplace) && (set || x.Has(rReplaceGet)))
        t.push_back("replace=" + std::to_string(x.p1) + ".." + std::to_string(x.p2) + ":" + std::to_string(x.p3));
    if (set) {
        if (x.Has(rFixed)) t.push_back("fixed=" + std::to_string(x.p1));
        if (x.Has(rCylOutput)) t.push_back("cylout=" + std::to_string(x.p1));
        if (x.Has(rRuledSetter) && !SetValueRule(name).empty()) t.push_back(SetValueRule(name));
        if (x.Has(rEdge)) t.push_back("edge=" + std::to_string(x.p1));
        if (x.Has(rReset)) t.push_back("reset");
    }
    if (x.Has(rLoadSource)) t.push_back("loadsource");
    if (x.Has(rLiveRam)) t.push_back("liveram");
    if (x.Has(rNoImage)) t.push_back("noimage");
    if (set) {
        std::string chain;
        if (x.Has(rSensorAlways | rSensorAttached)) {
            const std::string when = x.Has(rSensorAttached) ? "v0&attached?" : "v0?";
            chain = when + RowName(x.p1) + "(1)";
            if (x.p2) chain += ";" + when + RowName(x.p2) + "(1)";
        } else if (x.Has(rRuledSetter)) {
            chain = ChainOf(name);
        }
        if (!chain.empty()) t.push_back("then=" + chain);
        if (name == "SetIgnitionType") t.push_back("resetlast");
    }
    return t.empty() ? "-" : Join(t, ",");
}

std::string CellRulesOf(const CellRow &c, bool set)
{
    std::vector<std::string> t;
    if (c.cr.minModel != 0) {
        if (set) t.push_back("setgate=min" + std::to_string(c.cr.minModel) +
                             (c.cr.setSource == ModelSource::VersionBlock ? "@version" : ""));
        else t.push_back("getgate=min" + std::to_string(c.cr.minModel));
    }
    if (c.cr.modeLoc != 0 && (set || c.cr.getterModeGate)) t.push_back("modegate=" + std::to_string(c.cr.modeLoc));
    if (set && c.cr.honourUpdateECU) t.push_back("update=asked");
    return t.empty() ? "-" : Join(t, ",");
}

std::string KindName(Kind k) { return KindText(k).toStdString(); }

Line LineOf(const TAccessorPair &pair, bool set)
{
    Line l;
    l.name = set ? pair.SetName : pair.GetName;
    l.form = (pair.SetCell || pair.GetCell)     ? "cell"
             : (pair.SetPoint || pair.GetPoint) ? "point"
             : (pair.SetTrans || pair.GetTrans) ? "trans"
                                                : "value";
    l.shape = "1x1";
    l.last = "-";
    l.rules = "-";
    static const std::map<std::string, uint32_t> clock{
        {"SetRTCYear", kClockYear}, {"SetRTCMonth", kClockMonth}, {"SetRTCDay", kClockDay},
        {"SetRTCHour", kClockHour}, {"SetRTCMin", kClockMin}};
    if (const auto it = clock.find(l.name); it != clock.end()) {
        l.location = std::to_string(it->second);
        l.kind = "VERSION";
        if (l.name == "SetRTCYear") l.rules = "minus=2000";
    } else if (l.name.substr(3) == "TargetMap" || l.name.substr(3) == "ActualMap" || l.name.substr(3) == "Calibration") {
        l.location = "-";
        l.kind = "PC";
        l.shape = l.name.ends_with("Calibration") ? "21x1" : "48x32";
    } else if (const CellRow *c = CellRowNamed(l.name)) {
        l.location = Loc(c->row.Location);
        l.kind = KindName(c->row.kind);
        l.shape = std::to_string(c->count1) + "x" + std::to_string(c->count2 ? c->count2 : 1);
        l.last = Loc(*CellLocation(*c, c->count1 - 1, c->count2 ? c->count2 - 1 : 0));
        l.rules = CellRulesOf(*c, set);
    } else if (const TransRow *t = TransRowNamed(l.name)) {
        l.location = Loc(t->Base);
        l.kind = "ON8";
        l.shape = std::to_string(t->Count) + "x1";
        l.last = Loc(t->Base + t->Count - 1);
    } else if (const Row *r = SingleRow(l.name)) {
        if (r->rules.Has(rNothingGet)) {
            l.location = "-";
            l.kind = "NONE";
        } else {
            l.location = Loc(r->Location);
            l.kind = KindName(r->kind);
            l.rules = RulesOf(*r, set);
        }
    } else {
        ADD_FAILURE() << "no row behind " << l.name;
    }
    return l;
}

std::vector<Line> RegistryList()
{
    std::vector<Line> out;
    for (const TAccessorPair &p : AccessorPairs()) {
        if (*p.SetName) out.push_back(LineOf(p, true));
        if (*p.GetName) out.push_back(LineOf(p, false));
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
