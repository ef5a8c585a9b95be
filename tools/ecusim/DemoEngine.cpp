#include "DemoEngine.h"

#include <algorithm>
#include <cmath>

namespace quillon::ecusim {

namespace {

// Parameter location as an on-chip address of the simulator (the parameter block
// mirrors locations 3072 to 4095 at 0x13F000 + location).
constexpr uint32_t Param(uint32_t Location) { return 0x13F000 + Location; }

double Smooth(double x) // 0..1 eased
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

} // namespace

void PrepareDemoEcu(EcuSim &Sim, uint8_t Model)
{
    SetVersionBlock(Sim, Model, 22, 0, 1);
    SetCalibration(Sim, 230, 2);
    SetLockDigits(Sim, 9, 1, 7, 3);
    SetFeatureBytes(Sim, uint8_t(~0x03), uint8_t(~0x00));
    const quint32 a = Sim.Address().toIPv4Address();
    const uint8_t ip[8] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), 255, 0, 0, 0};
    Sim.WriteBytes(Space::OnChip, kCalBlockAddress + 6, ip);
    Sim.WriteByte(Space::OnChip, Param(3480), 4);        // cylinders
    Sim.WriteByte(Space::OnChip, Param(3483), 4);        // igniters
    Sim.WriteWordBE(Space::OnChip, Param(3940), 1998);   // engine capacity, cc
    Sim.WriteWordBE(Space::OnChip, Param(3942), 440);    // injector flow, cc/min
    Sim.WriteByte(Space::OnChip, Param(3506), 42);       // injector scale
    Sim.WriteByte(Space::OnChip, Param(3936), 42);
}

StreamValues DemoEngineValues(double Seconds, const std::array<uint8_t, 4> &Address)
{
    StreamValues v;
    v.Address = Address;
    const double t = std::fmod(std::max(Seconds, 0.0), DemoCycleSeconds);
    // 0-4 s idle, 4-12 s pull to 4000, 12-16 s hold, 16-20 s overrun to idle, 20-24 s idle.
    double pull = 0.0;  // 0 idle .. 1 at 4000 rpm
    double throttle = 0.0;
    bool overrun = false;
    if (t < 4) {
        pull = 0;
    } else if (t < 12) {
        pull = Smooth((t - 4) / 8);
        throttle = 18 + 60 * Smooth((t - 4) / 3);
    } else if (t < 16) {
        pull = 1;
        throttle = 55;
    } else if (t < 20) {
        pull = 1 - Smooth((t - 16) / 4);
        overrun = true;
    }
    const double wobble = std::sin(Seconds * 7.3) * 0.5 + std::sin(Seconds * 2.1) * 0.5;
    v.RPM = uint16_t(std::lround(900 + 3100 * pull + (pull < 0.05 ? 18 * wobble : 0)));
    v.ThrottlePercent = throttle;
    v.PedalPercent = throttle;
    const double load = overrun ? 22 : 32 + 0.8 * throttle;          // kPa
    v.IgnMapLoadKpa = load;
    v.FuelMapLoadKpa = load;
    v.LoadPosKpa = load;
    v.Barometer = 101;
    v.AFR1 = overrun ? 17.5 : (throttle > 40 ? 12.9 : 14.6) + 0.08 * wobble;
    v.AFR2 = v.AFR1 + 0.1;
    v.IgnTiming = overrun ? 8 : 12 + 22 * pull - 0.06 * std::max(0.0, load - 70);
    v.InjMs = overrun ? 0.0 : 2.1 + 0.085 * load * (0.6 + 0.4 * pull);
    for (size_t k = 0; k < v.CylInjMs.size(); ++k) v.CylInjMs[k] = v.InjMs;
    for (size_t k = 0; k < v.CylIgnTiming.size(); ++k) v.CylIgnTiming[k] = v.IgnTiming;
    v.SOIAngle = 360;
    // Warming up over the first three minutes.
    const double warm = std::min(1.0, Seconds / 180.0);
    v.EngineTempC = 45 + 43 * warm;
    v.AirTempC = 24 + 6 * warm + 2 * pull;
    v.FuelTempC = 26 + 6 * warm;
    v.BatteryVolts = 13.9 + 0.15 * wobble;
    for (size_t k = 0; k < v.KnockLevel.size(); ++k) v.KnockLevel[k] = uint16_t(60 + 90 * pull + 10 * k);
    v.AmbientNoise = uint16_t(40 + 60 * pull);
    v.CamDegrees = {10 + 20 * pull, 10 + 20 * pull, 0, 0};
    return v;
}

} // namespace quillon::ecusim
