// Efficiency and injector maths shared by the fuel screen, the ECU Setup screen and
// the injector size calculator.
//
// Terms: air mass per cylinder and cycle at efficiency E (percent)
//   m = Capacity / Cylinders x (E / 100) x p x 1.0e-6 x 1.204   (p: pressure compensation)
// fuel mass q = (m / S) / ((DesiredAFR / 10) / S) with S the stoichiometric ratio,
// injector flow f = 0.001 x InjSize / 60 x 0.785, and injection time counts of 4 us.

#include "DMVyk1.h"

#include <cmath>

#include "NumberFormat.h"

using namespace quillon::shell;

namespace {

constexpr double Gasoline = 14.7;

double AirMass(double Capacity, double Cylinders, double Efficiency, double p)
{
    return Capacity / Cylinders * (Efficiency / 100.0) * p * 1.0e-6 * 1.204;
}

double FuelMass(double m, double S, uint16_t DesiredAFR)
{
    return (m / S) / ((double(DesiredAFR) / 10.0) / S);
}

double InjectorFlow(double InjSize) { return 0.001 * InjSize / 60.0 * 0.785; }

} // namespace

// The injector-scale byte counts in tenths on ECUs of version 7 and later and on
// models from 90 up.
static double ScaleDivisor(const TVykComPort &port)
{
    return (port.ECUVersion() >= 7 || port.ECUModel() >= 90) ? 10.0 : 1.0;
}

double TDMVyk1::Calc_To_Efficiency(double InjSize, double Capacity, double Cylinders, uint16_t ECUInj,
                                   uint16_t Load, uint16_t DesiredAFR)
{
    const double scale = ComPort1->ParameterImage[LocInjectorScale - TVykComPort::ParameterFirstLoc];
    if (DesiredAFR == 0 || Cylinders == 0 || scale == 0 || InjSize == 0) return 0.0;
    const double p = ComPort1->ManPressCompensation(Load);
    if (p == 0) return 0.0;
    const double t = (FuelMass(AirMass(Capacity, Cylinders, 100.0, p), Gasoline, DesiredAFR)
                      / InjectorFlow(InjSize)) / 4.0e-6;
    const double u = t / ((scale / ScaleDivisor(*ComPort1)) * p);
    if (!(u > 0)) return 0.0;
    return double(ECUInj) / u * 100.0;
}

uint16_t TDMVyk1::Calc_From_Efficiency(double InjSize, double Capacity, double Cylinders, double Efficiency,
                                       uint16_t Load, uint16_t DesiredAFR)
{
    const double scale = ComPort1->ParameterImage[LocInjectorScale - TVykComPort::ParameterFirstLoc];
    // A desired ratio of 0 would divide by zero in the fuel mass.
    if (DesiredAFR == 0) return 0;
    const double p = ComPort1->ManPressCompensation(Load);
    if (p == 0 || Cylinders == 0 || scale == 0) return 0;
    const double f = InjectorFlow(InjSize);
    if (f == 0) return 0;
    const double t = (FuelMass(AirMass(Capacity, Cylinders, Efficiency, p), Gasoline, DesiredAFR) / f) / 4.0e-6;
    const double raw = t / ((scale / ScaleDivisor(*ComPort1)) * p);
    // The map cell is 16 bits: out-of-range results are held at its limits.
    if (!(raw > 0)) return 0;
    if (raw >= 65535.0) return 65535;
    return uint16_t(quillon::Trunc(raw));
}

double TDMVyk1::Calc_InjScale(double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                              uint16_t FuelType)
{
    if (DesiredAFR == 0 || Cylinders == 0 || InjSize == 0) return 0.0;
    const uint8_t injectMode = ComPort1->ParameterImage[LocInjectMode - TVykComPort::ParameterFirstLoc];
    const double b = (injectMode == 0 || injectMode == 5) ? 2.0 : 1.0;
    const double S = FuelType == 2 ? 23.961 : FuelType == 3 ? 33.66 : Gasoline;
    const double q = FuelMass(AirMass(Capacity, Cylinders, 100.0, 1.0), S, DesiredAFR);
    return (q / InjectorFlow(InjSize)) * 1000.0 / b;
}
