#pragma once
// The record of a parameter: what the accessor row says about the values its image
// may hold. Every editor and every loader asks the same question here: the screens'
// controls and grids may narrow a row's range, never widen it; the image gate
// (src/link/ImageGate.h) refuses a tune that holds a value outside it.

#include <cstdint>
#include <span>
#include <string_view>

#include "AccessorTable.h"

#ifndef Q_MOC_RUN

namespace quillon::accessors {

// A closed range of raw values.
struct RawRange {
    uint32_t low = 0, high = 0;
    constexpr bool Contains(uint32_t v) const { return v >= low && v <= high; }
    constexpr bool Within(const RawRange &outer) const { return low >= outer.low && high <= outer.high; }
    friend constexpr bool operator==(const RawRange &, const RawRange &) = default;
};

// The axis end marker: the points after it are not used.
constexpr uint16_t kAxisEnd = 0xFFFF;

// The raw values a kind can hold at all: a byte or a word; a calibration word, a map
// byte of the analyser's maps; the version block's clock bytes are BCD 0 to 99.
constexpr RawRange KindRange(const Row &r)
{
    switch (r.kind) {
    case Kind::ON8: case Kind::OFF8: return {0, 0xFF};
    case Kind::ON16: case Kind::OFF16: return {0, 0xFFFF};
    case Kind::VERSION: return {0, 0xFF};
    case Kind::PC: return r.Location == PcCalibration ? RawRange{0, 0xFFFF} : RawRange{0, 0xFF};
    case Kind::NONE: break;
    }
    return {0, 0};
}

// The raw values the row's image may hold: the row's own limit where it has one,
// otherwise its kind's whole range.
constexpr RawRange RangeOf(const Row &r)
{
    return r.rules.limit.set ? RawRange{r.rules.limit.low, r.rules.limit.high} : KindRange(r);
}
constexpr RawRange RangeOf(RowId id) { return RangeOf(RowOf(id)); }

// The row's range on a firmware version: RangeOf, narrowed below the version from
// which its control offers its last values.
constexpr RawRange RangeOn(const Row &r, uint16_t version)
{
    RawRange range = RangeOf(r);
    const VersionLimit &l = r.rules.version;
    if (l.from != 0 && version < l.from && l.high < range.high) range.high = l.high < range.low ? range.low : l.high;
    return range;
}

// The list of raw values the row takes on a model; empty where the row's range says it
// all.
constexpr std::span<const uint16_t> ListOn(const Row &r, uint16_t model)
{
    const ValueList &l = r.rules.list;
    return l.from != 0 && model >= l.from ? l.upper : l.lower;
}

// Whether the row's image may hold the value on the model and firmware version: within
// its range on that version and, where it has a list, one of the list's values; or 0
// where the record takes the blank value.
constexpr bool Allows(const Row &r, uint16_t model, uint16_t version, uint32_t v)
{
    if (v == 0 && r.rules.limit.blank) return true;
    if (!RangeOn(r, version).Contains(v)) return false;
    if (r.rules.list.empty()) return true;
    for (const uint16_t x : ListOn(r, model))
        if (x == v) return true;
    return false;
}

// Whether the row keeps its values in an image the gate can read (RAM switches and
// values kept nowhere have none).
constexpr bool HasImage(const Row &r)
{
    if (r.kind == Kind::NONE || r.kind == Kind::VERSION) return false;
    if (r.rules.Has(fLiveRam) || r.rules.Has(fNoImage)) return false;
    return !(r.kind == Kind::ON8 || r.kind == Kind::ON16) || r.Location < kRamFirst || r.Location > kRamLast;
}

// The row's name as the program shows it: the setter's name without "Set" (the
// getter's without "Get" for a row with no setter).
constexpr std::string_view RowName(const Row &r)
{
    std::string_view n = *r.SetName ? r.SetName : r.GetName;
    if (n.starts_with("Set") || n.starts_with("Get")) n.remove_prefix(3);
    return n;
}

// Whether the setter takes values on this model at all (its model gate is open).
constexpr bool TakesValuesOn(const Row &r, uint16_t model)
{
    const Gate &g = r.rules.setGate;
    switch (g.kind) {
    case GateKind::Open: return true;
    case GateKind::AtLeast: return model >= g.model;
    case GateKind::Below: return model < g.model;
    case GateKind::Except: return model != g.model;
    }
    return true;
}

} // namespace quillon::accessors

#endif // Q_MOC_RUN
