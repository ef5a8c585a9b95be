/*
 * Turns the firmware version, ECU model, fuel load type and the user's units into the fuel
 * screen's grid settings. It converts load, speed, flex and injector-scale values between raw
 * counts and shown numbers, and builds the trim and boost lists, the fixed headings of the small
 * tables and the staged-injection ratio. Every function is free and keeps no state, so they can be
 * called in any order. PressureAxis feeds ComputeGridDisplay, TemperatureHeading builds every
 * temperature heading list, and OverrideWide picks the list that OverrideHeadings converts.
 */
#include "FuelScreenLogic.h"

#include <algorithm>

#include "NumberFormat.h"
#include "ValueRange.h"

namespace quillon::tuning {

// ---------------------------------------------------------------- load axis and cells

TPressureAxis PressureAxis(int PressUnit)
{
    // Each step is half a kPa expressed in the unit, e.g. 0.5 x 0.145038 = 0.072519 psi. Any unit
    // other than psi, bar and inHg, kPa included, falls to the kPa axis.
    switch (PressUnit) {
    case puPsi: return {QStringLiteral("##0.00 Psi"), 0.072519};
    case puBar: return {QStringLiteral("0.0000 Bar"), 0.005};
    case puInHg: return {QStringLiteral("##0.00 inHg"), 0.14765};
    default: return {QStringLiteral("##0.00 Kpa"), 0.5};
    }
}

TGridDisplay ComputeGridDisplay(const TGridDisplayInput &In)
{
    TGridDisplay d;
    // Model > 99 is the same test as ScaleInTenths' Model >= 100, so the grids and the edits agree
    // on tenths.
    d.ScaleInTenths = In.Version > 6 || In.Model > 99;
    d.ScaleMax = d.ScaleInTenths ? 25 : 80;
    d.ScaleIncrement = d.ScaleInTenths ? 0.1 : 1;

    const TPressureAxis pressure = PressureAxis(In.PressUnit);
    // Both lambdas write through the reference to d, so whichever one runs sets the row format,
    // step and live load channel. A load type that runs neither leaves all three optionals empty,
    // and the grids keep their axis.
    const auto pressureAxis = [&](int Channel) {
        d.RowFormat = pressure.Format;
        d.RowStep = pressure.Step;
        d.LoadChannel = Channel;
    };
    const auto throttleAxis = [&] {
        d.RowFormat = QStringLiteral("##0.00 %");
        d.RowStep = 0.1;
        d.LoadChannel = 40;
    };
    const uint8_t t = In.LoadType;
    // From firmware 15, load types 0 and 1 get raw maximum 1023, type 2 gets 2047 and any other
    // type no maximum, and RowMaxForTarget follows whether a maximum was set. E.g. type 2 gives
    // 2047, RowMaxForTarget true and the pressure axis on channel 112; type 4 gives no maximum and
    // the throttle axis on channel 40.
    if (In.Version >= 15) {
        if (t < 2) d.RowMax = 1023;
        else if (t == 2) d.RowMax = 2047;
        d.RowMaxForTarget = d.RowMax.has_value();
        if (t < 3) pressureAxis(112);
        else if (t <= 5) throttleAxis();
        // Other load types keep the axis as it was.
    } else if (t == 0) {
        d.RowMax = 1023;
        pressureAxis(39);
    } else if (t == 5) {
        d.RowMax = 2047;
        pressureAxis(41);
    } else if (t == 10) {
        throttleAxis();
    } else if (t >= 1 && t <= 4) {
        // Analogue load inputs: the load translation table gives the headings.
        d.Translation = true;
        d.RowFormat = QStringLiteral("##0");
        d.RowStep = 1;
    }

    // Map 1 shows milliseconds for methods 1 and 2: method 1 uses "#0.00", VE (2) uses "##0.00",
    // and raw (0) uses whole counts.
    d.Map1Milliseconds = In.MAPUnits > 0;
    d.Map1CellFormat = In.MAPUnits == 1   ? QStringLiteral("#0.00")
                       : In.MAPUnits == 2 ? QStringLiteral("##0.00")
                                          : QStringLiteral("##0");
    // Map 2 is converted when its own method is milliseconds or when the flex-fuel byte is exactly
    // 1, so flex fuel forces the two-decimal format even with method 0.
    const bool map2Converted = In.MAPUnits2 == 1 || In.FlexByte == 1;
    d.Map2Milliseconds = map2Converted;
    d.Map2CellFormat = map2Converted ? QStringLiteral("#0.00") : QStringLiteral("##0");
    // Methods 0 and 1 (and any negative one) enable the injector scale, method 2 the VE settings,
    // and a method above 2 neither.
    d.InjectScaleEnabled = In.MAPUnits < 2;
    d.VESettingsEnabled = In.MAPUnits == 2;
    return d;
}

namespace {
// A step of 0 or below is replaced by 1, so the divisions in LoadHeadingRaw never divide by zero.
double UsableStep(double Step) { return Step > 0 ? Step : 1.0; }
// Whether the axis shows pressure with the 200 offset, counts in steps, or shows the
// raw value as it is.
enum class TLoadKind { Pressure, Steps, Raw };
TLoadKind LoadKind(const TLoadAxis &A, bool Typed)
{
    if (A.Version >= 15) {
        if (A.LoadType < 3) return TLoadKind::Pressure;
        // A typed value on any other load type counts in steps; a shown one only on
        // the throttle types.
        return Typed || A.LoadType <= 5 ? TLoadKind::Steps : TLoadKind::Raw;
    }
    // Before firmware 15 the link's load source decides instead of the load type: sources 0 and 5
    // are pressure, 10 is throttle steps, and any other source is raw.
    if (A.LoadSource == 0 || A.LoadSource == 5) return TLoadKind::Pressure;
    if (A.LoadSource == 10) return TLoadKind::Steps;
    return TLoadKind::Raw;
}
} // namespace

double LoadHeadingShown(const TLoadAxis &Axis, uint16_t Raw)
{
    // The raw breakpoint is limited to RowMax before conversion. With the default kPa step, raw
    // 400 shows (400 - 200) x 0.5 = 100 kPa and raw 0 shows -100.
    const double r = std::min(Raw, Axis.RowMax);
    const double step = UsableStep(Axis.Step);
    switch (LoadKind(Axis, false)) {
    case TLoadKind::Pressure: return (r - 200) * step;
    case TLoadKind::Steps: return r * step;
    case TLoadKind::Raw: break;
    }
    return r;
}

uint16_t LoadHeadingRaw(const TLoadAxis &Axis, double Shown)
{
    const double step = UsableStep(Axis.Step);
    int64_t raw = 0;
    switch (LoadKind(Axis, true)) {
    // Trunc goes toward zero before the offset is added: on the kPa axis 100.7 gives Trunc(201.4)
    // + 200 = 401, and -150 gives -100, which the clamp turns into 0.
    case TLoadKind::Pressure: raw = quillon::Trunc(Shown / step) + 200; break;
    case TLoadKind::Steps: raw = quillon::Trunc(Shown / step); break;
    case TLoadKind::Raw: raw = quillon::Trunc(Shown); break;
    }
    // The clamp to 0 .. RowMax keeps the result inside uint16_t; without it a negative raw would
    // wrap to a large count.
    return uint16_t(std::clamp<int64_t>(raw, 0, Axis.RowMax));
}

double SpeedHeadingShown(uint16_t Raw) { return std::min(Raw, MaxSpeedHeading); }

// Truncates, then holds to 0 .. 32000: 1250.9 gives 1250 and -5 gives 0.
uint16_t SpeedHeadingRaw(double Shown) { return uint16_t(std::clamp<int64_t>(quillon::Trunc(Shown), 0, MaxSpeedHeading)); }

double FlexCellShown(uint16_t Raw) { return Raw * 0.5; }

// Twice the value is truncated, so 12.7 gives 25, which shows 12.5. The clamp holds negatives at 0
// and large entries at 65535.
uint16_t FlexCellRaw(double Shown) { return uint16_t(std::clamp<int64_t>(quillon::Trunc(Shown * 2), 0, 0xFFFF)); }

bool ScaleInTenths(uint16_t Version, uint16_t Model) { return Version > 6 || Model >= 100; }

QString InjectorScaleText(bool Tenths, uint16_t Raw)
{
    // Both units show one decimal: raw 125 shows 12.5 in tenths and 125.0 in whole units.
    return quillon::FormatFloat(QStringLiteral("#0.0"), Tenths ? Raw / 10.0 : double(Raw));
}

uint16_t InjectorScaleRaw(bool Tenths, double Shown)
{
    // In tenths the entry is multiplied by 10 before TruncEntered, and any result outside 0 .. 255
    // is held to the byte's range.
    return uint16_t(std::clamp<int64_t>(quillon::bound::TruncEntered(Tenths ? Shown * 10 : Shown), 0, 255));
}

// ---------------------------------------------------------------- lists

quillon::screens::TItemsBuilder FuelTrimItems()
{
    // Item i shows i - 100, so item 100 (NoFuelTrimItem) shows 0%.
    return quillon::screens::items::Range(0, 200, [](int i) { return QString::number(i - 100) + QLatin1Char('%'); });
}

quillon::screens::TItemsBuilder CylinderTrimItems()
{
    // The second function gives item i the value i + 70, so item 30 (NoCylinderTrimItem) shows 0
    // and stores 100.
    return quillon::screens::items::Range(0, 60, [](int i) { return QString::number(i - 30); },
                                          [](int i) { return i + 70; });
}

quillon::screens::TItems BoostItems(int PressUnit)
{
    quillon::screens::TItems list;
    // Each raw p stands for 2p - 100 kPa: p = 50 is 0 kPa and p = 127 is 154 kPa, which shows
    // 22.34 PSI. The list's value is the raw p as text, not the converted pressure.
    for (int p = 50; p <= 127; ++p) {
        const double kpa = 2.0 * p - 100;
        QString text;
        // The factors convert whole kPa. Any unit other than the three named falls to kPa with one
        // decimal.
        switch (PressUnit) {
        case puPsi: text = quillon::FormatFloat(QStringLiteral("##0.00"), kpa * 0.145038) + QStringLiteral(" PSI"); break;
        case puBar: text = quillon::FormatFloat(QStringLiteral("0.0000"), kpa * 0.01) + QStringLiteral(" BAR"); break;
        case puInHg: text = quillon::FormatFloat(QStringLiteral("##0.00"), kpa * 0.2953) + QStringLiteral(" inHg"); break;
        default: text = quillon::FormatFloat(QStringLiteral("##0.0"), kpa) + QStringLiteral(" KPA"); break;
        }
        list.Texts << text;
        list.Values << QString::number(p);
    }
    return list;
}

// ---------------------------------------------------------------- fixed headings

QString TemperatureHeading(int Celsius, int TempUnit, const QString &CelsiusSuffix)
{
    switch (TempUnit) {
    // Fahrenheit is truncated toward zero (-20 C gives -4 F, 150 C gives 302 F), and Kelvin adds a
    // whole 273.
    case tuFahrenheit: return QString::number(quillon::Trunc(Celsius * 1.8 + 32)) + QStringLiteral(" F");
    case tuKelvin: return QString::number(Celsius + 273) + QStringLiteral(" K");
    default: return QString::number(Celsius) + CelsiusSuffix;
    }
}

std::vector<int> TemperatureBreakpoints()
{
    std::vector<int> t;
    // Eighteen values, -20 to 150 in tens.
    for (int b = -20; b <= 150; b += 10) t.push_back(b);
    return t;
}

QStringList AirTempHeadings(int TempUnit)
{
    QStringList h;
    for (int b : TemperatureBreakpoints()) h << TemperatureHeading(b, TempUnit, QStringLiteral(" Deg C"));
    return h;
}

QStringList FuelTempHeadings(int TempUnit)
{
    QStringList h;
    // The same breakpoints read 20 lower, so these headings run -40 .. 130 C.
    for (int b : TemperatureBreakpoints()) h << TemperatureHeading(b - 20, TempUnit, QStringLiteral(" Deg C"));
    return h;
}

std::vector<int> PostStartBreakpoints()
{
    std::vector<int> b;
    // Eight columns 0, 20 .. 140; PostStartHeadings shows each one less 20.
    for (int a = 0; a < 8; ++a) b.push_back(20 * a);
    return b;
}

QStringList PostStartHeadings(int TempUnit)
{
    QStringList h;
    // Headings -20 .. 120 C, matching PostStartBreakpoints less 20.
    for (int a = 0; a < 8; ++a) h << TemperatureHeading(20 * a - 20, TempUnit, QStringLiteral(" deg C"));
    return h;
}

QStringList EthanolCompHeadings()
{
    QStringList h;
    // Eleven headings 0 % .. 100 %, one per cell of the ethanol table.
    for (int i = 0; i <= 10; ++i) h << QString::number(10 * i) + QStringLiteral(" %");
    return h;
}

bool OverrideWide(uint16_t Version, uint8_t LoadType)
{
    // The wide list goes with load types 2 and 3 from firmware 15, and with types 5 and 9 before
    // it.
    return Version >= 15 ? (LoadType == 2 || LoadType == 3) : (LoadType == 5 || LoadType == 9);
}

std::vector<int> OverridePressures(bool Wide)
{
    std::vector<int> p;
    // Eleven points -100 .. 0 kPa, then thirteen above zero, make the 24 columns of the override
    // table.
    for (int k = -100; k <= 0; k += 10) p.push_back(k);
    const std::vector<int> wide = {50, 100, 150, 200, 250, 300, 350, 400, 500, 600, 700, 800, 900};
    const std::vector<int> narrow = {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 300, 350, 400};
    const std::vector<int> &upper = Wide ? wide : narrow;
    p.insert(p.end(), upper.begin(), upper.end());
    return p;
}

QStringList OverrideHeadings(uint16_t Version, uint8_t LoadType, int PressUnit)
{
    QStringList h;
    for (int kpa : OverridePressures(OverrideWide(Version, LoadType))) {
        switch (PressUnit) {
        case puPsi: h << quillon::FormatFloat(QStringLiteral("##0.00"), kpa * 0.145038) + QStringLiteral(" Psi"); break;
        // Bar headings carry one decimal here, where the boost list and the load axis use four.
        case puBar: h << quillon::FormatFloat(QStringLiteral("###0.0"), kpa * 0.01) + QStringLiteral(" Bar"); break;
        case puInHg: h << quillon::FormatFloat(QStringLiteral("##0.000"), kpa * 0.2953) + QStringLiteral(" inHg"); break;
        default: h << quillon::FormatFloat(QStringLiteral("##0.0"), kpa) + QStringLiteral(" Kpa"); break;
        }
    }
    return h;
}

QStringList BaroHeadings(uint16_t Version)
{
    QStringList h;
    // Before firmware 15: 700 .. 1050 hPa in 50s; from 15: 400 .. 1100 in 100s.
    for (int i = 0; i < 8; ++i)
        h << QString::number(Version < 15 ? 700 + 50 * i : 400 + 100 * i) + QStringLiteral(" Hpa");
    return h;
}

QStringList BaroHeadingsAtCreation()
{
    QStringList h;
    // Always the pre-15 list, with a lower-case unit, for use before the firmware version is read.
    for (int i = 0; i < 8; ++i) h << QString::number(700 + 50 * i) + QStringLiteral(" hpa");
    return h;
}

QStringList BatVoltHeadings()
{
    QStringList h;
    // Eleven voltages 7 .. 17, one per dead-time column.
    for (int v = 7; v <= 17; ++v) h << QString::number(v);
    return h;
}

std::vector<int> CamTempSpeeds()
{
    std::vector<int> s;
    // Thirteen speeds, 0 .. 12000 in thousands.
    for (int c = 0; c < 13; ++c) s.push_back(1000 * c);
    return s;
}

std::vector<int> CamTempRows()
{
    std::vector<int> r;
    // Row 1 holds 160 and each row holds 20 less, down to 0 at row 9.
    for (int row = 1; row <= 9; ++row) r.push_back(20 * (9 - row));
    return r;
}

// Before firmware 9 only the ethanol table reaches 255; the main table stops at 100.
uint16_t PostStartUpperLimit(uint16_t Version, bool Ethanol) { return Version >= 9 || Ethanol ? 255 : 100; }

// ---------------------------------------------------------------- staged injection

std::optional<uint16_t> StagedRatio(const QString &PrimarySize, const QString &Stage1Size)
{
    const std::optional<double> primary = quillon::StrToFloat(PrimarySize);
    // The negated test also refuses NaN, and refusing 0 keeps the division below from dividing by
    // zero.
    if (!primary || !(*primary > 0)) return std::nullopt;
    const std::optional<double> stage1 = quillon::StrToFloat(Stage1Size);
    if (!stage1 || *stage1 < 0) return std::nullopt;
    // E.g. primary 440 and stage 1 1000 give 1000 / 440 x 100 = 227.27, truncated to 227. The min
    // holds a very large ratio at 65535.
    return uint16_t(std::min<int64_t>(quillon::Trunc(*stage1 / *primary * 100), 0xFFFF));
}

} // namespace quillon::tuning
