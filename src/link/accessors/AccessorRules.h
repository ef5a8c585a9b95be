#pragma once
// Setters whose value decides how the ECU sequences ignition outputs and injectors,
// the gear-change ignition-cut table, the cylinder initialisation, and the clock
// setters of the version block. Like the engine they are templates over the port.
//
// A setter that chains other writes reports failure when any of its writes failed
// (WriteError and its event), not just the last one; events still fire in order:
// the nested setters' own first, the caller's last.

#include <array>
#include <cstdint>

#include "AccessorEngine.h"

namespace quillon::accessors {

// Cylinder events per cycle, by cylinder count 0 to 16; rows go to locations 3501,
// 3502 and 3503.
inline constexpr uint8_t kCylinderEventTable[3][17] = {
    {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 44, 44, 200, 150, 120, 100, 0, 75, 0, 60, 0, 50, 0, 0, 0, 37},
    {0, 18, 18, 27, 36, 45, 54, 0, 72, 0, 90, 0, 108, 0, 0, 0, 144},
};

// Engine speeds of the gear-change ignition-cut table at locations 3225 to 3231.
inline constexpr std::array<uint32_t, 7> kIgnitionCutRPM{1000, 1500, 2000, 3000, 4000, 5000, 6000};
constexpr uint32_t kIgnitionCutFirstLoc = 3225;

// Digital input mode locations, inputs 1 to 5, and the mode "Gear change ignition cut".
inline constexpr std::array<uint32_t, 5> kDigInModeLocs{3536, 3232, 3234, 3236, 3238};
constexpr uint8_t kGearCutMode = 6;

constexpr uint32_t kLocInjectMode = 3196, kLocSyncPulse = 3197, kLocGearCutMs = 3278;
constexpr uint32_t kLocSoftRevlimit = 3426, kLocSoftRevlimitA = 4008;
constexpr uint32_t kLocInjectionMode = 3468, kLocCylinders = 3480, kLocIgnitionType = 3481;
constexpr uint32_t kLocIgniters = 3483, kLocStaticTiming = 3520, kLocTriggerTeeth = 3998;

template <class P>
uint8_t ParamByte(const P &p, uint32_t loc)
{
    return GetU8(p.ParameterImage, loc - kParamFirst);
}
template <class P>
uint16_t ParamWord(const P &p, uint32_t loc)
{
    return GetU16LE(p.ParameterImage, loc - kParamFirst);
}

// Collects the outcome of every write a chained setter makes.
template <class P>
struct Chain {
    P &p;
    bool failed = false;
    void Note() { failed = failed || p.WriteError; }
    void Note(bool ok) { failed = failed || !ok; }
    void Finish() { p.WriteError = failed; }
};

// Stores the value of a ruled setter's own location and sends it while attached.
template <class P>
void StoreAndSend(P &p, uint32_t loc, Kind k, uint32_t v)
{
    StoreImage(ImageOf(p, loc, k), k, v);
    SendIfAttached(p, loc, k, v);
}

// Number of cylinder events in t ms at each engine speed of the table. Exact integer
// arithmetic; a count of 0 gives an empty (all 0) table instead of a division by zero.
constexpr uint32_t IgnitionCutEntry(uint32_t t, uint32_t rpm, uint32_t cylinders)
{
    return uint32_t((uint64_t(t) * rpm * cylinders) / 60000u);
}

// Writes the ignition-cut table for a cut time of t ms; true when every write made
// succeeded (nothing is sent, and nothing fails, without an attached ECU).
template <class P>
bool WriteIgnitionCutTable(P &p, uint32_t t)
{
    const uint32_t n = ParamByte(p, kLocCylinders);
    bool ok = true;
    for (size_t k = 0; k < kIgnitionCutRPM.size(); ++k)
        ok = SendDerived(p, kIgnitionCutFirstLoc + uint32_t(k), IgnitionCutEntry(t, kIgnitionCutRPM[k], n)) && ok;
    return ok;
}

template <class P>
void SetCylindersInitialisation(P &p)
{
    Chain<P> c{p};
    const uint32_t n = ParamByte(p, kLocCylinders);
    const uint32_t m = ParamByte(p, kLocInjectionMode);
    const uint32_t i = ParamByte(p, kLocIgniters);
    const RowId outputs[8] = {row_IgnOuput1cyl, row_IgnOuput2cyl, row_IgnOuput3cyl, row_IgnOuput4cyl,
                              row_IgnOuput5cyl, row_IgnOuput6cyl, row_IgnOuput7cyl, row_IgnOuput8cyl};
    // 1-2. Ignition output sequencing.
    if (i == n / 2)
        for (uint16_t k = 1; k <= 8; ++k) {
            Set(p, RowOf(outputs[k - 1]), k);
            c.Note();
        }
    for (uint32_t k = 1; k <= 8; ++k)
        if (n < k) {
            Set(p, RowOf(outputs[k - 1]), 0);
            c.Note();
        }
    // 3. Injection sequencing byte.
    int inj = -1;
    switch (m) {
    case 0:
        if (n == 1 || n == 2 || n == 4 || n == 6) inj = 1;
        else if (n == 8) inj = 2;
        break;
    case 1: inj = 1; break;
    case 2:
        if (n == 1 || n == 2) inj = 1;
        else if (n == 4) inj = 2;
        else if (n == 6) inj = 3;
        else if (n == 8) inj = 4;
        break;
    case 3: inj = int(n); break;
    case 4: {
        const uint8_t injectMode = ParamByte(p, kLocInjectMode);
        if (injectMode == 4) inj = int(n);
        else if (injectMode == 5) inj = int(n / 2);
        break;
    }
    default: break;
    }
    if (inj >= 0) c.Note(SendDerived(p, 3500, uint32_t(inj)));
    // 4. Teeth per cylinder event.
    const uint32_t teeth = ParamWord(p, kLocTriggerTeeth);
    c.Note(SendDerived(p, 3499, teeth == 0 ? 0 : (n == 0 ? 1 : teeth / n)));
    // 5. Cylinder event table; counts beyond the table get its empty entry.
    const uint32_t idx = n < 17 ? n : 0;
    for (uint32_t row = 0; row < 3; ++row)
        c.Note(SendDerived(p, 3501 + row, kCylinderEventTable[row][idx]));
    // 6. Gear-change ignition cut of every digital input that uses it.
    for (uint32_t loc : kDigInModeLocs)
        if (ParamByte(p, loc) == kGearCutMode) c.Note(WriteIgnitionCutTable(p, ParamWord(p, kLocGearCutMs)));
    // 7.
    p.ForceECUReset();
    c.Finish();
}

template <class P>
void SetInjectionMode(P &p, uint16_t Value)
{
    Chain<P> c{p};
    p.WriteError = false;
    const uint32_t v = Value == 5 ? 4 : Value;
    StoreAndSend(p, kLocInjectionMode, Kind::ON8, v);
    c.Note();
    SetCylindersInitialisation(p);
    c.Note();
    c.Finish();
    FireWrite(p, kLocInjectionMode, v);
}

template <class P>
void SetInjectMode(P &p, uint16_t Value)
{
    Chain<P> c{p};
    p.WriteError = false;
    StoreAndSend(p, kLocInjectMode, Kind::ON8, Value);
    c.Note();
    SetInjectionMode(p, Value);
    c.Note();
    c.Finish();
    FireWrite(p, kLocInjectMode, Value);
}

template <class P>
void SetNumberOfCylinders(P &p, uint16_t Value)
{
    p.WriteError = false;
    const uint32_t v = Value == 0 ? 1 : Value;
    if (p.ECUModel() == 100) return;
    Chain<P> c{p};
    StoreImage(ImageOf(p, kLocCylinders, Kind::ON8), Kind::ON8, v);
    if ((p.ECUModel() == 80 || p.ECUModel() == 81) && v >= 5 && v <= 8) {
        const RowId modes[4] = {row_AuxOut5Mode, row_AuxOut6Mode, row_AuxOut7Mode, row_AuxOut8Mode};
        for (uint32_t out = 5; out <= v; ++out) {
            Set(p, RowOf(modes[out - 5]), 0);
            c.Note();
        }
    }
    if (v == 3 || v == 5) {
        SetInjectionMode(p, 4);
        c.Note();
    } else if (v == 6 && ParamByte(p, kLocInjectionMode) == 0) {
        SetInjectionMode(p, 1);
        c.Note();
    }
    p.WriteError = false;
    SendIfAttached(p, kLocCylinders, Kind::ON8, v);
    c.Note();
    SetCylindersInitialisation(p);
    c.Note();
    c.Finish();
    FireWrite(p, kLocCylinders, v);
}

template <class P>
void SetTriggerTeeth(P &p, uint16_t Value)
{
    p.WriteError = false;
    if (p.ECUModel() == 100) return;
    Chain<P> c{p};
    StoreAndSend(p, kLocTriggerTeeth, Kind::ON16, Value);
    c.Note();
    SetCylindersInitialisation(p);
    c.Note();
    c.Finish();
    FireWrite(p, kLocTriggerTeeth, Value);
}

template <class P>
void SetNumberOfIgniters(P &p, uint16_t Value)
{
    p.WriteError = false;
    uint32_t v = Value;
    const int model = p.ECUModel();
    if ((model == 70 || model == 80 || model == 81) && v > 1) {
        switch (ParamByte(p, kLocCylinders)) {
        case 2: v = 2; break;
        case 3: v = 3; break;
        case 6: v = 3; break;
        case 8: v = 4; break;
        default: break;
        }
    }
    Chain<P> c{p};
    StoreAndSend(p, kLocIgniters, Kind::ON8, v);
    c.Note();
    if (!p.WriteError) {
        SetCylindersInitialisation(p);
        c.Note();
    }
    c.Finish();
    FireWrite(p, kLocIgniters, v);
}

template <class P>
void SetIgnitionType(P &p, uint16_t Value)
{
    p.WriteError = false;
    if (p.ECUModel() == 100) return;
    Chain<P> c{p};
    StoreImage(ImageOf(p, kLocIgnitionType, Kind::ON8), Kind::ON8, Value);
    if (p.UnitAttached()) {
        SendIfAttached(p, kLocIgnitionType, Kind::ON8, Value);
        c.Note();
        if (Value == 13) {
            Set(p, RowOf(row_SyncSensorUsed), 1);
            c.Note();
        }
        p.ForceECUReset();
    }
    c.Finish();
    FireWrite(p, kLocIgnitionType, Value);
}

template <class P>
void SetStaticTiming(P &p, uint16_t Value)
{
    p.WriteError = false;
    const uint32_t n = ParamByte(p, kLocCylinders);
    const uint32_t i = ParamByte(p, kLocIgniters);
    uint32_t v = Value;
    const uint32_t cap = (ParamByte(p, kLocSyncPulse) == 1 || i == n / 2) ? 3600 : 7200;
    if (v > cap) v = cap;
    if (i == 1 && v > 300) v = 300;
    StoreAndSend(p, kLocStaticTiming, Kind::ON16, v);
    FireWrite(p, kLocStaticTiming, v);
}

// Rev limit cap of a restricted ECU (0 = no cap).
constexpr uint32_t RevLimitCap(uint8_t level)
{
    switch (level) {
    case 210: case 211: return 5600;
    case 220: return 5800;
    case 221: return 6250;
    case 230: return 6000;
    case 231: return 6250;
    default: return 0;
    }
}

template <class P>
void SetRevLimit(P &p, uint32_t loc, uint16_t Value)
{
    p.WriteError = false;
    uint32_t v = Value;
    const uint32_t cap = RevLimitCap(RestrictionLevel(p));
    if (cap != 0 && v > cap) v = cap;
    StoreAndSend(p, loc, Kind::ON16, v);
    FireWrite(p, loc, v);
}

template <class P>
void SetDigInGearCutMs(P &p, uint16_t Value)
{
    p.WriteError = false;
    Chain<P> c{p};
    StoreAndSend(p, kLocGearCutMs, Kind::ON16, Value);
    c.Note();
    if (!p.WriteError) c.Note(WriteIgnitionCutTable(p, Value));
    c.Finish();
    FireWrite(p, kLocGearCutMs, Value);
}

// ---------------------------------------------------------------- real-time clock

// Tens x 16 plus units, in 8 bits: packed BCD for 0 to 99.
constexpr uint8_t IntToBCD(uint16_t Value)
{
    const uint8_t tens = uint8_t(Value / 10);
    return uint8_t(uint32_t(tens) * 16u + Value % 10);
}

constexpr size_t kClockMin = 12, kClockHour = 13, kClockDay = 14, kClockMonth = 16, kClockYear = 17;

template <class P>
void SetClockField(P &p, size_t byte, uint16_t Value)
{
    p.WriteError = false;
    SetU8(p.VersionBlockImage, byte, IntToBCD(Value));
}

} // namespace quillon::accessors
