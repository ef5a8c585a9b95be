// The compensation, cam and injection-timing decisions without a window: every cell
// and setting conversion both ways with the cases that wrap or round, the injector
// presets, the temperature axes and their live columns, and the injection-cycle
// chart at rest and live.
#include <gtest/gtest.h>

#include "FuelCompLogic.h"
#include "ValueRange.h"
#include "VykComPort.h"

using namespace quillon::tuning;

TEST(FuelCompConversions, TablesShownAndTyped)
{
    // Typed value -> raw for each table; the shown value of a raw cell.
    struct Case { const char *what; int64_t (*raw)(double); double typed; int64_t stored; };
    const Case typed[] = {
        {"percent truncates before adding", PercentRaw, -1.5, 98},
        {"percent", PercentRaw, 12.9, 112},
        {"throttle adds after truncating", ThrottleRaw, -1.5, 99},
        {"baro rounds ties to even (2.5)", BaroRaw, 2.5, 102},
        {"baro rounds ties to even (3.5)", BaroRaw, 3.5, 104},
        {"fuel temperature", FuelTempCompRaw, -2.5, 102},
        {"dead time 1.0 ms", DeadTimeRaw, 1.0, 15},
        {"cam target", CamAngleRaw, 10.1, 50},
        {"cam temperature 12.3", CamTempRaw, 12.3, 25},
        {"cam P 1.5", CamPRaw, 1.5, 105},
        {"cam P 3 goes below 0 (refused by the range)", CamPRaw, 3, -45},
        {"cam I 3 goes above the byte (refused by the range)", CamIRaw, 3, 300},
        {"cam limit 120 held at 200", CamLimitRaw, 120, 200},
        {"cam limit -2 held at 0", CamLimitRaw, -2, 0},
        {"cam stop 60 goes above the byte", CamStopRaw, 60, 300},
        {"cam rest position", CamTimingRaw, 123.45, 1234},
    };
    for (const Case &c : typed) EXPECT_EQ(c.raw(c.typed), c.stored) << c.what;

    struct Shown { const char *what; double (*shown)(uint16_t); uint16_t raw; double value; };
    const Shown shown[] = {
        {"percent", PercentShown, 100, 0},       {"fuel temperature 127", FuelTempCompShown, 127, 0},
        {"fuel temperature", FuelTempCompShown, 102, -2.5},
        {"dead time 15", DeadTimeShown, 15, 0.96}, {"dead time 20", DeadTimeShown, 20, 1.28},
        {"cam P 155", CamPShown, 155, 1.0},      {"cam P above the byte", CamPShown, 300, 0.0},
        {"cam I 44", CamIShown, 44, 0.44},       {"cam I above the byte", CamIShown, 400, 2.55},
        {"cam limit 200", CamLimitShown, 200, 100}, {"cam temperature 25", CamTempShown, 25, 12.5},
        {"cam stop", CamStopShown, 255, 51},     {"cam rest position", CamTimingShown, 1234, 123.4},
    };
    for (const Shown &c : shown) EXPECT_NEAR(c.shown(c.raw), c.value, 1e-9) << c.what;

    EXPECT_EQ(CamControlTimeShown(252), 3);
    EXPECT_EQ(CamControlTimeShown(200), 5) << "held at 5";
    EXPECT_EQ(CamControlTimeShown(255), 0);
    EXPECT_EQ(CamControlTimeRaw(5), 250);
}

TEST(FuelCompConversions, InjectionStartKeepsTheCycle)
{
    EXPECT_EQ(SeqInjRaw(360), 128);
    EXPECT_DOUBLE_EQ(SeqInjShown(128), 360);
    // 0 and 720 are one angle: raw 0, shown 720.
    EXPECT_EQ(SeqInjRaw(0), 0);
    EXPECT_EQ(SeqInjRaw(720), 0);
    EXPECT_DOUBLE_EQ(SeqInjShown(0), 720);
    EXPECT_EQ(SeqInjRaw(717.2), 255);
    EXPECT_DOUBLE_EQ(SeqInjShown(255), 717.1875);
    // A typed angle takes the nearest count: "385" is 137's 385.3, not 136's 382.5.
    EXPECT_EQ(SeqInjRaw(385), 137);
    EXPECT_EQ(SeqInjRaw(384), 137);
    EXPECT_EQ(SeqInjRaw(383.9), 136);
    EXPECT_EQ(SeqInjRaw(718.5), 255);
    EXPECT_EQ(SeqInjRaw(718.7), 0) << "nearer the cycle's end (720) than 717.2";
    // Outside the cycle nothing is stored (the old rule stored such an angle as 717).
    for (double v : {-0.5, -90.0, 720.5, 1000.0}) EXPECT_EQ(SeqInjRaw(v), std::nullopt) << v;
}

TEST(FuelCompConversions, PostStartAndPrimers)
{
    // Firmware 9 and later: the fuel row counts in threes; the decay row is raw.
    EXPECT_DOUBLE_EQ(PostStartShown(9, 1, 40), 120);
    EXPECT_EQ(PostStartRaw(9, 1, "100"), 33);
    EXPECT_DOUBLE_EQ(PostStartShown(9, 1, 33), 99);
    EXPECT_DOUBLE_EQ(PostStartShown(9, 2, 40), 40);
    EXPECT_EQ(PostStartRaw(9, 2, "17"), 17);
    // Firmware 8: both rows raw.
    EXPECT_DOUBLE_EQ(PostStartShown(8, 1, 40), 40);
    EXPECT_EQ(PostStartRaw(8, 1, "100"), 100);
    // Whole numbers only.
    for (const char *t : {"", "1.5", "abc", "$10"}) EXPECT_EQ(PostStartRaw(9, 1, t), std::nullopt) << t;

    EXPECT_EQ(PrimerRaw("10"), 3);
    EXPECT_EQ(PrimerText(3), "9");
    EXPECT_EQ(PrimerRaw("900"), 255) << "a large entry primes fully";
    EXPECT_EQ(PrimerRaw("70000"), 255);
    // A negative entry is refused with the primer's range (it used to prime fully),
    // -1 too although -1 div 3 is 0; text that is no whole number gives nothing.
    for (const char *t : {"-3", "-1"}) {
        try {
            (void)PrimerRaw(t);
            ADD_FAILURE() << t << " was taken";
        } catch (const quillon::bound::ERangeError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Enter a value from 0 to 765")) << t;
        }
    }
    EXPECT_EQ(PrimerRaw("1.5"), std::nullopt);
    EXPECT_EQ(PrimerRaw(" 12 "), 4);
}

TEST(FuelCompConversions, ChangeLimitsOfTheAccelerationSettings)
{
    EXPECT_EQ(AccPumpChange(400), 255);
    EXPECT_EQ(AccPumpChange(-3), 0);
    EXPECT_EQ(AccPumpTimeChange(400), 255);
    EXPECT_EQ(AccPumpTimeChange(-3), 0);
    EXPECT_EQ(AccPumpTimeChange(0.5), 0);
    EXPECT_EQ(AccPumpTimeChange(1), 1);
}

TEST(FuelCompConversions, StagedPressureWithinTheWord)
{
    TVykComPort port;
    EXPECT_EQ(StagedPressureText(port, 400), "100.0");
    EXPECT_EQ(StagedPressureRaw(port, 150), 500);
    EXPECT_EQ(StagedPressureRaw(port, -100), 0);
    // -150 kPa lies below raw 0: held there rather than stored as 65436.
    EXPECT_EQ(StagedPressureRaw(port, -150), 0);
    EXPECT_EQ(StagedPressureRaw(port, 40000), 65535);
    port.SetPressConversion(1);
    EXPECT_EQ(StagedPressureRaw(port, -14.6), 0);
    EXPECT_EQ(StagedPressureRaw(port, 14.5038), 400);
}

TEST(FuelCompPresets, EachPresetsElevenDeadTimes)
{
    const std::array<uint8_t, 11> expected[] = {
        {11, 8, 5, 3, 2, 2, 1, 1, 1, 1, 1},        {18, 13, 9, 6, 4, 3, 2, 2, 1, 1, 1},
        {20, 15, 11, 8, 5, 5, 3, 3, 2, 1, 1},      {22, 17, 13, 9, 7, 6, 4, 4, 3, 2, 1},
        {26, 19, 14, 11, 8, 7, 6, 5, 4, 3, 2},     {28, 21, 15, 12, 9, 8, 7, 6, 5, 4, 3},
        {30, 23, 16, 13, 10, 9, 8, 7, 6, 5, 4},    {32, 25, 17, 14, 11, 10, 9, 8, 7, 6, 5},
        {34, 27, 18, 15, 12, 11, 10, 9, 8, 7, 6},  {60, 30, 20, 17, 13, 12, 11, 10, 9, 8, 7},
    };
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(InjectorPreset(k), expected[k - 1]) << "preset " << k;
    // "Select Pre-defined table" and anything beyond the list load nothing.
    for (int k : {0, -1, 11}) EXPECT_EQ(InjectorPreset(k), std::nullopt) << k;
}

TEST(FuelCompAxes, TemperatureBytesAndLiveColumns)
{
    // Breakpoints are temperature bytes: nothing wraps below 0 C.
    const std::vector<int> b = TemperatureByteBreakpoints();
    ASSERT_EQ(b.size(), 18u);
    EXPECT_EQ(b.front(), 0);
    EXPECT_EQ(b[1], 10);
    EXPECT_EQ(b.back(), 170);

    // 25 C in each unit lies at byte 45 (between the 20 C and 30 C columns); the fuel
    // temperature's byte is 20 higher.
    TVykComPort port;
    const struct { int unit; double live; } units[] = {{0, 25}, {1, 77}, {2, 298}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.unit);
        port.SetTempConversion(u.unit);
        EXPECT_DOUBLE_EQ(LiveTemperatureColumn(TLiveTemperature::Air, port, u.live), 45);
        EXPECT_DOUBLE_EQ(LiveTemperatureColumn(TLiveTemperature::Engine, port, u.live), 45);
        EXPECT_DOUBLE_EQ(LiveTemperatureColumn(TLiveTemperature::Fuel, port, u.live), 65);
    }
    // Headings of the temperature maps: the byte's temperature in the unit, truncated.
    port.SetTempConversion(0);
    EXPECT_EQ(TemperatureHeadingValue(port, 0), -20);
    EXPECT_EQ(TemperatureHeadingValue(port, 170), 150);
    port.SetTempConversion(1);
    EXPECT_EQ(TemperatureHeadingValue(port, 0), -4);
    EXPECT_EQ(TemperatureHeadingValue(port, 10), 14);
    port.SetTempConversion(2);
    EXPECT_EQ(TemperatureHeadingValue(port, 0), 253);
}

TEST(FuelCompCycle, TheRestProfile)
{
    const TCycleState s = CycleFromProfile(23, 44, 44, 23);
    EXPECT_EQ(s, (TCycleState{-11, 235, 246, -22, 225, 247}));
    const TCycleChart c = RestChart(s);
    EXPECT_EQ(c.Inlet, (TCycleRing{281, 474, 246}));
    EXPECT_EQ(c.Exhaust, (TCycleRing{22, 473, 247}));
    EXPECT_EQ(c.Injector, (TCycleRing{90, 720, 3}));
    // A negative open angle divides toward zero.
    EXPECT_EQ(CycleFromProfile(-23, 44, 0, 0).INOpenAngle, 11);
}

TEST(FuelCompCycle, TheLiveWindow)
{
    const TCycleState s = CycleFromProfile(23, 44, 44, 23);
    // 6000 rpm (0.01 s a revolution), 5.0 ms: 180 crank degrees.
    EXPECT_DOUBLE_EQ(InjectionArc(0.01, 5.0), 180);
    EXPECT_DOUBLE_EQ(InjectionArc(0, 5.0), 5) << "the engine stands";
    EXPECT_DOUBLE_EQ(InjectionArc(0.01, 50.0), 720) << "longer than a cycle";
    EXPECT_DOUBLE_EQ(InjectionArc(0.01, 0.0), 1);

    TLiveCycleInput in{0.01, 5.0, 300, 40, 30, 100};
    TCycleChart c = RestChart(s);
    ApplyLiveCycle(c, s, in);
    EXPECT_EQ(c.Injector, (TCycleRing{300, 540, 180}));
    // From model 90 the cams move: inlet 270 + 11 + 20, exhaust 15 + 22.
    EXPECT_EQ(c.Inlet, (TCycleRing{301, 474, 246}));
    EXPECT_EQ(c.Exhaust, (TCycleRing{37, 473, 247}));

    // Model 80: only the injector moves.
    in.Model = 80;
    in.StartAngle = 301;  // Trunc(150.5) + 270
    TCycleChart rest = RestChart(s);
    ApplyLiveCycle(rest, s, in);
    EXPECT_EQ(rest.Injector.Rotation, 300);
    EXPECT_EQ(rest.Inlet, RestChart(s).Inlet);
    EXPECT_EQ(rest.Exhaust, RestChart(s).Exhaust);
}
