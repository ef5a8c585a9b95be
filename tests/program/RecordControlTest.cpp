// Every screen table against the parameter records, both ways: each bound control
// or grid of every ECU screen takes exactly the raw values its parameter's record
// allows, on each model. A record wider than its control lets a tune put into the
// ECU a value no entry could give (and the control then shows another); a control
// wider than its record lets the user type what the gate refuses. Generated from the
// tables, so a new row or a changed item list is checked without a word here.

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "AuxInTable.h"
#include "AuxOutTable.h"
#include "FuelScreenTable.h"
#include "IgnitionScreenTable.h"
#include "ScreenRows.h"
#include "SettingPlaces.h"
#include "SetupTable.h"
#include "TempCalTable.h"
#include "VykComPort.h"
#include "link/accessors/AccessorRecord.h"

namespace record_control_test {

namespace qa = quillon::accessors;
using quillon::screens::TControlRow;
using quillon::screens::TControlTable;
using quillon::screens::TUnitInfo;

// The models whose item lists differ: below 100, and 100 on.
constexpr uint16_t kModels[] = {70, 80, 100, 180};
// The firmware versions whose item lists differ: one below 20 and 20 (aux outputs 9
// to 16 take mode 7 from it).
constexpr uint16_t kVersions[] = {19, 20};

// Rows whose control's values the table cannot tell: the screen fills the items at
// run time or reads one bit of the byte. Their records are pinned in the literal
// table of tests/link/RecordLimitsTest.cpp instead.
const std::set<QString> &SetAtRunTime()
{
    static const std::set<QString> names{
        // One bit per combo: the byte holds eight of them.
        QStringLiteral("SetEngineProtectChannels"),
        // The load sources' and the operating range's items follow the model and the
        // load source, filled by the screen on each refresh.
        QStringLiteral("SetLoadSource1"),
        QStringLiteral("SetLoadSource2"),
        QStringLiteral("SetAFROperatingRange"),
    };
    return names;
}

const qa::Row *RowBySetter(const QString &Setter)
{
    for (const qa::Row &r : qa::kRows)
        if (Setter == QLatin1String(r.SetName)) return &r;
    return nullptr;
}

// A set of raw values, one flag (0 or 1) per value of the kind's range: bytes, not
// bits, so a word's 65536 flags are filled, joined and compared as plain memory.
using TRawSet = std::vector<uint8_t>;

// The values the record allows; a row shows on many screens and each is asked for
// several times, so each row's set on a model and version is made once.
const TRawSet &RecordSet(const qa::Row &r, uint16_t Model, uint16_t Version)
{
    static std::map<std::tuple<const qa::Row *, uint16_t, uint16_t>, TRawSet> made;
    TRawSet &s = made[{&r, Model, Version}];
    if (s.empty()) {
        s.assign(qa::KindRange(r).high + 1u, 0);
        uint8_t *flag = s.data();
        for (uint32_t v = 0; v < s.size(); ++v) flag[v] = qa::Allows(r, Model, Version, v) ? 1 : 0;
    }
    return s;
}

TRawSet RangeSet(const qa::Row &r, uint32_t Low, uint32_t High)
{
    TRawSet s(qa::KindRange(r).high + 1u, 0);
    if (Low <= High && Low < s.size())
        std::fill(s.begin() + Low, s.begin() + std::min<size_t>(size_t(High) + 1, s.size()), uint8_t(1));
    return s;
}

// The raw text a conversion gives for a shown value; nothing when it refuses it.
std::optional<uint32_t> ConvertedRaw(const TControlRow &Row, double Shown)
{
    uint16_t raw = 0;
    try {
        Row.Conversion.ToRaw(raw, QString::number(Shown, 'f', Row.Decimals > 0 ? Row.Decimals : 0));
    } catch (...) {
        return std::nullopt;
    }
    return raw;
}

std::optional<TRawSet> SpinOrEditSet(const TControlRow &Row, const qa::Row &r, const qa::RawRange &record);

// The raw values the row's control takes on the unit; nothing where it follows its
// record (no limits or items of its own) or the table cannot tell.
std::optional<TRawSet> ControlSet(const TControlRow &Row, const qa::Row &r, const TUnitInfo &Unit, const TVykComPort &Port)
{
    const qa::RawRange record = qa::RangeOf(r);
    if (Row.Class == QLatin1String("TVykCombo") || Row.Class == QLatin1String("TVYKRadioGroup")) {
        if (!Row.Items) return std::nullopt;
        const quillon::screens::TItems items = Row.Items(Unit, Port);
        // A list of one item at most is the screen's placeholder: the screen fills it
        // at run time (by the mode of the output or the cylinder count).
        if (items.Texts.size() == 1) return std::nullopt;
        TRawSet s(qa::KindRange(r).high + 1u, 0);
        if (items.Values.isEmpty() || Row.Class == QLatin1String("TVYKRadioGroup")) {
            for (qsizetype i = 0; i < items.Texts.size() && size_t(i) < s.size(); ++i) s[size_t(i)] = 1;
        } else {
            for (const QString &v : items.Values) {
                const uint32_t raw = uint32_t(v.toInt()) & 0xFFFFu;
                if (raw < s.size()) s[raw] = 1;
            }
        }
        return s;
    }
    if (Row.Class == QLatin1String("TVYKCheckBox")) return RangeSet(r, 0, 1);
    if (Row.Class == QLatin1String("TVykGrid")) {
        const quillon::screens::TGridDesign d = Row.Grid.value_or(quillon::screens::TGridDesign{});
        return RangeSet(r, d.LowerLimit, d.UpperLimit);
    }
    if (Row.Class == QLatin1String("TVYKSpinEdit") && !r.rules.list.empty()) {
        // A spin edit on a record with a list takes the list's values within its own
        // span (bound by name, it is given the list).
        std::optional<TRawSet> span = SpinOrEditSet(Row, r, record);
        TRawSet s(qa::KindRange(r).high + 1u, 0);
        for (const uint16_t v : qa::ListOn(r, Unit.ECUModel))
            if (v < s.size() && (!span || (*span)[v])) s[v] = 1;
        return s;
    }
    if (Row.Class == QLatin1String("TVYKSpinEdit") || Row.Class == QLatin1String("TVYKEdit")) return SpinOrEditSet(Row, r, record);
    return std::nullopt;
}

// The raw values a spin edit or an edit takes by its own span; nothing where it follows
// its record or the table cannot tell.
std::optional<TRawSet> SpinOrEditSet(const TControlRow &Row, const qa::Row &r, const qa::RawRange &record)
{
    {
        if (Row.TranslationMode != 0) return std::nullopt;
        if (Row.Conversion) {
            if (!Row.Conversion.ToRaw) return std::nullopt;
            std::optional<std::pair<double, double>> shown;
            if (Row.ShownRange) shown = {Row.ShownRange->Min, Row.ShownRange->Max};
            else if (Row.MinValue != 0 || Row.MaxValue != 0) shown = {Row.MinValue, Row.MaxValue};
            if (!shown) return std::nullopt;
            const std::optional<uint32_t> a = ConvertedRaw(Row, shown->first), b = ConvertedRaw(Row, shown->second);
            if (!a || !b) return std::nullopt;
            return RangeSet(r, std::min(*a, *b), std::max(*a, *b));
        }
        if (Row.MinValue == 0 && Row.MaxValue == 0) return std::nullopt;
        // A signed control (idle vacuum from -100) sends its negative values as two's
        // complement words: its record is the kind's whole range.
        if (Row.MinValue < 0) return std::nullopt;
        const uint32_t low = Row.MinValue > 0 ? uint32_t(Row.MinValue) : record.low;
        const uint32_t high = Row.MaxValue > 0 ? uint32_t(Row.MaxValue) : record.high;
        return RangeSet(r, low, high);
    }
}

// "3, 4, 6, 8" or "0 to 720" (runs of values as ranges).
std::string SetText(const TRawSet &S)
{
    QStringList parts;
    for (size_t v = 0; v < S.size(); ++v) {
        if (!S[v]) continue;
        size_t end = v;
        while (end + 1 < S.size() && S[end + 1]) ++end;
        parts << (end == v ? QString::number(v) : QStringLiteral("%1 to %2").arg(v).arg(end));
        v = end;
    }
    return parts.isEmpty() ? std::string("nothing") : parts.join(QStringLiteral(", ")).toStdString();
}

TEST(RecordMatchesControl, EveryRowOfEveryScreenTableOnEveryModelAndFirmware)
{
    TVykComPort port;
    // What the controls of each parameter take together, by model: where two controls
    // write one parameter (a list on one page, a spin edit on another) the record is
    // what either can give. Keyed by setter, model and firmware version.
    using TKey = std::tuple<QString, uint16_t, uint16_t>;
    std::map<TKey, TRawSet> takes;
    std::map<TKey, std::string> where;
    for (const quillon::shell::TNamedScreenTable &table : quillon::shell::EveryScreenTable(port)) {
        for (const TControlRow &row : table.Table) {
            const QString setter = row.SetterName();
            if (setter.isEmpty() || SetAtRunTime().count(setter)) continue;
            const qa::Row *r = RowBySetter(setter);
            if (!r || !qa::HasImage(*r)) continue;
            for (const uint16_t model : kModels) {
                if (!qa::TakesValuesOn(*r, model)) continue;
                for (const uint16_t version : kVersions) {
                    const TUnitInfo unit{model, model, version, {}};
                    const std::optional<TRawSet> control = ControlSet(row, *r, unit, port);
                    // No set: the control follows the record; an empty one: the model
                    // has no such control.
                    const TRawSet &set = control ? *control : RecordSet(*r, model, version);
                    if (!std::memchr(set.data(), 1, set.size())) continue;
                    TRawSet &all = takes[{setter, model, version}];
                    if (all.empty()) all = set;
                    else {
                        uint8_t *a = all.data();
                        const uint8_t *b = set.data();
                        for (size_t v = 0; v < all.size(); ++v) a[v] |= b[v];
                    }
                    where[{setter, model, version}] += std::string(table.Caption) + " " + row.Name.toStdString() + " ";
                }
            }
        }
    }
    EXPECT_GT(takes.size(), 500u);
    for (const auto &[key, taken] : takes) {
        const auto &[name, model, version] = key;
        const qa::Row &r = *RowBySetter(name);
        const TRawSet &record = RecordSet(r, model, version);
        // Where the control starts above 0 the record also takes the blank 0.
        TRawSet set = taken;
        if (r.rules.limit.blank) set[0] = 1;
        if (set == record) continue;
        ADD_FAILURE() << name.toStdString() << " on model " << model << ", firmware " << version << " (" << where[key]
                      << "): the controls take " << SetText(set) << ", the record allows " << SetText(record);
    }
}

} // namespace record_control_test
