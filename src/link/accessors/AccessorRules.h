#pragma once
// The numbers behind the settings whose value decides how the ECU sequences its
// ignition outputs and injectors, the gear-change ignition-cut table and the clock bytes
// (a restricted ECU's rev limits: RevLimits.h). Plain data and arithmetic; the engine
// (AccessorEngine.h) applies them.

#include <array>
#include <cstdint>
#include <optional>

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
constexpr uint32_t kLocInjectionMode = 3468, kLocCylinders = 3480, kLocIgniters = 3483;
constexpr uint32_t kLocTriggerTeeth = 3998;

// Mode of an aux output record that turns its duty table into idle-control fields.
constexpr uint8_t kIdleControlMode = 12;

// The modes of an aux output record whose duty table fills bytes 22 to 47.
constexpr bool AuxDutyTableMode(unsigned Mode) { return Mode == 9 || Mode == 10 || Mode == 11 || Mode == 16 || Mode == 24; }

// The 16-bit words of an aux output record (outputs 1 to 8; offsets from its mode
// byte), which the ECU keeps high byte first and the image low byte first. The mode
// decides which bytes make a word: the cold idle speed at 14 only in idle control,
// the idle vacuum at 23 unless a duty table holds those bytes.
inline constexpr std::array<uint32_t, 4> kAuxRecordWords{3, 7, 14, 23};
constexpr bool AuxRecordWordAt(unsigned Mode, uint32_t Offset)
{
    switch (Offset) {
    case 3: case 7: return true;
    case 14: return Mode == kIdleControlMode;
    case 23: return !AuxDutyTableMode(Mode);
    default: return false;
    }
}

// Number of cylinder events in t ms at each engine speed of the table. Exact integer
// arithmetic; a count of 0 gives an empty (all 0) table instead of a division by zero.
constexpr uint32_t IgnitionCutEntry(uint32_t t, uint32_t rpm, uint32_t cylinders)
{
    return uint32_t((uint64_t(t) * rpm * cylinders) / 60000u);
}

// Cap of the static timing (tenths of a degree): 3600 with one sync pulse per cycle
// or when the igniters are half the cylinders, else 7200; 300 with one igniter.
constexpr uint32_t StaticTimingCap(uint32_t v, uint8_t syncPulse, uint8_t cylinders, uint8_t igniters)
{
    const uint32_t cap = (syncPulse == 1 || igniters == cylinders / 2) ? 3600 : 7200;
    if (v > cap) v = cap;
    if (igniters == 1 && v > 300) v = 300;
    return v;
}

// Models 70, 80 and 81 drive as many igniters as the cylinder count needs.
constexpr uint32_t IgnitersFor(uint32_t v, int model, uint8_t cylinders)
{
    if ((model == 70 || model == 80 || model == 81) && v > 1) {
        switch (cylinders) {
        case 2: return 2;
        case 3: return 3;
        case 6: return 3;
        case 8: return 4;
        default: break;
        }
    }
    return v;
}

// ---------------------------------------------------------------- real-time clock

// Tens x 16 plus units, in 8 bits: packed BCD for 0 to 99.
constexpr uint8_t IntToBCD(uint16_t Value)
{
    const uint8_t tens = uint8_t(Value / 10);
    return uint8_t(uint32_t(tens) * 16u + Value % 10);
}

} // namespace quillon::accessors
