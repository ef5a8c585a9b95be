/*
 * Converts each ignition table's raw bytes to shown degrees or percent and back, and picks the
 * maps' load-axis format, step, maximum and live channel from the firmware version and load bytes.
 * It also folds a global trim into a map, wraps the static timing and builds its text, and gives
 * the new-grid row range, end breakpoints and heading-editor limits. Every function is free and
 * stateless: it takes plain values and returns a value or struct for the screen to apply. The
 * Shown/Raw pairs are combined by IgnMapConversion, and FoldTrim runs a cell through both halves
 * of one.
 */
#include "IgnitionScreenLogic.h"

#include <algorithm>

#include "NumberFormat.h"

namespace quillon::tuning {

// ---------------------------------------------------------------- cells

double IgnMapShown(uint16_t Raw) { return (Raw - 23) * 0.25; }

// Worked example: 1.5 degrees gives 6 quarters, plus 23 is 29.
int64_t IgnMapRaw(double Shown)
{
    // The quotient is held as a double before the offset is added.
    const double quarters = Shown / 0.25;
    return quillon::Trunc(quarters + 23);
}

double IgnFlexShown(uint16_t Raw) { return Raw * 0.25; }

int64_t IgnFlexRaw(double Shown) { return quillon::Trunc(Shown / 0.25); }

double AntiLagShown(uint16_t Raw) { return (Raw - 127) * 0.5; }

uint16_t AntiLagRaw(double Shown)
{
    // Rounded rather than truncated, then held to raw 2..190. Example: -70 gives -140 + 127 = -13,
    // held to 2; 40 gives 80 + 127 = 207, held to 190.
    return uint16_t(std::clamp<int64_t>(quillon::Round(Shown / 0.5) + 127, AntiLagLower, AntiLagUpper));
}

int64_t AntiLagTypedRaw(double Shown) { return quillon::Round(Shown / 0.5) + 127; }

double IgnCompShown(uint16_t Raw) { return Raw - 100.0; }

// Example: -2.5 percent gives 97.5, truncated to raw 97.
int64_t IgnCompRaw(double Shown) { return quillon::Trunc(Shown + 100); }

double EthanolAdvanceShown(uint16_t Raw) { return (Raw - 50) * 0.25; }

int64_t EthanolAdvanceRaw(double Shown)
{
    const double quarters = Shown / 0.25;
    return quillon::Trunc(quarters + 50);
}

TCellConversion IgnMapConversion(bool Flex)
{
    // Flex swaps in the zero-offset ethanol-share conversion; without it map 2 shares map 1's
    // offset-23 conversion.
    if (Flex) return {IgnFlexShown, IgnFlexRaw};
    return {IgnMapShown, IgnMapRaw};
}

// ---------------------------------------------------------------- load axis

TIgnGridDisplay ComputeIgnGridDisplay(const TIgnGridDisplayInput &In)
{
    // Both lambdas write into d by reference, so a later call overwrites an earlier one; optionals
    // never set stay empty and the grids keep what they had.
    TIgnGridDisplay d;
    const TPressureAxis pressure = PressureAxis(In.PressUnit);
    const auto pressureAxis = [&] {
        d.RowFormat = pressure.Format;
        d.RowStep = pressure.Step;
    };
    const auto throttleAxis = [&] {
        d.RowFormat = QStringLiteral("##0.00 %");
        d.RowStep = 0.1;
    };
    // Above firmware 14 only the ignition load type decides. Type 2 gives RowMax 2047, pressure
    // headings and channel 39; types 3..5 give throttle headings and channel 40 but no RowMax;
    // types above 5 leave every field empty.
    if (In.Version > 14) {
        const uint8_t l = In.IgnLoadType;
        if (l < 2) d.RowMax = 1023;
        else if (l == 2) d.RowMax = 2047;
        if (l < 3) {
            pressureAxis();
            d.LoadChannel = 39;
        } else if (l <= 5) {
            throttleAxis();
            d.LoadChannel = 40;
        }
        return d;
    }
    // Firmware 14 and below follows the fuel load byte. Example: f 10 sets RowMax 1023, then
    // pressure, which throttleAxis overwrites, and channel 40.
    const uint8_t f = In.FuelLoadType;
    d.RowMax = f == 5 ? 2047 : 1023;
    pressureAxis();
    if (f == 10) throttleAxis();
    // Placed after the axis lambdas so that an analogue load source overrides their format and
    // step.
    if (In.LoadSource >= 1 && In.LoadSource <= 4) {
        // Analogue load inputs: the translation table gives the maps' headings.
        d.Translation = true;
        d.RowFormat = QStringLiteral("##0");
        d.RowStep = 1;
    }
    if (f == 0) d.LoadChannel = 39;
    else if (f == 5) d.LoadChannel = 41;
    else if (f == 10) d.LoadChannel = 40;
    return d;
}

TLoadAxis IgnLoadAxis(uint16_t Version, uint8_t IgnLoadType, int32_t LoadSource, double Step, uint16_t RowMax)
{
    TLoadAxis a;
    a.Version = Version;
    a.LoadType = IgnLoadType;
    a.LoadSource = LoadSource;
    a.Step = Step;
    a.RowMax = RowMax;
    return a;
}

// ---------------------------------------------------------------- trims

quillon::screens::TItemsBuilder IgnCylinderTrimItems()
{
    // Item 50 reads 0 (NoIgnCylinderTrimItem); item 0 reads -12.5 and item 100 reads 12.5.
    return quillon::screens::items::Range(0, 100, [](int i) { return quillon::FloatToStr(0.25 * (i - 50)); },
                                          [](int i) { return i; });
}

TTrimFold FoldTrim(const std::vector<uint16_t> &Cells, int TrimItem, const TCellConversion &Conversion)
{
    // Example with map 1 and item 90: raw 63 shows 10 degrees, times 0.9 is 9, which is 36
    // quarters plus 23, so raw 59. Item 100 returns each cell unchanged, because quarter steps
    // divide back exactly.
    TTrimFold fold;
    const double factor = TrimItem / 100.0;
    std::vector<uint16_t> folded;
    folded.reserve(Cells.size());
    for (uint16_t raw : Cells) {
        const int64_t v = Conversion.Raw(Conversion.Shown(raw) * factor);
        // The first cell outside 0..255 returns at once with Cells still empty, so no partial fold
        // is ever handed back.
        if (v < 0) {
            fold.Refusal = LowerTimingLimitText();
            return fold;
        }
        if (v > 255) {
            fold.Refusal = UpperTimingLimitText();
            return fold;
        }
        folded.push_back(uint16_t(v));
    }
    fold.Cells = std::move(folded);
    return fold;
}

// ---------------------------------------------------------------- static timing

TStaticTiming StaticTimingChange(double Value, uint8_t SyncPulse, uint8_t Igniters, uint8_t Cylinders)
{
    // Cylinders / 2 is integer division: five cylinders and two igniters also count as 360-degree
    // mode.
    const bool turn360 = SyncPulse == 1 || Igniters == Cylinders / 2;
    const double m = turn360 ? 360 : 720;
    TStaticTiming t;
    t.Value = Value;
    if (t.Value <= 0) t.Value = m;
    else if (t.Value > m) t.Value = 0.1;
    const QString format = QStringLiteral("00.0");
    // Past half a turn the label counts back from the full turn. Example in 720 mode: 400 shows as
    // 320 ATDC, and an input of 0 becomes 720 and shows as 0 ATDC.
    if (t.Value <= m / 2) t.Label = quillon::FormatFloat(format, t.Value) + QStringLiteral(" BTDC");
    else t.Label = quillon::FormatFloat(format, m - t.Value) + QStringLiteral(" ATDC");
    // This branch runs last, so the 30-degree cap and the BTDC label replace whatever the wrap
    // produced.
    if (Igniters == 1) {
        // One igniter fires on every turn near top dead centre.
        if (t.Value > 30) t.Value = 30;
        t.Label = quillon::FormatFloat(format, t.Value) + QStringLiteral(" BTDC");
    }
    return t;
}

// ---------------------------------------------------------------- new grids and headings

std::optional<std::pair<double, double>> CreateGridRowRange(uint16_t Version, uint8_t IgnLoadType, int32_t LoadSource,
                                                             int PressUnit, double RowStep)
{
    // Pressure ranges from -100 kPa to 400 or 900 kPa in the display unit.
    const auto pressure = [PressUnit](bool Wide) -> std::pair<double, double> {
        switch (PressUnit) {
        case puPsi: return {-14.5038, Wide ? 130.5342 : 58.0152};
        case puBar: return {-1, Wide ? 9 : 4};
        case puInHg: return {-29.53, Wide ? 265.77 : 118.12};
        default: return {-100, Wide ? 900 : 400};
        }
    };
    // Throttle types get 0 to 1000 steps: a step of 0.1 gives 0..100.
    if (Version > 14) {
        if (IgnLoadType <= 1) return pressure(false);
        if (IgnLoadType == 2) return pressure(true);
        if (IgnLoadType <= 5) return std::pair(0.0, 1000 * RowStep);
        return std::nullopt;
    }
    // Firmware 14 and below goes by load source: 0 is pressure, 10 is throttle, 1..9 give 0..1024,
    // anything else is empty.
    if (LoadSource == 0) return pressure(false);
    if (LoadSource == 10) return std::pair(0.0, 1000 * RowStep);
    if (LoadSource >= 1 && LoadSource <= 9) return std::pair(0.0, 1024.0);
    return std::nullopt;
}

std::optional<TNewGridEnds> NewGridEnds(const TLoadAxis &Axis, double MaxRow, double MaxCol, uint16_t ColMax, int Cols,
                                        int Rows, bool CreateCols, bool CreateRows)
{
    TNewGridEnds e;
    e.EndRow = LoadHeadingRaw(Axis, MaxRow);
    // A ColMax of 0 lets the column end reach 0xFFFE.
    e.EndCol = uint16_t(std::clamp<int64_t>(quillon::Trunc(MaxCol), 0, ColMax > 0 ? ColMax : 0xFFFE));
    // The grid spaces its breakpoints End / (count - 1) apart; a count below 2 is the
    // map's to refuse (it says how many it takes).
    if (CreateCols && Cols >= 2 && e.EndCol / (Cols - 1) == 0) return std::nullopt;
    if (CreateRows && Rows >= 2 && e.EndRow / (Rows - 1) == 0) return std::nullopt;
    return e;
}

THeadingLimits HeadingLimits(const std::vector<double> &Shown, int Position, bool Descending, double AxisMin,
                             double AxisMax)
{
    const int count = int(Shown.size());
    // Position counts from 1; the neighbours are read at Position - 1 and Position + 1, so
    // Position must lie within 1..count.
    const auto at = [&Shown](int p) { return Shown[size_t(p - 1)]; };
    const std::optional<double> before = Position > 1 ? std::optional(at(Position - 1)) : std::nullopt;
    const std::optional<double> after = Position < count ? std::optional(at(Position + 1)) : std::nullopt;
    THeadingLimits l;
    // Example: Shown {100, 80, 60} descending, position 2 gives Lower 60 and Upper 100; position 1
    // gives Lower 80 and Upper AxisMax.
    if (Descending) {
        l.Lower = after.value_or(AxisMin);
        l.Upper = before.value_or(AxisMax);
    } else {
        l.Lower = before.value_or(AxisMin);
        l.Upper = after.value_or(AxisMax);
    }
    return l;
}

} // namespace quillon::tuning

namespace quillon::tuning {

std::pair<QColor, QColor> SurfacePalette(TIgnMap Map)
{
    switch (Map) {
    case TIgnMap::Map2: return {QColor(255, 255, 0), QColor(255, 255, 255)};
    case TIgnMap::AntiLag: return {QColor(0, 128, 0), QColor(0, 255, 0)};
    // Map1, and any value not listed above, takes the red pair.
    default: return {QColor(255, 0, 0), QColor(255, 255, 255)};
    }
}

} // namespace quillon::tuning
