#pragma once
// The rev limits an ECU's restriction level allows, in one place: the ECU Setup
// screen's controls take what Limits gives, the setters hold a value to it, and a
// whole tune, written to the ECU or saved, is brought inside it (CapImage). So a limit
// a tuner typed is never changed later by a save or a write, and a limit a save or a
// write does change is told by the label the screen gives it, with its old and new
// value.
//
// The soft limits (warm and cold) end at the level's cap, 5600 rpm for a level without
// one; a blank one (0) takes the cap. Levels 210 and 211 also hold them at 1000 rpm or
// above. The hard limit ends at the level's cap where the level has one; a whole tune
// leaves it as it is. The traction control's rev limit is always 0.

#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::revlimits {

// The rev limit (rpm) a restricted ECU allows, by restriction level.
struct TLevelCap
{
    uint8_t Level;
    uint16_t Rpm;
};
inline constexpr TLevelCap kLevelCaps[] = {
    {210, 5600}, {211, 5600}, {220, 5800}, {221, 6250}, {230, 6000}, {231, 6250},
};
// The cap of the soft limits on an ECU whose level has none of its own.
constexpr uint16_t kDefaultCap = 5600;
// The lowest limit levels 210 and 211 take.
constexpr uint16_t kRestrictedLow = 1000;

// The cap of a restriction level; nothing for a level without one.
constexpr std::optional<uint16_t> LevelCap(uint8_t Level)
{
    for (const TLevelCap &c : kLevelCaps)
        if (c.Level == Level) return c.Rpm;
    return std::nullopt;
}

// The rpm a rev limit may be set to: Low to High.
struct TLimits
{
    uint16_t Low = 0, High = 0xFFFF;
    constexpr bool Contains(uint32_t Rpm) const { return Rpm >= Low && Rpm <= High; }
};

constexpr uint16_t LowOf(uint8_t Level) { return Level == 210 || Level == 211 ? kRestrictedLow : 0; }

// The warm and the cold limit on an ECU of Level. Their blank 0 is no limit a tuner
// sets: the cap fills it.
constexpr TLimits SoftLimits(uint8_t Level)
{
    const uint16_t low = LowOf(Level);
    return {low == 0 ? uint16_t(1) : low, LevelCap(Level).value_or(kDefaultCap)};
}

// The hard limit on an ECU of Level.
constexpr TLimits HardLimits(uint8_t Level) { return {LowOf(Level), LevelCap(Level).value_or(0xFFFF)}; }

// A soft limit as the ECU of Level is to hold it: a blank one or one above the cap at
// the cap, one under the level's lowest at it, any other as it is.
constexpr uint16_t HeldSoft(uint16_t Limit, uint8_t Level)
{
    const TLimits l = SoftLimits(Level);
    if (Limit == 0 || Limit > l.High) return l.High;
    return Limit < l.Low ? l.Low : Limit;
}

// The rev limits a whole tune holds as its level allows, with the screens' labels.
struct TSetting
{
    uint32_t Location;  // a word in the parameter block
    const char *Label;  // as the screen names it
    bool Cleared;       // held at 0 whatever the level
};
std::span<const TSetting> Settings();

// Brings the rev limits of a parameter image (location 3072 first) inside what an ECU
// of Level allows, in place: "Engine Warm Rev Limit: 6800 to 6000" for each setting
// changed, and (where asked) the settings changed, in the same order.
QStringList CapImage(std::span<uint8_t> Parameter, uint8_t Level, std::vector<TSetting> *Changed = nullptr);

} // namespace quillon::revlimits
