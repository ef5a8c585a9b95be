#include "DemoTune.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace quillon::ecusim::demotune {

namespace {

double Smooth(double x) // 0..1 eased
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Injection time in 4 us counts that delivers the fuel for one cylinder's air at
// 100 % volumetric efficiency and atmospheric pressure at Afr, with the injector
// flow the ECU's efficiency maths uses (0.785 g/cc).
double FullChargeCounts(double Afr)
{
    const double airMass = double(CapacityCc) / Cylinders * 1.0e-6 * 1.204;
    const double flow = 0.001 * InjectorCcPerMin / 60.0 * 0.785;
    return (airMass / Afr) / flow / 4.0e-6;
}

} // namespace

double VolumetricEfficiency(double Rpm, double Kpa)
{
    const double torque = (Rpm - 4800.0) / 3000.0;
    const double speed = 0.60 + 0.36 * std::exp(-torque * torque);
    // Throttled, more of the charge is exhaust left behind.
    const double absolute = std::clamp((100.0 + Kpa) / 100.0, 0.0, 1.0);
    return speed * (0.78 + 0.22 * absolute);
}

double TargetAfr(double Rpm, double Kpa)
{
    double afr = 14.7;
    if (Kpa > 0) afr = 13.2 - 1.7 * std::min(Kpa, 100.0) / 100.0;
    else if (Kpa > -40) afr = 14.7 - 1.5 * (Kpa + 40.0) / 40.0;
    if (Rpm > 6000 && Kpa > -20) afr -= 0.2;
    return afr;
}

double IgnitionAdvance(double Rpm, double Kpa)
{
    const double speed = 10.0 + 24.0 * Smooth((Rpm - 500.0) / 4500.0);
    const double load = Kpa < 0 ? -0.10 * Kpa : -0.16 * Kpa;
    return std::clamp(speed + load, 4.0, 42.0);
}

uint8_t FuelCell(double Rpm, double Kpa)
{
    const double scale = InjectorScale / 10.0;
    const double cell = VolumetricEfficiency(Rpm, Kpa) * FullChargeCounts(TargetAfr(Rpm, Kpa)) / scale;
    return uint8_t(std::clamp(std::lround(cell), 1L, 255L));
}

double InjectionMs(double Cell, double Kpa)
{
    // The compensation curve of the base tune is the absolute pressure in percent.
    const double compensation = std::max(0.0, 100.0 + Kpa) / 100.0;
    return Cell * (InjectorScale * compensation / 10.0) * 0.004;
}

} // namespace quillon::ecusim::demotune

namespace quillon::ecusim {

namespace {

using namespace demotune;

// Parameter location L lives at on-chip address 0x13F000 + L.
constexpr uint32_t Param(uint32_t Location) { return 0x13F000 + Location; }

void Byte(EcuSim &Sim, uint32_t Location, int Value)
{
    Sim.WriteByte(Space::OnChip, Param(Location), uint8_t(std::clamp(Value, 0, 255)));
}
void Word(EcuSim &Sim, uint32_t Location, int Value)
{
    Sim.WriteWordBE(Space::OnChip, Param(Location), uint16_t(std::clamp(Value, 0, 65535)));
}
void FillBytes(EcuSim &Sim, uint32_t Location, int Count, int Value)
{
    for (int i = 0; i < Count; ++i) Byte(Sim, Location + uint32_t(i), Value);
}

int Round(double v) { return int(std::lround(v)); }

// Temperatures of the 18-point tables: -20 to 150 degrees C.
double TableTemperature(int Point) { return -20.0 + 10.0 * Point; }

// One map of the map memory: 48 columns a row, cells over the base tune's axes.
template <typename Cell>
void Map(EcuSim &Sim, uint32_t Base, int Stride, int Columns, Cell CellOf)
{
    std::vector<uint8_t> row(size_t(Stride), 0);
    for (size_t l = 0; l < LoadAxisKpa.size(); ++l) {
        for (int c = 0; c < Columns; ++c) row[size_t(c)] = uint8_t(std::clamp(CellOf(c, LoadAxisKpa[l]), 0, 255));
        Sim.WriteBytes(Space::OffChip, Base + uint32_t(Stride) * uint32_t(l), row);
    }
}
template <typename Cell>
void SpeedLoadMap(EcuSim &Sim, uint32_t Base, Cell CellOf)
{
    Map(Sim, Base, 48, int(RpmAxis.size()), [&](int c, int kpa) { return CellOf(double(RpmAxis[size_t(c)]), double(kpa)); });
}

// An axis of 16-bit points ending at the end marker (the rest of it too).
template <size_t N>
void Axis(EcuSim &Sim, uint32_t Base, int Points, const std::array<uint16_t, N> &Values)
{
    for (int i = 0; i < Points; ++i)
        Sim.WriteWordBE(Space::OffChip, Base + 2 * uint32_t(i), i < int(N) ? Values[size_t(i)] : uint16_t(0xFFFF));
}

void Axes(EcuSim &Sim)
{
    std::array<uint16_t, LoadAxisKpa.size()> load{};
    for (size_t i = 0; i < load.size(); ++i) load[i] = RawLoad(LoadAxisKpa[i]);
    for (uint32_t base : {15424u, 15680u}) Axis(Sim, base, 48, RpmAxis);  // fuel, ignition speeds
    for (uint32_t base : {15360u, 15616u}) Axis(Sim, base, 32, load);     // fuel, ignition loads
}

void Engine(EcuSim &Sim)
{
    Byte(Sim, 3480, Cylinders);
    Byte(Sim, 3483, Cylinders);           // one coil a cylinder
    Word(Sim, 3940, CapacityCc);
    Word(Sim, 3942, InjectorCcPerMin);
    Byte(Sim, 3506, InjectorScale);       // map 1
    Byte(Sim, 3936, InjectorScale);       // map 2
    Byte(Sim, 3507, 0);                   // fuel load: the internal manifold-pressure sensor
    Byte(Sim, 3508, 0);                   // ignition load likewise
    // The rev limits inside what the demo ECU's restriction level (230) allows: the
    // warm and the cold limit under its 6000 rpm cap, the hard limit at it.
    Word(Sim, 3426, 5800);                // warm (soft) rev limit
    Word(Sim, 4008, 5800);                // cold rev limit
    Word(Sim, 3428, 6000);                // hard rev limit
    Word(Sim, 3436, 410);                 // throttle closed, counts
    Word(Sim, 3438, 3690);                // throttle open
    Byte(Sim, 3515, 40);                  // acceleration enrichment
    Byte(Sim, 3516, 12);                  // and its duration
    Byte(Sim, 3453, 8);                   // primer pulses, map 1 and 2 (x 3)
    Byte(Sim, 3937, 8);
}

// The settings whose records take a blank 0 only as "never set" hold values a tuner
// could give, so the tune can be written whole into any ECU.
void Settings(EcuSim &Sim)
{
    Byte(Sim, 3477, 100);                 // boost level
    Byte(Sim, 3509, 147);                 // target air/fuel ratio (x 10)
    Word(Sim, 3454, 500);                 // traction control duration
    for (uint32_t n = 0; n < 8; ++n) Byte(Sim, 3552 + 48 * n + 21, 50); // aux outputs' PWM frequency divisor
    Sim.WriteByte(Space::OnChip, 0x13F618, 4);       // pulse inputs 1 and 2: teeth a turn
    Sim.WriteByte(Space::OnChip, 0x13F619, 4);
    Sim.WriteWordBE(Space::OnChip, 0x13F61E, 1);     // and their distance unit
    Sim.WriteWordBE(Space::OnChip, 0x13F620, 1);
    Sim.WriteByte(Space::OnChip, 0x13F8BB, 3);       // CAN bus at 500 kbit/s
}

// Neutral trims: the global fuel and ignition trims and the per-output fuel trims
// count from 100 (0 %), the per-output ignition trims from 50 (0 degrees).
void Trims(EcuSim &Sim)
{
    for (uint32_t loc : {3522u, 3523u, 3938u, 3939u}) Byte(Sim, loc, 100);
    FillBytes(Sim, 3968, 16, 100);  // fuel trims of outputs 1-8, maps 1 and 2
    FillBytes(Sim, 3952, 16, 50);   // ignition trims of outputs 1-8, maps 1 and 2
}

void Maps(EcuSim &Sim)
{
    const auto fuel = [](double rpm, double kpa) { return int(FuelCell(rpm, kpa)); };
    const auto spark = [](double rpm, double kpa) { return 23 + Round(4.0 * IgnitionAdvance(rpm, kpa)); };
    SpeedLoadMap(Sim, 0, fuel);        // fuel map 1
    SpeedLoadMap(Sim, 1536, fuel);     // fuel map 2
    SpeedLoadMap(Sim, 12288, spark);   // ignition map 1
    SpeedLoadMap(Sim, 13824, spark);   // ignition map 2
    SpeedLoadMap(Sim, 25600, [](double rpm, double kpa) { return Round(10.0 * TargetAfr(rpm, kpa)); });
    // End of injection: at the inlet valve's opening at low speed, later with speed.
    SpeedLoadMap(Sim, 3072, [](double rpm, double) { return Round((360.0 + 70.0 * rpm / 7500.0) / 2.8125); });
    // Throttle transients: more enrichment at low speed and in vacuum (100 = 0 %).
    SpeedLoadMap(Sim, 4608, [](double rpm, double kpa) {
        return 100 + Round(30.0 * (1.0 - rpm / 8000.0) * (kpa < 0 ? 1.0 : 0.6));
    });
    // Cams in 0.2 degree steps: inlet advanced through the mid range under load.
    SpeedLoadMap(Sim, 6144, [](double rpm, double kpa) {
        const double mid = std::exp(-std::pow((rpm - 3500.0) / 2200.0, 2));
        return Round(5.0 * 25.0 * mid * std::clamp((kpa + 70.0) / 70.0, 0.0, 1.0));
    });
    SpeedLoadMap(Sim, 7680, [](double rpm, double kpa) {
        return Round(5.0 * 10.0 * std::clamp((rpm - 1500.0) / 4000.0, 0.0, 1.0) * (kpa > -50 ? 1.0 : 0.5));
    });
    // Anti-lag ignition: 15 degrees after top dead centre (0.5 degrees a count from 127),
    // in every cell of the map, those past the axes' ends too: a blank cell is no value
    // a tuner could give, and a whole write may not leave one in another ECU.
    for (uint32_t i = 0; i < 48 * 32; ++i) Sim.WriteByte(Space::OffChip, 36352 + i, 127 - 30);
    // Engine-temperature compensation over 18 temperatures (100 = none): cold
    // engines take more fuel, a little more still at light load.
    const auto warmUp = [](int c, int kpa) {
        const double cold = std::max(0.0, 70.0 - TableTemperature(c)) / 90.0;
        return 100 + Round(60.0 * cold * (kpa < -40 ? 1.15 : 1.0));
    };
    Map(Sim, 62464, 18, 18, warmUp);
    Map(Sim, 63232, 18, 18, warmUp);
}

void Compensations(EcuSim &Sim)
{
    for (int i = 0; i < 18; ++i) {
        const double t = TableTemperature(i);
        Byte(Sim, 3144 + uint32_t(i), 100 + Round(-0.16 * (t - 20.0)));                 // fuel, air temperature (%)
        Byte(Sim, 3162 + uint32_t(i), 100 - Round(std::max(0.0, t - 40.0) * 0.10));     // ignition, air temperature
        Byte(Sim, 3198 + uint32_t(i), 100 + Round(t < 60 ? (60.0 - t) / 27.0 : t > 100 ? -(t - 100.0) / 12.5 : 0.0));
        Byte(Sim, 3354 + uint32_t(i), 127 + Round(10.0 * (-0.5 + 2.5 * (t + 20.0) / 170.0))); // fuel temperature (0.1 %)
    }
    // Post start, 8 temperatures -20..120: fuel in 3 % steps, then its decay in seconds.
    for (uint32_t base : {3376u, 3180u}) {
        for (int i = 0; i < 8; ++i) {
            Byte(Sim, base + uint32_t(i), Round((60.0 - 7.5 * i) / 3.0));
            Byte(Sim, base + 8 + uint32_t(i), 20 - 2 * i);
        }
    }
    for (int i = 0; i < 8; ++i) Byte(Sim, 3400 + uint32_t(i), 100 + Round((400.0 + 100.0 * i - 1000.0) / 100.0)); // barometer
    // Injector dead time over battery volts 7..18 (0.064 ms a count).
    const int deadTime[12] = {26, 19, 14, 11, 8, 7, 6, 5, 4, 3, 2, 2};
    for (int i = 0; i < 12; ++i) Byte(Sim, 3456 + uint32_t(i), deadTime[i]);
    for (int i = 0; i < 11; ++i) {
        Byte(Sim, 4010 + uint32_t(i), 100 + 4 * i);  // ethanol fuel, 0..100 % ethanol: up to +40 %
        Byte(Sim, 4021 + uint32_t(i), 50 + Round(2.4 * i)); // ethanol ignition: up to 6 degrees
    }
    // The manifold-pressure compensation curve: the absolute pressure in percent of
    // an atmosphere at -100..0 kPa in steps of 10, then 25..250 in 25s, 300, 350, 400.
    static constexpr int kCurve[24] = {-100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0,   25,
                                       50,   75,  100, 125, 150, 175, 200, 225, 250, 300, 350, 400};
    for (int i = 0; i < 24; ++i) {
        Sim.WriteWordBE(Space::OffChip, 16284 + 2 * uint32_t(i), uint16_t(100 + kCurve[i]));
        Sim.WriteWordBE(Space::OffChip, 16332 + 2 * uint32_t(i), 100); // ignition override: none
    }
}

// Sensor calibrations in A/D counts (0..1024): the two thermistors over -20..150
// degrees C and a linear manifold-pressure sensor.
void Calibrations(EcuSim &Sim)
{
    for (int i = 0; i < 18; ++i) {
        const double kelvin = TableTemperature(i) + 273.15;
        const double ohms = 2500.0 * std::exp(3500.0 * (1.0 / kelvin - 1.0 / 298.15));
        const int counts = Round(1024.0 * ohms / (ohms + 2490.0));
        Word(Sim, 3072 + 2 * uint32_t(i), counts);
        Word(Sim, 3108 + 2 * uint32_t(i), counts);
    }
    for (int i = 0; i < 21; ++i) Word(Sim, 3312 + 2 * uint32_t(i), 40 + Round(47.0 * i));
}

// The analogue input translations: 16 records of 256 bytes, little-endian, each
// 11 points from its sensor's low to high output.
void Translations(EcuSim &Sim)
{
    struct Input
    {
        std::string_view Name, Unit;
        bool Active;
        double LowMv, HighMv, LowValue, HighValue;
    };
    const Input named[] = {
        {"Oil Pressure", "Bar", true, 500, 4500, 0, 10},
        {"Fuel Pressure", "kPa", true, 500, 4500, 0, 1000},
        {"Oil Temperature", "Deg C", true, 500, 4500, -40, 160},
        {"Exhaust Temperature", "Deg C", false, 0, 5000, 0, 1250},
    };
    for (uint32_t n = 0; n < 16; ++n) {
        std::vector<uint8_t> r(256, 0);
        char name[26];
        const Input in = n < std::size(named) ? named[n]
                                               : Input{{}, "mV", false, 0, 5000, 0, 5000};
        const int nameLength = in.Name.empty() ? std::snprintf(name, sizeof name, "Analogue %u", unsigned(n + 1))
                                               : std::snprintf(name, sizeof name, "%.*s", int(in.Name.size()), in.Name.data());
        const auto text = [&r](size_t at, const char *s, int length) {
            r[at] = uint8_t(length);
            std::memcpy(&r[at + 1], s, size_t(length));
        };
        r[0] = uint8_t(n);
        r[1] = in.Active ? 1 : 0;
        text(3, name, nameLength);
        text(29, in.Unit.data(), int(in.Unit.size()));
        r[45] = 11;
        for (int k = 0; k < 11; ++k) {
            const double mv = in.LowMv + (in.HighMv - in.LowMv) * k / 10.0;
            const auto counts = uint16_t(mv * 0.8192);
            r[58 + 2 * size_t(k)] = uint8_t(counts);
            r[59 + 2 * size_t(k)] = uint8_t(counts >> 8);
            const float value = float(in.LowValue + (in.HighValue - in.LowValue) * k / 10.0);
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            for (size_t b = 0; b < 4; ++b) r[98 + 4 * size_t(k) + b] = uint8_t(bits >> (8 * b));
        }
        r[178] = 4; // counts of 12 bits
        r[179] = 255;
        r[182] = 255;
        Sim.WriteBytes(Space::OffChip, 71680 + 256 * n, r);
    }
    // The wide-band lambda input: 11 points over 0..5000 mV, 10:1 to 20:1 (ratio x 10).
    for (uint32_t k = 0; k < 11; ++k) Sim.WriteByte(Space::OnChip, 0x13F8B0 + k, uint8_t(100 + 10 * k));
}

} // namespace

void LoadDemoBaseTune(EcuSim &Sim)
{
    Engine(Sim);
    Settings(Sim);
    Trims(Sim);
    Axes(Sim);
    Maps(Sim);
    Compensations(Sim);
    Calibrations(Sim);
    Translations(Sim);
}

} // namespace quillon::ecusim
