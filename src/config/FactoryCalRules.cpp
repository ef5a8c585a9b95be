/*
 * Looks up a calibration row by its trim edit number, turns a live reading into its label text and
 * decides each trim's step during "Calibrate". The step rules are pure functions of one reading,
 * so the screen only has to feed them the latest values and write what they answer.
 */
#include "FactoryCalRules.h"

#include <algorithm>

#include "platform/NumberFormat.h"

namespace quillon::config {

const TCalChannelRow *CalRowOfEdit(int Edit)
{
    // Linear search in screen order, first match wins; an edit number with no row, such as 17 or
    // 25, gives nullptr.
    const auto *row = std::find_if(kCalChannelRows.begin(), kCalChannelRows.end(),
                                   [Edit](const TCalChannelRow &r) { return r.Edit == Edit; });
    return row == kCalChannelRows.end() ? nullptr : &*row;
}

namespace {

// A fixed-point text at least Width characters wide, padded on the left, with the
// locale's decimal separator.
QString FactoryCalFixed(double Value, int Width, const QString &Pattern)
{
    // The width only pads: "9.50" in AirFuel becomes " 9.50" before " A/F", while a longer text is
    // never cut.
    return quillon::FormatFloat(Pattern, Value).rightJustified(Width, QLatin1Char(' '));
}

} // namespace

QString FormatCalValue(TCalLabelFormat Format, double Value)
{
    switch (Format) {
    case TCalLabelFormat::Volts: return FactoryCalFixed(Value, 3, QStringLiteral("0.00")) + QStringLiteral(" V");
    case TCalLabelFormat::OneDecimal: return FactoryCalFixed(Value, 3, QStringLiteral("0.0"));
    case TCalLabelFormat::AirFuel: return FactoryCalFixed(Value, 5, QStringLiteral("0.00")) + QStringLiteral(" A/F");
    case TCalLabelFormat::Whole: return QString::number(quillon::Trunc(Value));
    case TCalLabelFormat::General: break;
    }
    // Reached for General and for any value outside the listed formats.
    return quillon::FloatToStr(Value);
}

std::optional<int> SteppedTrim(int Current, int Direction)
{
    // At 255 with +1 the clamp gives 255 again, so nothing is written; at 10 with -1 the result is
    // 9.
    const int next = std::clamp(Current + Direction, kTrimMin, kTrimMax);
    if (next == Current) return std::nullopt;
    return next;
}

int BatteryTrimStep(double Volts)
{
    // 12.8 to 13.0 inclusive is the dead band: 13.05 steps down, 12.9 is left alone.
    if (Volts > 13.0) return -1;
    if (Volts < 12.8) return 1;
    return 0;
}

bool VacuumInBand(double Map) { return Map >= -0.5 && Map <= 0.5; }

int VacuumTrimStep(double Map)
{
    if (Map > 0.5) return -1;
    if (Map < -0.5) return 1;
    return 0;
}

int AirFuelTrimStep(double Afr)
{
    // No band here: only exactly 10.8 leaves the trim alone, so the A/F trims move on almost every
    // pass.
    if (Afr > 10.8) return 1;
    if (Afr < 10.8) return -1;
    return 0;
}

} // namespace quillon::config
