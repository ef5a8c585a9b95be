#include <gtest/gtest.h>
#include "FuelScreenLogic.h"
TEST(FuelLogic, Placeholder) { EXPECT_TRUE(true); }
