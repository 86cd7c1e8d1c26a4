// Cases that end in each way a test program can, for the runner's own test
// (runner_test.sh): each must get its own verdict from CTest and the summary.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Fixture, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(Fixture, Fails) { EXPECT_EQ(2 + 2, 5); }

TEST(Fixture, Crashes) { std::abort(); }

// What a fault under Wine can look like: the process gone with exit code 0
// before the case said anything.
TEST(Fixture, ExitsEarly) { std::_Exit(0); }

TEST(Fixture, Skipped) { GTEST_SKIP() << "skipped on purpose"; }

TEST(Fixture, DISABLED_Off) { EXPECT_TRUE(true); }
