#pragma once
// The accessor table: one row id and one constexpr row per named accessor pair (the
// rows: AccessorRows.inc), and the chains the rows name.

// Qt's moc meets this header through the screens' headers; it needs none of it and
// its preprocessor does not follow the row file's macros.
#ifndef Q_MOC_RUN

#include <array>
#include <cstddef>
#include <iterator>

#include "AccessorRow.h"

namespace quillon::accessors {

// The row ids, one per row, in table order.
enum RowId : int {
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) row_##Id,
#define QA_SETTER(Id, SetN, Loc, K, Rl) row_##Id,
#define QA_GETTER(Id, GetN) row_##Id,
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) row_##Id,
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) row_##Id,
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) row_##Id,
#include "AccessorRows.inc"
    RowCount
};

// ---------------------------------------------------------------- chains

namespace chain {
constexpr Step Then(RowId target, uint16_t value, When when = {}) { return {false, when, Action::SetRow, target, false, value}; }
constexpr Step ThenOwn(RowId target, When when = {}) { return {false, when, Action::SetRow, target, true, 0}; }
constexpr Step First(RowId target, uint16_t value, When when) { return {true, when, Action::SetRow, target, false, value}; }
constexpr When Is(uint16_t v) { return {.lo = v, .hi = v}; }
constexpr When IsAttached(uint16_t v) { return {.lo = v, .hi = v, .attached = true}; }
constexpr When On80Or81(uint16_t lo, uint16_t hi) { return {.lo = lo, .hi = hi, .model1 = 80, .model2 = 81}; }
} // namespace chain

// A sensor type of 0 sets the sensor's edges to 1; the cam sensors only while an ECU
// is attached. The edges follow only a sensor type the ECU took: after a refused one
// the ECU still has its old sensor, whose edges are not to be changed.
inline constexpr When kSensorIsMag = {.lo = 0, .hi = 0, .ownWriteOk = true};
inline constexpr When kSensorIsMagAttached = {.lo = 0, .hi = 0, .attached = true, .ownWriteOk = true};
inline constexpr Step kTriggerSensorChain[] = {chain::Then(row_TriggerEdge, 1, kSensorIsMag)};
inline constexpr Step kSyncSensorChain[] = {chain::Then(row_SyncEdge, 1, kSensorIsMagAttached),
                                            chain::Then(row_SyncEdge2, 1, kSensorIsMagAttached)};
inline constexpr Step kSyncSensor3Chain[] = {chain::Then(row_SyncEdge3, 1, kSensorIsMagAttached),
                                             chain::Then(row_SyncEdge4, 1, kSensorIsMagAttached)};

// Throttle sensor readings that also become the parameter block's closed-throttle value.
inline constexpr Step kClosedThrottleChain[] = {chain::ThenOwn(row_TPSClosed)};

// Control motor of an aux output: a stepper motor (1) puts the throttle motor drivers
// in stepper mode (4).
inline constexpr Step kMotorModeChain[] = {chain::Then(row_MotorMode, 4, chain::Is(1))};

// Settings from which the ECU's cylinder sequencing is derived.
inline constexpr Step kCylindersInitialisationChain[] = {{.action = Action::CylindersInitialisation}};
inline constexpr Step kCylindersInitialisationIfWrittenChain[] = {
    {.when = {.ownWriteOk = true}, .action = Action::CylindersInitialisation}};
// The injection mode follows an arrangement the ECU took.
inline constexpr Step kInjectModeChain[] = {chain::ThenOwn(row_InjectionMode, {.ownWriteOk = true})};

// The cylinder count: first the aux outputs that extra cylinders take on models 80
// and 81 are freed (mode 0, in order), and the injection arrangement follows the
// count; then, after the count's own write, the cylinder set-up (derived from the
// count, so only from one the ECU took).
inline constexpr Step kNumberOfCylindersChain[] = {
    chain::First(row_AuxOut5Mode, 0, chain::On80Or81(5, 8)),
    chain::First(row_AuxOut6Mode, 0, chain::On80Or81(6, 8)),
    chain::First(row_AuxOut7Mode, 0, chain::On80Or81(7, 8)),
    chain::First(row_AuxOut8Mode, 0, chain::On80Or81(8, 8)),
    chain::First(row_InjectionMode, 4, chain::Is(3)),
    chain::First(row_InjectionMode, 4, chain::Is(5)),
    chain::First(row_InjectionMode, 1, {.lo = 6, .hi = 6, .paramLoc = 3468, .paramValue = 0}),
    {.when = {.ownWriteOk = true}, .action = Action::CylindersInitialisation},
};

// Ignition type 13 needs the sync sensor (while an ECU is attached).
inline constexpr Step kIgnitionTypeChain[] = {chain::Then(row_SyncSensorUsed, 1, chain::IsAttached(13))};

// A written gear-change cut time rewrites the ignition-cut table.
inline constexpr Step kGearCutChain[] = {
    {.when = {.ownWriteOk = true}, .action = Action::IgnitionCutTable, .ownValue = true}};

// ---------------------------------------------------------------- the records' lists

// The values of parameters whose controls offer a list rather than a range.
inline constexpr uint16_t kCylinderCounts[] = {3, 4, 6, 8};
inline constexpr uint16_t kCanBaudCodes[] = {1, 3, 7, 15};  // 1000, 500, 250, 125 kbit/s
inline constexpr uint16_t kDigIn12Modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12};
inline constexpr uint16_t kDigIn3to6Modes[] = {0, 1, 2, 3, 4, 5, 6, 8, 10};
inline constexpr uint16_t kPulseDistanceUnits[] = {1, 100};
inline constexpr uint16_t kStepperSpeeds[] = {6, 12, 24};
// An aux output's channel frequency is 3906.25 / n Hz for a divisor n from 15 to 255,
// shown to the hertz; of the divisors that show the same frequency the list takes the
// largest. 15625 / n is never an odd multiple of 2, so the hertz never lie half way.
// Rising divisors (falling frequencies).
constexpr uint32_t ChannelFrequencyHz(uint32_t n) { return (15625 + 2 * n) / (4 * n); }
inline constexpr auto kChannelFrequencyDivisors = [] {
    std::array<uint16_t, 96> out{};
    size_t k = out.size();
    for (uint32_t n = 255; n >= 15; --n)
        if (n == 255 || ChannelFrequencyHz(n) != ChannelFrequencyHz(n + 1)) {
            if (k == 0) throw "more divisors than the list holds";
            out[--k] = uint16_t(n);
        }
    return k == 0 ? out : throw "fewer divisors than the list holds";
}();
// Aux output modes: outputs 1 to 4 and 5 to 8, below model 100 and from it.
inline constexpr uint16_t kAuxOutModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
inline constexpr uint16_t kAuxOutModes100[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
inline constexpr uint16_t kAuxOutInjectorModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 17};
inline constexpr uint16_t kAuxOutInjectorModes100[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12,
                                                       13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// ---------------------------------------------------------------- rows

inline constexpr Row kRows[] = {
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) {#SetN, #GetN, Form::Value, Kind::K, Loc, {}, Rl},
#define QA_SETTER(Id, SetN, Loc, K, Rl) {#SetN, "", Form::Value, Kind::K, Loc, {}, Rl},
#define QA_GETTER(Id, GetN) {"", #GetN, Form::Value, Kind::NONE, 0, {}, R::None},
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) {#SetN, #GetN, Form::Cell, Kind::K, Base, {S1, N1, S2, N2}, Rl},
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) {#SetN, #GetN, Form::Point, Kind::K, Base, {S1, N1, 0, 0}, Rl},
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) {#SetN, #GetN, Form::Trans, Kind::ON8, Base, {1, N1, 0, 0}, Rl},
#include "AccessorRows.inc"
};
static_assert(std::size(kRows) == size_t(RowCount));

constexpr const Row &RowOf(RowId id) { return kRows[id]; }

} // namespace quillon::accessors

#endif // Q_MOC_RUN
