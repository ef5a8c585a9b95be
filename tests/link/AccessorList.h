#pragma once
// The checked-in list of every named accessor (data/accessor_list.txt, format in its
// header), read once, and what the walks need from it: where each value or cell
// lives, which image bytes it owns, and its rules as tokens.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace accessorlist {

struct Entry {
    std::string name, form, location, kind, shape, last, rules;  // as written
    uint32_t columns = 1, rows = 1;
    std::map<std::string, std::string> tokens;                    // rule -> its value ("" when none)

    bool Setter() const { return name.starts_with("Set"); }
    bool Located() const { return location != "-"; }
    uint32_t Loc() const { return uint32_t(std::stoul(location, nullptr, 0)); }
    bool Ecu() const { return kind == "ON8" || kind == "ON16" || kind == "OFF8" || kind == "OFF16"; }
    bool Word() const { return kind == "ON16" || kind == "OFF16"; }
    bool OnChip() const { return kind == "ON8" || kind == "ON16"; }
    bool Table() const { return columns * rows > 1; }
    bool Has(const std::string &rule) const { return tokens.count(rule) != 0; }
    std::string Rule(const std::string &rule) const { return Has(rule) ? tokens.at(rule) : std::string(); }
    // An image byte holds the value (no RAM switch, no image-less setting).
    bool Imaged() const { return Ecu() && !Has("liveram") && !Has("noimage"); }
    // Cells lie row after row, one byte or word each, from the first.
    uint32_t CellLoc(uint32_t a, uint32_t b) const
    {
        const uint32_t w = Word() ? 2 : 1;
        return Loc() + w * a + (rows > 1 ? w * columns * b : 0);
    }
    std::string KindText() const { return kind; }

    // The value a setter of this entry stores for v: its value rule where it is a
    // replacement or a fixed value. (The other value rules look at the model and the
    // image, and leave the walks' values as they are at model 180 with an empty image.)
    uint32_t Stored(uint32_t v) const
    {
        if (Has("fixed")) return uint32_t(std::stoul(Rule("fixed")));
        if (Has("replace")) {
            // "LO..HI:V"
            const std::string r = Rule("replace");
            const auto dots = r.find(".."), colon = r.find(':');
            const uint32_t lo = uint32_t(std::stoul(r.substr(0, dots)));
            const uint32_t hi = uint32_t(std::stoul(r.substr(dots + 2, colon - dots - 2)));
            const uint32_t repl = uint32_t(std::stoul(r.substr(colon + 1)));
            return (v < lo || v > hi) ? repl : v;
        }
        return v;
    }
};

inline std::vector<Entry> ReadEntries()
{
    const auto path = std::filesystem::path(QUILLON_LINK_TEST_DATA) / "accessor_list.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<Entry> out;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        Entry e;
        s >> e.name >> e.form >> e.location >> e.kind >> e.shape >> e.last >> e.rules;
        EXPECT_FALSE(e.rules.empty()) << "short line: " << text;
        const auto x = e.shape.find('x');
        if (x != std::string::npos) {
            e.columns = uint32_t(std::stoul(e.shape.substr(0, x)));
            e.rows = uint32_t(std::stoul(e.shape.substr(x + 1)));
        }
        if (e.rules != "-") {
            // Tokens are comma-separated; a chain (then=) holds no comma.
            std::istringstream r(e.rules);
            for (std::string tok; std::getline(r, tok, ',');) {
                const auto eq = tok.find('=');
                e.tokens[tok.substr(0, eq)] = eq == std::string::npos ? "" : tok.substr(eq + 1);
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

inline const std::vector<Entry> &Entries()
{
    static const auto entries = ReadEntries();
    return entries;
}

inline const Entry *Find(const std::string &name)
{
    static const auto index = [] {
        std::map<std::string, const Entry *> m;
        for (const Entry &e : Entries()) m.emplace(e.name, &e);
        return m;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- image bytes

// One byte of an image: which image and where in it.
using Place = std::pair<std::string, size_t>;

// The image byte a location of a kind lives in (nothing for RAM): the link's map of
// its images, written out here rather than taken from the engine.
inline std::optional<Place> PlaceOf(uint32_t loc, const std::string &kind)
{
    if (kind == "OFF8" || kind == "OFF16") return Place{"map", loc};
    if (loc >= 3072 && loc <= 4095) return Place{"param", loc - 3072};
    if (loc >= 0x13F800 && loc <= 0x13FBFF) return Place{"block2", loc - 0x13F800};
    if (loc >= 0x13F400 && loc <= 0x13F7FF) return Place{"block3", loc - 0x13F400};
    return std::nullopt;
}

// The bytes a value at loc owns: its byte, and for a word the next one.
inline std::set<Place> Bytes(uint32_t loc, const std::string &kind)
{
    const auto p = PlaceOf(loc, kind);
    if (!p) return {};
    std::set<Place> s{*p};
    if (kind == "ON16" || kind == "OFF16") s.insert({p->first, p->second + 1});
    return s;
}

// Positions where two snapshots differ.
inline std::set<Place> Changed(const std::map<Place, uint8_t> &a, const std::map<Place, uint8_t> &b)
{
    std::set<Place> d;
    for (const auto &[p, v] : a)
        if (!b.count(p) || b.at(p) != v) d.insert(p);
    for (const auto &[p, v] : b)
        if (!a.count(p)) d.insert(p);
    return d;
}

// The value an image holds at loc: its byte, or its word low byte first.
template <class Port>
uint32_t ImageAt(const Port &p, uint32_t loc, const std::string &kind)
{
    const auto place = PlaceOf(loc, kind);
    if (!place) return 0;
    auto byte = [&](size_t i) -> uint32_t {
        if (place->first == "param") return p.ParameterImage.at(i);
        if (place->first == "block2") return p.OnChipBlock2Image.at(i);
        if (place->first == "block3") return p.OnChipBlock3Image.at(i);
        return p.MapImage.at(i);
    };
    const bool word = kind == "ON16" || kind == "OFF16";
    return word ? byte(place->second) | byte(place->second + 1) << 8 : byte(place->second);
}

// Every byte of the images that differs from their fill, by place.
template <class Port>
std::map<Place, uint8_t> Snapshot(const Port &p, uint8_t fill = 0)
{
    std::map<Place, uint8_t> s;
    auto add = [&](const char *name, const auto &img) {
        for (size_t i = 0; i < img.size(); ++i)
            if (img[i] != fill) s[{name, i}] = uint8_t(img[i]);
    };
    add("param", p.ParameterImage);
    add("block2", p.OnChipBlock2Image);
    add("block3", p.OnChipBlock3Image);
    add("map", p.MapImage);
    add("version", p.VersionBlockImage);
    return s;
}

} // namespace accessorlist
