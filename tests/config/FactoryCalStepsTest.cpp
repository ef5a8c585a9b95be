// The factory calibration's trim steps at their thresholds: which way each reading
// moves its trim, and where it stops.
#include <gtest/gtest.h>

#include "FactoryCalRules.h"

namespace factory_cal_steps_test_cases {

using namespace quillon::config;

TEST(FactoryCalSteps, TheAirFuelAndVacuumStepsTurnAtTheirThresholds)
{
    const std::pair<double, int> afr[] = {{10.9, 1}, {10.81, 1}, {10.8, 0}, {10.79, -1}, {10.7, -1}, {14.7, 1}};
    for (const auto &[reading, step] : afr) EXPECT_EQ(AirFuelTrimStep(reading), step) << reading;
    const std::pair<double, int> vacuum[] = {{0.51, -1}, {0.5, 0}, {0, 0}, {-0.5, 0}, {-0.51, 1}};
    for (const auto &[reading, step] : vacuum) EXPECT_EQ(VacuumTrimStep(reading), step) << reading;
}

} // namespace factory_cal_steps_test_cases
