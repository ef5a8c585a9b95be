/*
 * Checks that the link library links by calling its declared Version function and expecting 1.
 */
#include <gtest/gtest.h>
namespace quillon::link { int Version(); }
TEST(Link, LibraryLinks) { EXPECT_EQ(quillon::link::Version(), 1); }
