#pragma once
// The rev limits a whole tune carries as the ECU's restriction level allows, on a write
// to the ECU and in a saved tune alike. The level's limit caps a tuner's rev limit,
// never raises it: a limit above the cap becomes the cap, a blank one (0) takes the
// cap, and one at or under it stays as the tuner set it. The traction control's rev
// limit is cleared. What changed is told by the labels the screens give the settings.

#include <QStringList>

#include <cstdint>
#include <span>

namespace quillon::revlimits {

// Where the cap is a level's: Saving, the cap a saved tune holds (the cold limit of
// level 231 keeps 6250, its warm one 6000); else the cap a write to the ECU holds.
enum class TWhere : uint8_t { Write, Save };

// The rev limits a whole tune caps, with the screens' labels.
struct TSetting
{
    uint32_t Location;  // a word in the parameter block
    const char *Label;  // as the screen names it
    bool Cleared;       // held at 0 whatever the level
};
std::span<const TSetting> Settings();

// A tuner's Limit under Cap.
constexpr uint16_t Capped(uint16_t Limit, uint16_t Cap) { return Limit == 0 || Limit > Cap ? Cap : Limit; }

// The cap of the warm (SoftRevlimit) or cold (SoftRevlimitA) limit for an ECU of
// Level: its level's limit, 5600 rpm for a level without one.
uint16_t Cap(uint8_t Level, bool Cold, TWhere Where);

// Caps the rev limits of a parameter image (location 3072 first) for an ECU of Level
// in place: "Engine Warm Rev Limit: 6800 to 6000" for each setting changed.
QStringList CapImage(std::span<uint8_t> Parameter, uint8_t Level, TWhere Where);

} // namespace quillon::revlimits
