#pragma once
// The parameter accessor engine.
//
// Every named accessor of TVykComPort (SetDecellCut, GetDecellCut, ...) is a row of
// AccessorTable.def; the generated member functions hand their row to the generic
// setter and getter below. Behaviour lives here once; the settings are data.
//
// The engine is written against the small surface of the link it needs (the images,
// the WriteError/ReadError/AlreadyReadFromECU flags, UnitAttached(), ECUModel(), the
// OnAfterWriteToMem/OnAfterReadFromMem events and the WriteMem/ReadMem/ForceECUReset
// transactions), as a template over that "port", so that tests can run every rule
// against a recording double as well as against TVykComPort and the simulator.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ByteCodec.h"

// Reads the link's protected fields that some rules depend on; the link befriends it.
template <class P>
struct AccessorPortAccess {
    // The ECU's restriction level (from its calibration block); 0 while unknown.
    static uint8_t RestrictionLevel(const P &p)
    {
        if constexpr (requires { p.FECUPELLAM; }) return uint8_t(p.FECUPELLAM);
        else return 0;
    }
};

namespace quillon::accessors {

// ---------------------------------------------------------------- access kinds

enum class Kind : uint8_t { ON8, ON16, OFF8, OFF16 };

inline QString KindText(Kind k)
{
    switch (k) {
    case Kind::ON8: return QStringLiteral("ON8");
    case Kind::ON16: return QStringLiteral("ON16");
    case Kind::OFF8: return QStringLiteral("OFF8");
    case Kind::OFF16: return QStringLiteral("OFF16");
    }
    return {};
}
constexpr bool IsWord(Kind k) { return k == Kind::ON16 || k == Kind::OFF16; }
constexpr bool IsOnChip(Kind k) { return k == Kind::ON8 || k == Kind::ON16; }

// ---------------------------------------------------------------- ECU address map

constexpr uint32_t kParamFirst = 3072, kParamLast = 4095;  // on-chip parameter block
constexpr uint32_t kRamFirst = 8192, kRamLast = 16383;     // ECU RAM: live switches, no image
constexpr uint32_t kBlock3First = 0x13F400, kBlock3Size = 1024;
constexpr uint32_t kBlock2First = 0x13F800;

// ---------------------------------------------------------------- rules

// Rule flags of a row. A row may combine several; the parameters p1..p3 belong to
// the one rule of the row that takes parameters (no row needs two of those).
enum RuleFlag : uint32_t {
    rReset = 1u << 0,          // setter restarts the ECU after its write (attached only)
    rReplace = 1u << 1,        // value rule: outside [p1, p2] becomes p3, in the setter...
    rReplaceGet = 1u << 2,     // ...and also in the getter (image untouched on the image path)
    rFixed = 1u << 3,          // setter ignores Value and stores/sends p1
    rEdge = 1u << 4,           // edge rule: sends 1 while the sensor byte at p1 is 0
    rSensorAlways = 1u << 5,   // sensor rule: Value 0 sets the edges at p1 (and p2) to 1
    rSensorAttached = 1u << 6, // the same, only while an ECU is attached
    rLoadSource = 1u << 7,     // keeps ECULoadSource in step
    rLiveRam = 1u << 8,        // RAM switch: no image, getter always asks the ECU, 0 on failure
    rNoImage = 1u << 9,        // no image; getter asks the ECU only while attached
    rSetMin100 = 1u << 10,     // setter does nothing below model 100 (WriteError kept)
    rSetMin100Clear = 1u << 11,// setter clears WriteError, then nothing below model 100
    rGetMin100 = 1u << 12,     // getter does nothing below model 100
    rGetBelow100 = 1u << 13,   // getter does nothing at model 100 and above
    rSetNot100 = 1u << 14,     // setter does nothing on model 100 (WriteError kept)
    rCylOutput = 1u << 15,     // aux output p1 is an injector on models 80/81 when the
                               // cylinder count reaches p1: its mode is forced to 0
    rNothingGet = 1u << 16,    // getter without a location: does nothing at all
    rRuledSetter = 1u << 17,   // setter is hand-written (rules); the row serves the getter
};

struct Rules {
    uint32_t flags = 0;
    uint32_t p1 = 0, p2 = 0, p3 = 0;

    constexpr Rules operator|(Rules o) const
    {
        return Rules{flags | o.flags, p1 ? p1 : o.p1, p2 ? p2 : o.p2, p3 ? p3 : o.p3};
    }
    constexpr bool Has(uint32_t f) const { return (flags & f) != 0; }
};

// Builders used by the table rows.
namespace R {
inline constexpr Rules None{};
inline constexpr Rules Reset{rReset};
inline constexpr Rules LoadSource{rLoadSource};
inline constexpr Rules LiveRam{rLiveRam};
inline constexpr Rules NoImage{rNoImage};
inline constexpr Rules SetMin100{rSetMin100};
inline constexpr Rules SetMin100Clear{rSetMin100Clear};
inline constexpr Rules GetMin100{rGetMin100};
inline constexpr Rules GetBelow100{rGetBelow100};
inline constexpr Rules SetNot100{rSetNot100};
inline constexpr Rules Ruled{rRuledSetter};
inline constexpr Rules Nothing{rNothingGet};
// Value outside lo..hi becomes repl, on both sides (setter and getter).
constexpr Rules Replace(uint32_t lo, uint32_t hi, uint32_t repl) { return {rReplace | rReplaceGet, lo, hi, repl}; }
constexpr Rules Fixed(uint32_t v) { return {rFixed, v}; }
constexpr Rules Edge(uint32_t sensorLoc) { return {rEdge | rReset, sensorLoc}; }
constexpr Rules SensorAlways(uint32_t edge1, uint32_t edge2 = 0) { return {rSensorAlways, edge1, edge2}; }
constexpr Rules SensorAttached(uint32_t edge1, uint32_t edge2 = 0) { return {rSensorAttached, edge1, edge2}; }
constexpr Rules CylOutput(uint32_t output) { return {rCylOutput, output}; }
} // namespace R

// ---------------------------------------------------------------- rows

struct Row {
    const char *SetName;   // "" when the row has no generated setter
    const char *GetName;   // "" when the row has no getter
    uint32_t Location;     // decimal location, or the absolute address in blocks 2 and 3
    Kind kind;
    Rules rules;
};

// The row ids, one per table row, in table order.
enum RowId : int {
#define QA_PAIR(Name, Loc, K, Rl) row_##Name,
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) row_##Id,
#define QA_RULED(Name, Loc, K, Rl) row_##Name,
#define QA_NOTHING_GETTER(Name) row_##Name,
#include "AccessorTable.def"
    RowCount
};

inline constexpr Row kRows[] = {
#define QA_PAIR(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, Loc, Kind::K, Rl},
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) {#SetN, #GetN, Loc, Kind::K, Rl},
#define QA_RULED(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, Loc, Kind::K, Rl | R::Ruled},
#define QA_NOTHING_GETTER(Name) {"", "Get" #Name, 0, Kind::ON8, R::Nothing},
#include "AccessorTable.def"
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == RowCount);

constexpr const Row &RowOf(RowId id) { return kRows[id]; }

// The first row whose setter writes Location (nullptr when none).
constexpr const Row *RowAt(uint32_t location)
{
    for (const Row &r : kRows)
        if (r.Location == location && !r.rules.Has(rNothingGet)) return &r;
    return nullptr;
}

// ---------------------------------------------------------------- images

// Where a location lives in the port's images: the image and the byte offset of the
// location in it. An empty span means "no image" (RAM, unknown areas, rNoImage rows).
struct ImageRef {
    std::span<uint8_t> image;
    size_t offset = 0;
    explicit operator bool() const { return !image.empty(); }
};

template <class P>
ImageRef ImageOf(P &p, uint32_t loc, Kind k)
{
    if (!IsOnChip(k)) {
        if constexpr (requires { p.MapImage; })
            if (loc < p.MapImage.size()) return {std::span<uint8_t>(p.MapImage), loc};
        return {};
    }
    if (loc >= kParamFirst && loc <= kParamLast) return {std::span<uint8_t>(p.ParameterImage), loc - kParamFirst};
    if constexpr (requires { p.OnChipBlock3Image; })
        if (loc >= kBlock3First && loc < kBlock3First + p.OnChipBlock3Image.size())
            return {std::span<uint8_t>(p.OnChipBlock3Image), loc - kBlock3First};
    if constexpr (requires { p.OnChipBlock2Image; })
        if (loc >= kBlock2First && loc < kBlock2First + p.OnChipBlock2Image.size())
            return {std::span<uint8_t>(p.OnChipBlock2Image), loc - kBlock2First};
    return {};
}

inline uint16_t ImageValue(const ImageRef &ref, Kind k)
{
    return IsWord(k) ? GetU16LE(ref.image, ref.offset) : GetU8(ref.image, ref.offset);
}

// Stores the low byte (byte kinds) or the word, little-endian at any alignment.
inline void StoreImage(const ImageRef &ref, Kind k, uint32_t v)
{
    if (!ref) return;
    if (IsWord(k)) SetU16LE(ref.image, ref.offset, uint16_t(v));
    else SetU8(ref.image, ref.offset, uint8_t(v));
}

template <class P>
ImageRef ImageOf(P &p, const Row &row)
{
    if (row.rules.Has(rLiveRam | rNoImage)) return {};
    return ImageOf(p, row.Location, row.kind);
}

// ---------------------------------------------------------------- link fields that
// other parts of the link own; used when present.

template <class P>
void NoteLoadSource(P &p, uint32_t v)
{
    if constexpr (requires { p.ECULoadSource = int(v); }) p.ECULoadSource = int(v);
    else if constexpr (requires { p.SetECULoadSource(int(v)); }) p.SetECULoadSource(int(v));
}

template <class P>
uint8_t RestrictionLevel(const P &p)
{
    return AccessorPortAccess<P>::RestrictionLevel(p);
}

// ---------------------------------------------------------------- small helpers

constexpr uint32_t ApplyReplace(const Rules &r, uint32_t v)
{
    return (v < r.p1 || v > r.p2) ? r.p3 : v;
}

template <class P>
void FireWrite(P &p, uint32_t loc, uint32_t v)
{
    if (p.OnAfterWriteToMem) p.OnAfterWriteToMem(loc, v, !p.WriteError);
}

template <class P>
void FireRead(P &p, uint32_t loc, uint32_t v, bool ok)
{
    if (p.OnAfterReadFromMem) p.OnAfterReadFromMem(loc, v, ok);
}

// Writes one value to the ECU when attached; WriteError := not the outcome.
template <class P>
void SendIfAttached(P &p, uint32_t loc, Kind k, uint32_t v)
{
    if (!p.UnitAttached()) return;
    uint32_t data = v;
    p.WriteError = !p.WriteMem(loc, 2, KindText(k), data);
}

// Sends a derived value whose outcome only feeds a chained setter's result.
template <class P>
bool SendDerived(P &p, uint32_t loc, uint32_t v)
{
    uint32_t data = v;
    if (!p.UnitAttached()) return true;
    return p.WriteMem(loc, 4, QStringLiteral("ON8"), data);
}

// ---------------------------------------------------------------- generic setter

template <class P>
void Set(P &p, const Row &row, uint16_t Value);

// Setter of the sensor rule's edges: the nested setters fire their own events first;
// the caller's WriteError ends up "failed when any write failed".
template <class P>
void SetNestedEdges(P &p, const Row &row, bool &anyFailed)
{
    for (uint32_t edge : {row.rules.p1, row.rules.p2}) {
        if (edge == 0) continue;
        if (const Row *e = RowAt(edge)) {
            Set(p, *e, 1);
            anyFailed = anyFailed || p.WriteError;
        }
    }
}

// Cell accessors share one row per table and pass the cell's location; mayWrite is
// false when the caller wants the image updated only (a map cell with UpdateECU False).
template <class P>
void SetAt(P &p, const Row &row, uint32_t loc, uint16_t Value, bool mayWrite = true)
{
    const Rules &r = row.rules;
    if (r.Has(rNothingGet)) return;
    const int model = p.ECUModel();
    if (r.Has(rSetMin100) && model < 100) return;
    if (r.Has(rSetNot100) && model == 100) return;
    p.WriteError = false;
    if (r.Has(rSetMin100Clear) && model < 100) return;

    uint32_t v = Value;
    if (r.Has(rReplace)) v = ApplyReplace(r, v);
    if (r.Has(rFixed)) v = r.p1;
    if (r.Has(rCylOutput) && (model == 80 || model == 81) &&
        GetU8(p.ParameterImage, 3480 - kParamFirst) >= r.p1)
        v = 0;

    if (!r.Has(rLiveRam | rNoImage)) StoreImage(ImageOf(p, loc, row.kind), row.kind, v);

    uint32_t sent = v;
    if (mayWrite && p.UnitAttached()) {
        if (r.Has(rEdge)) {
            const ImageRef sensor = ImageOf(p, r.p1, Kind::ON8);
            if (ImageValue(sensor, Kind::ON8) == 0) sent = 1;
        }
        SendIfAttached(p, loc, row.kind, sent);
        if (r.Has(rReset)) p.ForceECUReset();
    }
    if (r.Has(rLoadSource)) NoteLoadSource(p, v);

    if ((r.Has(rSensorAlways) || (r.Has(rSensorAttached) && p.UnitAttached())) && v == 0) {
        bool anyFailed = p.WriteError;
        SetNestedEdges(p, row, anyFailed);
        p.WriteError = anyFailed;
    }
    FireWrite(p, loc, sent);
}

template <class P>
void Set(P &p, const Row &row, uint16_t Value)
{
    SetAt(p, row, row.Location, Value);
}

// ---------------------------------------------------------------- generic getter

template <class P>
void GetAt(P &p, const Row &row, uint32_t loc, uint16_t &DataValue)
{
    const Rules &r = row.rules;
    if (r.Has(rNothingGet)) return;
    const int model = p.ECUModel();
    if (r.Has(rGetMin100) && model < 100) return;
    if (r.Has(rGetBelow100) && model >= 100) return;

    auto replaced = [&](uint32_t v) { return r.Has(rReplaceGet) ? ApplyReplace(r, v) : v; };

    if (r.Has(rLiveRam)) {
        uint32_t data = 0;
        const bool ok = p.ReadMem(loc, 2, KindText(row.kind), data);
        p.ReadError = !ok;
        DataValue = ok ? uint16_t(data) : 0;
        FireRead(p, loc, DataValue, ok);
        return;
    }
    if (r.Has(rNoImage)) {
        bool ok = true;
        uint32_t data = 0;
        if (p.UnitAttached()) ok = p.ReadMem(loc, 2, KindText(row.kind), data);
        p.ReadError = !ok;
        DataValue = ok ? uint16_t(data) : 0;
        FireRead(p, loc, DataValue, ok);
        return;
    }

    const ImageRef img = ImageOf(p, loc, row.kind);
    if (p.AlreadyReadFromECU || !p.UnitAttached()) {
        p.ReadError = false;
        DataValue = uint16_t(replaced(ImageValue(img, row.kind)));
    } else {
        uint32_t data = 0;
        const bool ok = p.ReadMem(loc, 2, KindText(row.kind), data);
        p.ReadError = !ok;
        if (ok) {
            data = replaced(data);
            StoreImage(img, row.kind, data);
            DataValue = uint16_t(data);
            if (r.Has(rLoadSource)) NoteLoadSource(p, DataValue);
        } else {
            // The transaction's value is undefined after a failure: yield the cached one.
            DataValue = uint16_t(replaced(ImageValue(img, row.kind)));
        }
    }
    FireRead(p, loc, DataValue, !p.ReadError);
}

template <class P>
void Get(P &p, const Row &row, uint16_t &DataValue)
{
    GetAt(p, row, row.Location, DataValue);
}

} // namespace quillon::accessors
