#include "DemoEngine.h"

#include <algorithm>
#include <cmath>

namespace quillon::ecusim {

namespace {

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
    LoadDemoBaseTune(Sim);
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
    const double rpm = 900 + 3100 * pull + (pull < 0.05 ? 18 * wobble : 0);
    v.RPM = uint16_t(std::lround(rpm));
    v.ThrottlePercent = throttle;
    v.PedalPercent = throttle;
    // Manifold pressure above atmosphere: deep vacuum at idle and on the overrun, the
    // turbocharger building boost as the engine pulls under open throttle.
    const double opening = throttle / 78.0;
    const double load = overrun ? -75.0 : -62.0 + 57.0 * opening + 45.0 * pull * opening;
    v.IgnMapLoadKpa = load;
    v.FuelMapLoadKpa = load;
    v.LoadPosKpa = load;
    v.Barometer = 101;
    // The tune's own numbers at the operating point, so the cell under the live cursor
    // and the gauges agree; the overrun cuts fuel and runs lean.
    v.AFR1 = overrun ? 17.5 : demotune::TargetAfr(rpm, load) + 0.08 * wobble;
    v.AFR2 = v.AFR1 + 0.1;
    v.IgnTiming = demotune::IgnitionAdvance(rpm, load);
    v.InjMs = overrun ? 0.0 : demotune::InjectionMs(demotune::FuelCell(rpm, load), load);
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
