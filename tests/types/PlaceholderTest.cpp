/*
 * Checks only that the types library links, with Version() returning 1.
 */
#include <gtest/gtest.h>
namespace quillon::types { int Version(); }
TEST(Types, LibraryLinks) { EXPECT_EQ(quillon::types::Version(), 1); }
