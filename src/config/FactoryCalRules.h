#pragma once
// The factory calibration screen's rows and decisions, apart from the widgets: which
// trim sits at which ECU location beside which live channel and label location, and
// the rules by which "Calibrate" steps a trim.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::config {

// How a live label shows its value.
enum class TCalLabelFormat : uint8_t {
    General,     // the general number text
    Volts,       // "%3.2f V"
    OneDecimal,  // "%3.1f"
    AirFuel,     // "%5.2f A/F"
    Whole        // the value truncated to an integer
};

// One channel row: caption, trim edit and its location (one byte), live label, its
// live channel (-1: not refreshed by the timer) and the label's own location, read
// after a trim write (0: none), as a byte or a word.
struct TCalChannelRow
{
    const char *Caption;
    int Edit;
    uint16_t TrimLocation;
    int Label;
    int Channel;
    uint16_t LabelLocation;
    bool LabelWord;
    TCalLabelFormat Format;
};

// The rows in screen order. The three axis rows read channels 120 to 122: those are
// the ones the live decoder fills on every model.
inline constexpr std::array<TCalChannelRow, 16> kCalChannelRows{{
    {"Battery", 1, 4095, 1, 0, 135, false, TCalLabelFormat::Volts},
    {"Analog 1", 2, 4080, 2, 51, 530, true, TCalLabelFormat::General},
    {"Analog 2", 3, 4081, 3, 52, 532, true, TCalLabelFormat::General},
    {"Analog 3", 4, 4082, 4, 53, 534, true, TCalLabelFormat::General},
    {"Analog 4", 5, 4083, 5, 54, 536, true, TCalLabelFormat::General},
    {"Analog 5", 6, 4084, 6, 55, 538, true, TCalLabelFormat::General},
    {"Vacuum", 7, 4094, 7, 39, 562, true, TCalLabelFormat::OneDecimal},
    {"A/F 1", 14, 4089, 14, 1, 0, false, TCalLabelFormat::AirFuel},
    {"A/F 2", 8, 4090, 8, 2, 0, false, TCalLabelFormat::AirFuel},
    {"X Axis", 9, 4086, 9, 120, 544, true, TCalLabelFormat::General},
    {"Y Axis", 10, 4087, 10, 121, 546, true, TCalLabelFormat::General},
    {"Z Axis", 11, 4088, 11, 122, 548, true, TCalLabelFormat::General},
    {"TPS", 12, 4091, 12, 40, 550, true, TCalLabelFormat::General},
    {"Water temp", 13, 4092, 13, 4, 132, false, TCalLabelFormat::Whole},
    {"Air Temp", 15, 4093, 15, 3, 131, false, TCalLabelFormat::Whole},
    {"Knock", 16, 4085, 16, -1, 552, true, TCalLabelFormat::General},
}};

// The row of a trim edit number, or nullptr.
const TCalChannelRow *CalRowOfEdit(int Edit);

// A value as its label shows it.
QString FormatCalValue(TCalLabelFormat Format, double Value);

// The trims are bytes: a step never leaves 0..255.
inline constexpr int kTrimMin = 0, kTrimMax = 255;
// Current moved by Direction (+1 or -1) and held to the trim's range; nothing when it
// already stands at the end it moves towards (nothing to write).
std::optional<int> SteppedTrim(int Current, int Direction);

// The direction of each trim's step in a pass (0: leave it).
// Battery: down above 13.0 V, up below 12.8 V.
int BatteryTrimStep(double Volts);
// Vacuum: down above +0.5, up below -0.5; 0 inside the band.
int VacuumTrimStep(double Map);
bool VacuumInBand(double Map);
// A/F: up above 10.8, down below it.
int AirFuelTrimStep(double Afr);

// "Calibrate": passes and the pause after each.
inline constexpr int kCalPasses = 41;
inline constexpr int kCalPauseMs = 500;

} // namespace quillon::config
