// Unit conversions between the ECU's raw values and the display units, the
// manifold-pressure compensation and the injection-time maths.
#include "VykComPort.h"

#include "LinkNumerics.h"
#include "accessors/AccessorTable.h"
#include "platform/ByteCodec.h"

#include <array>
#include <cmath>

using namespace quillon::linkmath;

namespace {

// Parameter-block locations read by the conversions (image index = location - 3072).
constexpr uint32_t LocInjectorScale = quillon::accessors::RowOf(quillon::accessors::row_InjectorScale).Location;
// A zero in this byte turns on the manifold-pressure compensation in Calc_To_MS and Calc_From_MS.
// UnCalcLoad reads it for LoadSource 0 or 64.
constexpr uint32_t LocLoadSource1 = quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location;
// UnCalcLoad reads this byte only for LoadSource 1.
constexpr uint32_t LocLoadSource2 = quillon::accessors::RowOf(quillon::accessors::row_LoadSource2).Location;

// Map-memory location of the 24 words of the compensation curve, and its axis in kPa.
constexpr uint32_t LocCompensationCurve = quillon::accessors::RowOf(quillon::accessors::row_FuelOverride).Location;
// The axis is strictly ascending. Entry i pairs with little-endian word i of the curve, and the
// words are in hundredths.
constexpr std::array<double, 24> CompensationAxis = {
    -100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0, 25,
    50,   75,  100, 125, 150, 175, 200, 225, 250, 300, 350, 400};

constexpr double PsiPerKpa = 0.145038;
constexpr double BarPerKpa = 0.01;
constexpr double InHgPerKpa = 0.2953;
// 5000 mV times 0.8192 gives 4096 counts, the top of a 12-bit range.
constexpr double CountsPerMilliVolt = 0.8192;
// 250 counts make 1 ms.
constexpr double MsPerInjCount = 0.004;

// Gasoline stoichiometric ratio, and the ratios the mixture is shown in per fuel.
constexpr double Stoich = 14.7;
// Fuel types 2 to 6 rescale the gasoline ratio by ratio / 14.7. Types 0, 1 and any other value
// fall back to Stoich, which leaves the ratio unscaled.
double FuelRatio(int conversion)
{
    switch (conversion) {
    case 2: return 15.5;
    case 3: return 6.4;
    case 4: return 9.0;
    case 5: return 17.2;
    case 6: return 14.6;
    default: return Stoich;
    }
}

} // namespace

// ----- unit settings -----

void TVykComPort::SetPressConversion(int Value)
{
    // The value is stored even when out of range; the unit text then stays as it was, and the
    // conversions treat the value as kPa.
    FPressConversion = Value;
    static const char *const texts[] = {" KPA", " PSI", " BAR", " HG"};
    if (Value >= 0 && Value < 4)
        PressUOM = QString::fromLatin1(texts[Value]);
}

void TVykComPort::SetTempConversion(int Value)
{
    FTempConversion = Value;
    static const char *const texts[] = {" C", " F", " K"};
    if (Value >= 0 && Value < 3)
        TempUOM = QString::fromLatin1(texts[Value]);
}

void TVykComPort::SetAFRConversion(int Value)
{
    FAFRConversion = Value;
    static const char *const texts[] = {" LAM", " AFR", " LPG", " METH", " ETH", " CNG", " DIES"};
    if (Value >= 0 && Value < 7)
        AFRUOM = QString::fromLatin1(texts[Value]);
}

// ----- pressure: kPa x 2 + 200 -----

double TVykComPort::Convert_To_Pressure(uint16_t Value) const
{
    // A raw value of 400 is 100 kPa and 0 is -100 kPa. In PSI, 400 gives 100 * 0.145038 ≈ 14.5.
    const double kpa = (double(Value) - 200.0) * 0.5;
    switch (FPressConversion) {
    case 1: return kpa * PsiPerKpa;
    case 2: return kpa * BarPerKpa;
    case 3: return kpa * InHgPerKpa;
    default: return kpa;
    }
}

uint16_t TVykComPort::Convert_From_Pressure(double Value) const
{
    double halfKpa;
    switch (FPressConversion) {
    // Trunc makes round trips lose a step: 14.5 PSI gives 14.5 / 0.145038 * 2 ≈ 199.95, which
    // truncates to 199, plus 200 gives 399.
    case 1: halfKpa = Value / PsiPerKpa * 2.0; break;
    case 2: halfKpa = Value / BarPerKpa * 2.0; break;
    case 3: halfKpa = Value / InHgPerKpa * 2.0; break;
    default: halfKpa = Value * 2.0; break;
    }
    return Wrap16(Trunc(halfKpa) + 200);
}

// ----- temperature: degrees C + 20 (fuel: + 40) -----

double TVykComPort::Convert_To_Temperature(uint16_t Value) const
{
    const double r = Value;
    switch (FTempConversion) {
    // A raw 100 is 80 °C, 176 °F in case 1, and 353 K in case 2 (r + 253 equals (r - 20) + 273).
    case 0: return r - 20.0;
    case 1: return (r - 20.0) * 1.8 + 32.0;
    case 2: return r + 253.0;
    default: return r;
    }
}

double TVykComPort::Convert_To_FuelTemperature(uint16_t Value) const
{
    const double r = Value;
    switch (FTempConversion) {
    // Fuel temperature is offset by 40, not 20: a raw 100 is 60 °C, or 333 K.
    case 0: return r - 40.0;
    case 1: return (r - 40.0) * 1.8 + 32.0;
    case 2: return r + 233.0;
    default: return r;
    }
}

uint16_t TVykComPort::Convert_From_Temperature(double Value) const
{
    int64_t raw;
    switch (FTempConversion) {
    case 0: raw = Round(Value + 20.0); break;
    case 1: raw = Round((Value - 32.0) / 1.8) + 20; break;
    // 300 K gives Round(320) - 273 = 47, which is 27 °C with the offset of 20 added.
    case 2: raw = Round(Value + 20.0) - 273; break;
    default: raw = Round(Value); break;
    }
    // Temperatures below the offset's zero, such as -30 °C (raw -10), clamp to raw 0.
    if (raw < 0)
        raw = 0;
    return Wrap16(raw);
}

// ----- mixture: 10 x the gasoline air/fuel ratio -----

double TVykComPort::Convert_To_AFR(uint16_t Value) const
{
    // A raw 147 is an air/fuel ratio of 14.7. In lambda (case 0) that is 1.00; for fuel type 2 it
    // shows 14.7 * 15.5 / 14.7 = 15.5.
    const double a = double(Value) / 10.0;
    if (FAFRConversion == 0)
        return RoundDecimals(a / Stoich, 2);
    if (FAFRConversion == 1)
        return RoundDecimals(a, 1);
    if (FAFRConversion >= 2 && FAFRConversion <= 6)
        return RoundDecimals(a * FuelRatio(FAFRConversion) / Stoich, 1);
    // An unknown conversion gives 0.
    return 0.0;
}

uint16_t TVykComPort::Convert_From_AFR(double Value) const
{
    // Lambda 0.9 gives Round(0.9 * 14.7 * 10) = Round(132.3) = 132.
    if (FAFRConversion == 0)
        return Wrap16(Round(Value * Stoich * 10.0));
    if (FAFRConversion == 1)
        return Wrap16(Round(Value * 10.0));
    if (FAFRConversion >= 2 && FAFRConversion <= 6)
        return Wrap16(Round(Value / (FuelRatio(FAFRConversion) / Stoich) * 10.0));
    return 0;
}

// ----- throttle (tenths of a percent), timer and injection times -----

double TVykComPort::Convert_To_TPS(uint16_t Value) const { return double(Value) / 10.0; }

uint16_t TVykComPort::Convert_From_TPS(double Value) const
{
    // The cap compares the wrapped result, so a negative position gives the cap.
    const uint16_t raw = Wrap16(Trunc(Value * 10.0));
    // 1000 tenths is 100.0 %.
    return raw > 1000 ? 1000 : raw;
}

double TVykComPort::Convert_To_TimerMS(uint16_t Value) const { return double(Value) * 262.0 / 1000.0; }

uint16_t TVykComPort::Convert_From_TimerMS(double Value) const
{
    const uint16_t raw = Wrap16(Round(Value * 1000.0 / 262.0));
    return raw > 255 ? 255 : raw;
}

double TVykComPort::Convert_To_MS(uint16_t Value) const { return double(Value) * MsPerInjCount; }

uint16_t TVykComPort::Convert_From_MS(double Value) const
{
    // 0.5 ms is 125 counts. Anything above 1.02 ms is capped at 255.
    const uint16_t raw = Wrap16(Trunc(Value / MsPerInjCount));
    return raw > 255 ? 255 : raw;
}

double TVykComPort::Convert_To_Speed(uint16_t Value) const
{
    switch (FSpeedConversion) {
    // Case 2 divides by 44.7; case 1 divides by 44.7 and then multiplies by 1.621. Any other
    // setting returns the raw value.
    case 1: return double(Value) / 44.7 * 1.621;
    case 2: return double(Value) / 44.7;
    default: return double(Value);
    }
}

// ----- manifold-pressure compensation and injection time -----

double TVykComPort::ManPressCompensation(int Value) const
{
    // p is in kPa. The loop finds the highest i whose axis point is at or below p, stopping at 0.
    // For p = 60, i = 12 (50 kPa), so f = 10/25 = 0.4. With words of 100 and 110, the step is
    // Round(4) and the result is 1.04. Above 400 kPa, word 23 is used as it stands. Below -100
    // kPa, f goes negative and the first segment is extended.
    const double p = (double(Value) - 200.0) / 2.0;
    auto word = [this](int i) {
        // The curve's location indexes MapImage directly, two bytes per word.
        return double(quillon::GetU16LE(MapImage, LocCompensationCurve + 2 * size_t(i)));
    };
    int i = 23;
    while (i > 0 && p < CompensationAxis[size_t(i)])
        --i;
    double step = 0.0;
    if (i < 23) {
        const double d = word(i + 1) - word(i);
        const double e = CompensationAxis[size_t(i + 1)] - CompensationAxis[size_t(i)];
        const double f = e > 0 ? (p - CompensationAxis[size_t(i)]) / e : 1.0;
        step = double(Round(d * f));
    }
    return (word(i) + step) / 100.0;
}

double TVykComPort::Calc_To_MS(uint16_t InjectionValue, uint16_t LoadValue) const
{
    // With a scale byte of 10 and a compensation of 1, s is 1, so 250 counts make 1 ms. A non-zero
    // load-source byte skips the compensation.
    const double c = ParameterImage[LocLoadSource1 - ParameterFirstLoc] == 0 ? ManPressCompensation(LoadValue) : 1.0;
    const double s = double(ParameterImage[LocInjectorScale - ParameterFirstLoc]) * c / 10.0;
    return double(InjectionValue) * s * MsPerInjCount;
}

uint16_t TVykComPort::Calc_From_MS(double InjectionValue, uint16_t LoadValue) const
{
    const uint8_t scale = ParameterImage[LocInjectorScale - ParameterFirstLoc];
    // The negated comparison returns 0 for zero, negative or NaN times as well as for a zero
    // scale.
    if (!(InjectionValue > 0.0) || scale == 0)
        return 0;
    const double c = ParameterImage[LocLoadSource1 - ParameterFirstLoc] == 0 ? ManPressCompensation(LoadValue) : 1.0;
    const double s = double(scale) * c / 10.0;
    if (s == 0.0)
        return 0; // a compensation curve of 0 would divide by zero
    // With s = 1, 1 ms gives 1 / 0.004 = 250 counts, truncated.
    return Wrap16(Trunc(InjectionValue / MsPerInjCount / s));
}

// ----- map grid axis values -----

int TVykComPort::UnCalcRPM(double RPMValue, int LoadSource) const
{
    (void)LoadSource;
    // RPM is simply truncated; LoadSource plays no part.
    return int(Trunc(RPMValue));
}

int TVykComPort::UnCalcLoad(double LoadValue, int LoadSource) const
{
    uint8_t source;
    // LoadSource 0 and 64 read source 1 and LoadSource 1 reads source 2; anything else gives 0.
    // Sources below 3 use the pressure encoding; the rest are tenths, so 45.6 gives 456.
    if (LoadSource == 0 || LoadSource == 64)
        source = ParameterImage[LocLoadSource1 - ParameterFirstLoc];
    else if (LoadSource == 1)
        source = ParameterImage[LocLoadSource2 - ParameterFirstLoc];
    else
        return 0;
    if (source < 3)
        return Convert_From_Pressure(LoadValue);
    return int(Trunc(LoadValue * 10.0));
}

// ----- millivolts and 12-bit counts -----

uint16_t TVykComPort::VoltsToDigital(double Volts) const { return Wrap16(Trunc(Volts * CountsPerMilliVolt)); }

// The inverse of VoltsToDigital without truncation: 4096 counts give 5000.
double TVykComPort::DigitalToVolts(uint16_t Digital) const { return double(Digital) / CountsPerMilliVolt; }
