#pragma once
// Hostile values made from a schema's declared range: just outside each end, the
// largest values of the common integer types, infinity and not-a-number, each kept only
// when the field's type holds it exactly (a byte field cannot hold -1) and it lies
// outside the range. A rule is anything with Min, Max, Get(record) and Set(record, v);
// one that also has a second range (Min2 to Max2, none when Min2 > Max2) gets the
// values just outside that one's ends too, and a value inside either range is no
// hostile value.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quillon::test {

template <class Record, class Rule>
std::optional<double> HeldExactly(const Rule &rule, double v)
{
    Record r{};
    rule.Set(r, v);
    const double back = rule.Get(r);
    if (std::isnan(v)) return std::isnan(back) ? std::optional(v) : std::nullopt;
    return back == v ? std::optional(v) : std::nullopt;
}

template <class Rule>
bool InSchemaRange(const Rule &rule, double v)
{
    if (v >= rule.Min && v <= rule.Max) return true;
    if constexpr (requires { rule.Min2; rule.Max2; }) return v >= rule.Min2 && v <= rule.Max2;
    return false;
}

template <class Record, class Rule>
std::vector<double> OutOfRangeValues(const Rule &rule)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double candidates[] = {
        rule.Max + 1,
        double(std::nextafter(float(rule.Max), std::numeric_limits<float>::infinity())),
        rule.Min - 1,
        double(std::nextafter(float(rule.Min), -std::numeric_limits<float>::infinity())),
        std::numeric_limits<double>::quiet_NaN(),
        inf,
        double(std::numeric_limits<int32_t>::max()),
        double(std::numeric_limits<uint8_t>::max()),
    };
    std::vector<double> all(std::begin(candidates), std::end(candidates));
    if constexpr (requires { rule.Min2; rule.Max2; })
        if (rule.Min2 <= rule.Max2) all.insert(all.begin() + 4, {rule.Min2 - 1, rule.Max2 + 1});
    std::vector<double> out;
    for (const double c : all) {
        const std::optional<double> v = HeldExactly<Record>(rule, c);
        if (!v || InSchemaRange(rule, *v)) continue;
        const auto same = [&](double o) { return o == *v || (std::isnan(o) && std::isnan(*v)); };
        if (std::find_if(out.begin(), out.end(), same) == out.end()) out.push_back(*v);
    }
    return out;
}

} // namespace quillon::test
