#pragma once
// The tune analyser's decisions, apart from the fuel screen: the per-cell sample
// counts and air/fuel sums with the engine-speed settle test, the live correction of
// one cell ("Auto Tune"), the correction of the whole map ("Apply changes"), the
// change read-out, and the target air/fuel file's name rule. TfrmFuelTune drives
// them from its buttons, the live data and a log.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::tuning {

// The analyser options of the "Auto Tune" window.
enum TAnalyserOption : int { aoOff = 0, aoAfr1 = 1, aoAfr2 = 2, aoBoth = 3 };

// What "Auto Tune" and "Run Analyser" say while no channel is chosen.
inline QString NoO2ChannelText()
{
    return QStringLiteral("Goto the Tune Analyser, Press Analyser Settings and select an O2 Channel");
}

// Live channels the analyser reads.
inline constexpr int Afr1Channel = 1;
inline constexpr int Afr2Channel = 2;

// Whether a channel holds a mixture reading: finite, above 0 (a sensor not yet warm
// reads 0) and no leaner than the richest..leanest span the cells can hold (Max, the
// reading of the leanest code).
bool IsAfrReading(double Afr, double Max);

// What one sample adds to its cell's sum by the option: channel 1, channel 2 or their
// mean. Nothing for option "Off" or when a channel the option reads holds no
// reading: such a sample is not counted.
std::optional<double> SampleAfr(int Option, double Afr1, double Afr2, double Max);

// An engine speed from a log as a whole rpm, or nothing when it is none (not finite,
// negative or beyond any axis).
std::optional<int> LoggedSpeed(double Rpm);

// Counts and sums per map cell (columns 1..48, rows 1..32), and the settle test. One
// set serves the live and the log analysis and lasts until cleared.
class TAnalyserCells
{
public:
    static constexpr int Columns = 48;
    static constexpr int Rows = 32;
    // Engine speed may move this much (rpm) from the reference and still be settled.
    static constexpr int SettleWindow = 20;
    // Datagrams a settled speed must be held before it is sampled (the next is).
    static constexpr int SettleDatagrams = 5;

    int Count(int ACol, int ARow) const;
    double Sum(int ACol, int ARow) const;
    // Adds one sample; the cell's new average (sum / count). Cells outside the map
    // are not counted (nothing).
    std::optional<double> Add(int ACol, int ARow, double Afr);
    // Takes one cell out: its count and sum start again.
    void ClearCell(int ACol, int ARow);
    void Clear();

    int SettleReference = 0;
    int SettleCounter = 0;
    // The live test of one datagram: a speed outside the window moves the reference
    // and restarts the count, one inside adds to it. True when this datagram is
    // sampled (always with Fast Read).
    bool Settle(double Rpm, bool FastRead);
    // A log row: only the reference follows the speed; every row is sampled.
    void SettleLogRow(int Rpm);

private:
    static bool Inside(int ACol, int ARow) { return ACol >= 1 && ARow >= 1 && ACol <= Columns && ARow <= Rows; }
    static size_t Slot(int ACol, int ARow) { return size_t(ACol - 1) * Rows + size_t(ARow - 1); }
    std::array<int, Columns * Rows> FCounts{};
    std::array<double, Columns * Rows> FSums{};
};

// The corrected value of a map cell m from a measured actual code a and a target
// code t: half-way to the proportional correction p = Trunc(m x a / t), i.e.
// m - (m - p) / 2 (rounded, or truncated as "Apply changes" does), held within the
// map's limits.
uint16_t CorrectedCell(int Map, int Actual, int Target, int Lower, int Upper, bool Rounded);

// "Apply changes" on one cell: nothing when the cell is skipped (target and actual
// within 1 of each other, or either 10 or less), else the corrected value.
std::optional<uint16_t> ApplyTuneCell(int Map, int Actual, int Target, int Lower, int Upper);

// Samples "Auto Tune" needs in one cell by engine speed.
int SamplesNeeded(double Rpm);

// "Auto Tune": the state carried between Space key presses.
struct TTuneCellState
{
    int samplecount = 0;
    int holdafr = 0;
    int AvrgFR = 0;
    // The cell being averaged; a sample in another cell starts again.
    int Col = 0;
    int Row = 0;
};

struct TTuneCellInput
{
    double Rpm = 0;
    int Option = aoOff;
    int Raw1 = 0;   // Trunc(Convert_From_AFR(channel 1))
    int Raw2 = 0;
    int Col = 0;    // the active map's current cell
    int Row = 0;
    bool ColumnCenter = false;
    bool RowCenter = false;
    int Target = 0; // raw target code of the cell
    int Map = 0;    // raw map cell
    int Lower = 0;  // the map's limits
    int Upper = 255;
    bool Reading = true; // the option's channels hold mixture readings
};

struct TTuneCellResult
{
    bool Averaged = false;            // the cell's average is ready: it goes to ActualGrid
    int Average = 0;
    bool Compared = false;            // target and average were compared (the chart refreshes)
    std::optional<uint16_t> NewMap;   // the map cell's new value, written at once
};

// One Space key press while "Auto Tune" is down.
TTuneCellResult TuneCellStep(TTuneCellState &State, const TTuneCellInput &In);

// The "Change" read-out: the change the map cell has seen since the analysis stopped,
// or "No Values" without both codes.
QString DeltaText(int Hold, int Actual, int Target, int Current);

// The target air/fuel file's name: a name whose extension is not ".JAF" (compared
// in upper case) gets it, replacing a three-character extension. Only the file's
// own name counts, not its folder.
QString TargetAfrFileName(const QString &Name);
bool IsTargetAfrFile(const QString &Name);

} // namespace quillon::tuning
