/*
 * Implements the tune analyser's decisions as plain functions over numbers and one store of cells.
 * TAnalyserCells keeps counts and sums in two flat arrays indexed column by column, so a cell's
 * average is Sum / Count, and it carries the settle reference and counter that Settle and
 * SettleLogRow move. TuneCellStep keeps no state of its own: the caller passes the same
 * TTuneCellState on every press so that samples build up. CorrectedCell and TuneCellStep both move
 * a cell half-way to the proportional correction.
 */
#include "FuelAnalyser.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "NumberFormat.h"

namespace quillon::tuning {

bool IsAfrReading(double Afr, double Max) { return std::isfinite(Afr) && Afr > 0 && Afr <= Max; }

std::optional<double> SampleAfr(int Option, double Afr1, double Afr2, double Max)
{
    const bool one = IsAfrReading(Afr1, Max), two = IsAfrReading(Afr2, Max);
    switch (Option) {
    case aoAfr1: return one ? std::optional(Afr1) : std::nullopt;
    case aoAfr2: return two ? std::optional(Afr2) : std::nullopt;
    // Both channels must hold a reading; when one is missing the sample is dropped rather than
    // taken from the other alone.
    case aoBoth: return one && two ? std::optional((Afr1 + Afr2) / 2) : std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<int> LoggedSpeed(double Rpm)
{
    if (!std::isfinite(Rpm) || Rpm < 0 || Rpm > 65535) return std::nullopt;
    // Rounded to the nearest rpm by the current rounding mode, which breaks ties to even by
    // default: 2999.5 gives 3000.
    return int(std::nearbyint(Rpm));
}

// ---------------------------------------------------------------- cells

int TAnalyserCells::Count(int ACol, int ARow) const { return Inside(ACol, ARow) ? FCounts[Slot(ACol, ARow)] : 0; }

double TAnalyserCells::Sum(int ACol, int ARow) const { return Inside(ACol, ARow) ? FSums[Slot(ACol, ARow)] : 0; }

std::optional<double> TAnalyserCells::Add(int ACol, int ARow, double Afr)
{
    if (!Inside(ACol, ARow)) return std::nullopt;
    const size_t s = Slot(ACol, ARow);
    FCounts[s] += 1;
    FSums[s] += Afr;
    return FSums[s] / FCounts[s];
}

void TAnalyserCells::ClearCell(int ACol, int ARow)
{
    if (!Inside(ACol, ARow)) return;
    FCounts[Slot(ACol, ARow)] = 0;
    FSums[Slot(ACol, ARow)] = 0;
}

void TAnalyserCells::Clear()
{
    FCounts.fill(0);
    FSums.fill(0);
}

// Example with reference 3000: 3015 is inside the window and adds to the counter, while 3025 moves
// the reference to 3025 and zeroes the counter. After a move, the sixth datagram in a row inside
// the window is the first to return true.
bool TAnalyserCells::Settle(double Rpm, bool FastRead)
{
    if (Rpm < SettleReference - SettleWindow || Rpm > SettleReference + SettleWindow) {
        SettleReference = int(quillon::Trunc(Rpm));
        SettleCounter = 0;
    } else {
        ++SettleCounter;
    }
    return FastRead || SettleCounter > SettleDatagrams;
}

void TAnalyserCells::SettleLogRow(int Rpm)
{
    if (Rpm < SettleReference - SettleWindow || Rpm > SettleReference + SettleWindow) SettleReference = Rpm;
}

// ---------------------------------------------------------------- corrections

uint16_t CorrectedCell(int Map, int Actual, int Target, int Lower, int Upper, bool Rounded)
{
    // Example with m = 100, a = 130 and t = 120: p = Trunc(108.33) = 108, and half = 100 - (100 -
    // 108) / 2 = 104. A target of 0 leaves p at m, so the cell stays put.
    const int64_t p = Target != 0 ? quillon::Trunc(double(Map) * Actual / Target) : Map;
    const double half = Map - (Map - double(p)) / 2;
    const int64_t v = Rounded ? quillon::Round(half) : quillon::Trunc(half);
    // The upper bound is never below the lower one, so limits given the wrong way round collapse
    // to Lower.
    return uint16_t(std::clamp<int64_t>(v, std::max(0, Lower), std::max(Lower, Upper)));
}

std::optional<uint16_t> ApplyTuneCell(int Map, int Actual, int Target, int Lower, int Upper)
{
    if (std::abs(Target - Actual) <= 1 || Target <= 10 || Actual <= 10) return std::nullopt;
    return CorrectedCell(Map, Actual, Target, Lower, Upper, false);
}

int SamplesNeeded(double Rpm)
{
    // The boundaries are exclusive: exactly 6000 rpm needs 5 samples.
    if (Rpm > 6000) return 2;
    if (Rpm > 4000) return 5;
    if (Rpm > 2000) return 7;
    return 10;
}

TTuneCellResult TuneCellStep(TTuneCellState &S, const TTuneCellInput &In)
{
    TTuneCellResult r;
    // A press without a reading adds nothing and moves nothing on.
    if (!In.Reading) return r;
    const int n = SamplesNeeded(In.Rpm);
    switch (In.Option) {
    case aoAfr1: S.AvrgFR = In.Raw1; break;
    case aoAfr2: S.AvrgFR = In.Raw2; break;
    case aoBoth: S.AvrgFR = (In.Raw1 + In.Raw2) / 2; break;
    default: break;
    }
    // One cell at a time: samples of another cell do not join its average.
    if (In.Col != S.Col || In.Row != S.Row) {
        S.samplecount = 0;
        S.holdafr = 0;
        S.Col = In.Col;
        S.Row = In.Row;
    }
    const bool centred = In.ColumnCenter && In.RowCenter;
    if (S.samplecount < n && centred) {
        S.holdafr += S.AvrgFR;
        S.samplecount += 1;
    }
    if (S.samplecount >= n && centred) {
        // Integer division: a sum of 1000 over 7 samples averages 142.
        S.AvrgFR = S.holdafr / S.samplecount;
        r.Averaged = true;
        r.Average = S.AvrgFR;
        S.samplecount = 0;
        S.holdafr = 0;
        const int t = In.Target, a = S.AvrgFR;
        // This gap is stricter than in Apply changes: a difference of 2 is still skipped here.
        if (std::abs(t - a) > 2 && t > 10 && a > 10) {
            r.Compared = true;
            // Only a result inside 21..255 is written: one that would starve the
            // cell or overrun a byte is left out. The written value keeps to the
            // map's own limits.
            const int64_t p = quillon::Trunc(double(In.Map) * a / t);
            const int64_t fresh = quillon::Round(In.Map - (In.Map - double(p)) / 2);
            if (fresh > 20 && fresh < 256)
                r.NewMap = uint16_t(std::clamp<int64_t>(fresh, std::max(0, In.Lower), std::max(In.Lower, In.Upper)));
        }
        S.AvrgFR = 0;
    }
    // Compared can be true while NewMap is empty, when the result fell outside 21..255.
    return r;
}

QString DeltaText(int Hold, int Actual, int Target, int Current)
{
    if (Actual == 0 || Target == 0) return QStringLiteral("No Values");
    // Example with Hold 100, Actual 130, Target 120 and Current 104: Trunc(108.33) - 104 = 4.
    return quillon::FormatFloat(QStringLiteral("##0"),
                                double(quillon::Trunc(double(Hold) * Actual / Target) - Current));
}

QString TargetAfrFileName(const QString &Name)
{
    // With neither separator the index is -1, so the folder is empty and the whole name is the
    // file.
    const int slash = int(std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\'))));
    const QString folder = Name.left(slash + 1);
    QString file = Name.mid(slash + 1);
    if (file.right(4).toUpper() == QLatin1String(".JAF")) return Name;
    // Only a dot fourth from the end counts as an extension: tune.txt becomes tune.JAF, but
    // tune.xlsx becomes tune.xlsx.JAF.
    if (file.size() >= 4 && file[file.size() - 4] == QLatin1Char('.'))
        file = file.left(file.size() - 3) + QStringLiteral("JAF");
    else
        file += QStringLiteral(".JAF");
    return folder + file;
}

bool IsTargetAfrFile(const QString &Name)
{
    const QString file = QFileInfo(Name).fileName();
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 && file.mid(dot).toUpper() == QLatin1String(".JAF");
}

} // namespace quillon::tuning
