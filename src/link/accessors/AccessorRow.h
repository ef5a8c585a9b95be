#pragma once
// The row of the accessor table: everything one named accessor pair does, as data.
// The rows themselves are in the AccessorTable*.def files (format: AccessorRows.inc);
// the engine (AccessorEngine.h) runs them.

#include <cstdint>
#include <span>

#include "AccessorRegistry.h"

namespace quillon::accessors {

// The call shape of the pair's members.
enum class Form : uint8_t {
    Value,  // Set(Value), Get(DataValue)
    Cell,   // Set(A, B, Value, UpdateECU), Get(A, B, DataValue)
    Point,  // Set(Index, Value, UpdateECU), Get(Index, DataValue)
    Trans,  // Set(C, R, Index, float Value, UpdateECU), Get(C, R, Index, float DataValue)
};

constexpr bool IsWord(Kind k) { return k == Kind::ON16 || k == Kind::OFF16; }
constexpr bool IsOnChip(Kind k) { return k == Kind::ON8 || k == Kind::ON16; }
constexpr bool IsEcuKind(Kind k) { return k == Kind::ON8 || k == Kind::ON16 || k == Kind::OFF8 || k == Kind::OFF16; }

// ---------------------------------------------------------------- ECU address map

constexpr uint32_t kParamFirst = 3072, kParamLast = 4095;  // on-chip parameter block
constexpr uint32_t kRamFirst = 8192, kRamLast = 16383;     // ECU RAM: live switches, no image
constexpr uint32_t kBlock3First = 0x13F400;
constexpr uint32_t kBlock2First = 0x13F800;

// Locations the program reads or writes that no accessor pair holds: their one home,
// beside the rows.
constexpr uint32_t kLocHeadingsChanged = 568;    // on-chip byte: the maps' breakpoints changed
constexpr uint32_t kLocThrottleAtoD = 8742;      // RAM word: the throttle sensor's A/D count
constexpr uint32_t kLocFactoryCalWords = 4072;   // the factory calibration's four words
constexpr uint32_t kLocLockBlock = 3490;         // the password lock block
constexpr uint32_t kLocDynoBreakpoint = 983040;  // RAM word: the dyno's breakpoint of the current column

// The tables kept on the PC only; a PC row's location names its table.
enum PcTable : uint32_t {
    PcTargetMap,    // the tune analyser's target map, 48 x 32 bytes
    PcActualMap,    // its actual map, 48 x 32 bytes
    PcCalibration,  // the calibration work table, 21 words; keeps no flags
};

// ---------------------------------------------------------------- model gates

// Which model number a gate looks at.
enum class ModelSource : uint8_t {
    ECUModel,      // the ECUModel property
    VersionBlock,  // the model byte of the version block image (byte 0)
};

enum class GateKind : uint8_t { Open, AtLeast, Below, Except };

// A closed gate makes the accessor do nothing at all (flags untouched), or, with
// clearFirst, nothing but clear WriteError.
struct Gate {
    GateKind kind = GateKind::Open;
    uint16_t model = 0;
    ModelSource source = ModelSource::ECUModel;
    bool clearFirst = false;
};

// ---------------------------------------------------------------- value rules

enum class ValueRuleKind : uint8_t {
    None,
    Replace,         // outside a..b becomes c, in the setter and the getter
    Fixed,           // a whatever the value
    Swap,            // a becomes b
    Minus,           // a is taken off
    CylOutput,       // 0 on models 80/81 once the cylinder count reaches a (the output
                     // drives an injector then)
    TimingCap,       // StaticTimingCap by the image's sync pulses, cylinders, igniters
    RestrictionCap,  // a soft rev limit held as the ECU's restriction level allows (RevLimits.h)
    Igniters,        // IgnitersFor by the model and the image's cylinder count
};

struct ValueRule {
    ValueRuleKind kind = ValueRuleKind::None;
    uint32_t a = 0, b = 0, c = 0;
};

// ---------------------------------------------------------------- chains

// Writes a setter makes besides its own, in order. Each runs when its condition
// holds; the setter then reports failure when any of its writes failed.
enum class Action : uint8_t {
    SetRow,                    // the setter of row `target` (with all its own rules)
    CylindersInitialisation,   // the cylinder set-up (AccessorEngine.h)
    IgnitionCutTable,          // the gear-change ignition-cut table for the value's time
};

struct When {
    uint16_t lo = 0, hi = 0xFFFF;        // the setter's value (after its rule) lies in lo..hi
    uint16_t model1 = 0, model2 = 0;     // ECUModel is one of these (0: any model)
    uint32_t paramLoc = 0;               // the parameter byte at paramLoc holds paramValue
    uint8_t paramValue = 0;
    bool attached = false;               // an ECU is attached
    bool ownWriteOk = false;             // the setter's own write did not fail
};

struct Step {
    bool first = false;       // before the setter's own write (else after it)
    When when{};
    Action action = Action::SetRow;
    int target = -1;          // SetRow: the row id
    bool ownValue = false;    // pass the setter's value instead of `value`
    uint16_t value = 0;
};

// ---------------------------------------------------------------- the record's limits

// The raw values a row's image may hold, beyond the range of its kind. Set only where
// a control or cell of the program takes fewer values than the kind holds; a row
// without one takes the kind's whole range (AccessorRecord.h).
struct RawLimit {
    bool set = false;
    uint16_t low = 0, high = 0;
    bool blank = false; // 0 is taken as well: the blank value (R::OrBlank)
};

// The raw values a row's image may hold where its control takes a list of them rather
// than a range (a combo's items): the list `lower`, and from model `from` on (when
// not 0) the list `upper` instead. A row with a list also has its limit set to the
// lists' lowest and highest value (R::OneOf), so its range still bounds it.
struct ValueList {
    std::span<const uint16_t> lower{};
    uint16_t from = 0;
    std::span<const uint16_t> upper{};
    constexpr bool empty() const { return lower.empty() && upper.empty(); }
};

// Where a row's control offers fewer values below a firmware version (the ECU's
// version byte): below `from` (when not 0) the record's range ends at `high`.
struct VersionLimit {
    uint16_t from = 0;
    uint16_t high = 0;
};

// What a row's values must hold together, besides each value's range.
enum class Order : uint8_t {
    None,
    RisingToEnd,  // an axis: no point below the one before it, up to the end marker $FFFF
};

// ---------------------------------------------------------------- rules

enum RuleFlag : uint16_t {
    fReset = 1u << 0,          // the ECU restarts once the own write is made (attached only)
    fResetLast = 1u << 1,      // the ECU restarts once the chained writes are made (attached only)
    fLoadSource = 1u << 2,     // keeps ECULoadSource in step
    fLiveRam = 1u << 3,        // RAM switch: no image, the getter always asks the ECU, 0 on failure
    fNoImage = 1u << 4,        // no image; the getter asks the ECU only while attached
    fWhenAsked = 1u << 5,      // the ECU is written only when the caller's UpdateECU is True
    fModeGateGet = 1u << 6,    // the getter obeys the mode gate as well
    fAuxRecordMode = 1u << 7,  // an aux output record's mode: its words and idle fields follow it
};

struct Rules {
    uint16_t flags = 0;
    ValueRule value{};
    Gate setGate{}, getGate{};
    uint32_t edgeSensor = 0;   // edge rule: while attached, 1 is sent when this sensor byte is 0
    uint32_t modeLoc = 0;      // mode gate: nothing while the mode byte here is kIdleControlMode
    std::span<const Step> chain{};
    RawLimit limit{};
    ValueList list{};
    VersionLimit version{};
    uint32_t idleRecordLoc = 0; // the record holds only while the mode byte here is kIdleControlMode
    Order order = Order::None;

    constexpr Rules operator|(const Rules &o) const
    {
        Rules r = *this;
        r.flags = uint16_t(flags | o.flags);
        if (o.value.kind != ValueRuleKind::None) r.value = o.value;
        if (o.setGate.kind != GateKind::Open) r.setGate = o.setGate;
        if (o.getGate.kind != GateKind::Open) r.getGate = o.getGate;
        if (o.edgeSensor) r.edgeSensor = o.edgeSensor;
        if (o.modeLoc) r.modeLoc = o.modeLoc;
        if (!o.chain.empty()) r.chain = o.chain;
        if (o.limit.set) r.limit = RawLimit{true, o.limit.low, o.limit.high, r.limit.blank || o.limit.blank};
        else if (o.limit.blank) r.limit.blank = true;
        if (!o.list.empty()) r.list = o.list;
        if (o.version.from != 0) r.version = o.version;
        if (o.idleRecordLoc) r.idleRecordLoc = o.idleRecordLoc;
        if (o.order != Order::None) r.order = o.order;
        return r;
    }
    constexpr bool Has(uint16_t f) const { return (flags & f) != 0; }
};

// The builders the rows use, combined with |.
namespace R {
inline constexpr Rules None{};
inline constexpr Rules Reset{fReset};
inline constexpr Rules ResetLast{fResetLast};
inline constexpr Rules LoadSource{fLoadSource};
inline constexpr Rules LiveRam{fLiveRam};
inline constexpr Rules NoImage{fNoImage};
// Maps, axes, cam tables: written only when the caller asks (UpdateECU True).
inline constexpr Rules WhenAsked{fWhenAsked};

constexpr Rules SetGate(GateKind k, uint16_t model, bool clearFirst = false, ModelSource s = ModelSource::ECUModel)
{
    return {.setGate = {k, model, s, clearFirst}};
}
constexpr Rules GetGate(GateKind k, uint16_t model) { return {.getGate = {k, model}}; }
inline constexpr Rules SetMin100 = SetGate(GateKind::AtLeast, 100);
inline constexpr Rules SetMin100Clear = SetGate(GateKind::AtLeast, 100, true);
inline constexpr Rules SetNot100 = SetGate(GateKind::Except, 100);
inline constexpr Rules SetNot100Clear = SetGate(GateKind::Except, 100, true);
inline constexpr Rules GetMin100 = GetGate(GateKind::AtLeast, 100);
inline constexpr Rules GetBelow100 = GetGate(GateKind::Below, 100);
// Nothing below the model on either side; the setter may look at another model source.
constexpr Rules MinModel(uint16_t model, ModelSource setSource = ModelSource::ECUModel)
{
    return SetGate(GateKind::AtLeast, model, false, setSource) | GetGate(GateKind::AtLeast, model);
}

constexpr Rules Value(ValueRuleKind k, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) { return {.value = {k, a, b, c}}; }
constexpr Rules Replace(uint32_t lo, uint32_t hi, uint32_t repl) { return Value(ValueRuleKind::Replace, lo, hi, repl); }
constexpr Rules Fixed(uint32_t v) { return Value(ValueRuleKind::Fixed, v); }
constexpr Rules Swap(uint32_t from, uint32_t to) { return Value(ValueRuleKind::Swap, from, to); }
constexpr Rules Minus(uint32_t n) { return Value(ValueRuleKind::Minus, n); }
constexpr Rules CylOutput(uint32_t output) { return Value(ValueRuleKind::CylOutput, output); }
inline constexpr Rules TimingCap = Value(ValueRuleKind::TimingCap);
inline constexpr Rules RestrictionCap = Value(ValueRuleKind::RestrictionCap);
inline constexpr Rules Igniters = Value(ValueRuleKind::Igniters);

constexpr Rules Edge(uint32_t sensorLoc) { return Rules{.flags = fReset, .edgeSensor = sensorLoc}; }
constexpr Rules ModeGate(uint32_t modeLoc, bool getterToo)
{
    return Rules{.flags = uint16_t(getterToo ? fModeGateGet : 0), .modeLoc = modeLoc};
}
constexpr Rules Then(std::span<const Step> chain) { return Rules{.chain = chain}; }
// The raw values the row's controls and cells take (the record's range).
constexpr Rules Limit(uint16_t low, uint16_t high) { return Rules{.limit = {true, low, high}}; }
inline constexpr Rules Rising = Rules{.order = Order::RisingToEnd};
// Below firmware version `from` the control offers values up to `high` only: the
// record follows the ECU's version as it follows its model.
constexpr Rules HighBelowVersion(uint16_t from, uint16_t high) { return Rules{.version = {from, high}}; }
// Where the control starts above 0, the record takes 0 as well: the value of a blank
// image and of a cleared ECU, which the program then opens, saves and reads back like
// any tune; a write of it sends what the ECU already had before it was set up.
inline constexpr Rules OrBlank = Rules{.limit = {false, 0, 0, true}};
// An aux output's idle-control field shares its bytes with the fields of the other
// modes (or means nothing in them): its record holds only while the output's mode
// byte at modeLoc is idle control.
constexpr Rules IdleRecord(uint32_t modeLoc) { return Rules{.idleRecordLoc = modeLoc}; }
// The mode byte of an aux output record: which of the record's bytes make words, and
// which fields are held to their records, follow it (AccessorEngine.h, SetAt).
inline constexpr Rules AuxRecordMode{fAuxRecordMode};
// The raw values the row's control takes, as a list (its items' values); from model
// `from` on, the list `upper` instead.
constexpr Rules OneOf(std::span<const uint16_t> lower, uint16_t from = 0, std::span<const uint16_t> upper = {})
{
    uint16_t low = 0xFFFF, high = 0;
    for (const std::span<const uint16_t> l : {lower, upper})
        for (const uint16_t v : l) {
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
    return Rules{.limit = {true, low, high}, .list = {lower, from, upper}};
}
} // namespace R

// ---------------------------------------------------------------- rows

// A table's cells lie at Location + step1 x A + step2 x B; A must be below columns
// and B below rows, except that rows 0 means a one-row table whose B is not looked at.
struct Shape {
    uint32_t step1 = 0, columns = 1, step2 = 0, rows = 0;
};

struct Row {
    const char *SetName = "";  // "" when the pair has no setter
    const char *GetName = "";  // "" when the pair has no getter
    Form form = Form::Value;
    Kind kind = Kind::NONE;
    uint32_t Location = 0;     // decimal location, full address in blocks 2 and 3, version
                               // block byte (VERSION) or PcTable (PC)
    Shape shape{};
    Rules rules{};
};

} // namespace quillon::accessors
