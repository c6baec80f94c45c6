// GetTickCount: the monotonic clock in milliseconds cut to 32 bits, and the
// clock tests set by hand.
#include <gtest/gtest.h>

#include "kernel/tick_count.h"
#include "platform_testing.h"

namespace {

using platform::testing::AdvanceTick;
using platform::testing::SetTick;

// The reset drops a hand-set clock or a step per read left by an earlier test in the same process.
class TickCountTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ResetPlatform(); }
};

// b lies at or after a, at most limit later, in the wrapping 32-bit count.
::testing::AssertionResult WithinAfter(DWORD a, DWORD b, DWORD limit) {
  // Unsigned subtraction wraps, so a = 0xFFFFFFFF and b = 1 give 2. A b that lies before a gives a
  // huge difference and fails the same comparison.
  const DWORD difference = b - a;
  if (difference <= limit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << b << " is not within " << limit << " ms after " << a;
}

TEST_F(TickCountTest, FollowsTheMonotonicClock) {
  const DWORD before = platform::MonotonicTick();
  const DWORD tick = GetTickCount();
  const DWORD after = platform::MonotonicTick();
  // The limit is the time that really passed between the two outer readings, so a slow machine
  // widens it and no fixed tolerance is needed.
  EXPECT_TRUE(WithinAfter(before, tick, after - before));
  EXPECT_FALSE(platform::FakeTickInUse());
}

TEST_F(TickCountTest, SetAndAdvancedByHand) {
  struct Case {
    const char* label;
    DWORD set;
    std::vector<DWORD> advances;
    DWORD expected;
  };
  // Sums are taken modulo 2^32: 0xFFFFFFFA + 12 comes to 6, and in the last row 0xFFFFFFFF + 1 is
  // one whole turn that leaves 500 unchanged before the final 10.
  const Case cases[] = {
      {"set only", 1000, {}, 1000},
      {"zero", 0, {}, 0},
      {"advanced in steps", 1000, {16, 16, 1}, 1033},
      {"advanced by nothing", 42, {0}, 42},
      {"last value before the wrap", 0xFFFFFFFEu, {1}, 0xFFFFFFFFu},
      {"across the wrap", 0xFFFFFFFAu, {12}, 6},
      {"exactly onto the wrap", 0xFFFFFFFFu, {1}, 0},
      {"a whole turn and a bit", 500, {0xFFFFFFFFu, 1, 10}, 510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetTick(c.set);
    for (DWORD step : c.advances) AdvanceTick(step);
    EXPECT_EQ(GetTickCount(), c.expected);
    EXPECT_EQ(GetTickCount(), c.expected) << "reading the set clock moves it";
  }
}

TEST_F(TickCountTest, DifferencesAcrossTheWrapAreTheElapsedTime) {
  SetTick(0xFFFFFFFAu);
  const DWORD earlier = GetTickCount();
  AdvanceTick(12);
  // The count now reads 6, and 6 - 0xFFFFFFFA is 12 in 32 bits, though the later reading is the
  // smaller number.
  EXPECT_EQ(GetTickCount() - earlier, 12u);
}

TEST_F(TickCountTest, AStepPerReadMovesTheSetClockAfterEachRead) {
  SetTick(0xFFFFFFFEu);
  platform::testing::SetTickStepPerRead(1);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu) << "the first read gives the value set";
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  EXPECT_EQ(GetTickCount(), 0u) << "and the step wraps";

  SetTick(100);
  EXPECT_EQ(GetTickCount(), 100u) << "setting the clock keeps the step";
  EXPECT_EQ(GetTickCount(), 101u);
  platform::testing::SetTickStepPerRead(0);
  // The read that returned 101 had already moved the clock to 102, so dropping the step to 0 holds
  // it there.
  EXPECT_EQ(GetTickCount(), 102u);
  EXPECT_EQ(GetTickCount(), 102u);

  // Were this step to survive the reset, the second read below would give 12 instead of 7.
  platform::testing::SetTickStepPerRead(5);
  platform::testing::ResetPlatform();
  SetTick(7);
  EXPECT_EQ(GetTickCount(), 7u);
  EXPECT_EQ(GetTickCount(), 7u) << "a reset drops the step";
}

TEST_F(TickCountTest, AdvancingTheRealClockStartsFromItsReading) {
  const DWORD before = platform::MonotonicTick();
  AdvanceTick(100000);
  const DWORD after = platform::MonotonicTick();
  // AdvanceTick takes its reading somewhere between before and after, so the sum lies in that span
  // moved on by 100000. The clock then stands still, so reading it after the second sample adds
  // nothing.
  EXPECT_TRUE(WithinAfter(before + 100000, GetTickCount(), after - before));
  EXPECT_TRUE(platform::FakeTickInUse());
}

TEST_F(TickCountTest, ResetGoesBackToTheRealClock) {
  SetTick(5);
  platform::testing::ResetPlatform();
  const DWORD before = platform::MonotonicTick();
  const DWORD tick = GetTickCount();
  // The limit is sampled after tick was read, so it covers that read.
  EXPECT_TRUE(WithinAfter(before, tick, platform::MonotonicTick() - before));
}

}  // namespace
