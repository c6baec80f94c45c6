#include "host/frame_pacing.h"

#include <gtest/gtest.h>

namespace platform::desktop {
namespace {

TEST(FramePacing, RefreshPeriodFollowsTheRateAndFallsBackTo60Hz) {
  EXPECT_EQ(RefreshPeriodNs(60), 16'666'666);
  EXPECT_EQ(RefreshPeriodNs(144), 6'944'444);
  EXPECT_EQ(RefreshPeriodNs(0), RefreshPeriodNs(60)) << "no rate reported (Xvfb)";
  EXPECT_EQ(RefreshPeriodNs(-5), RefreshPeriodNs(60));
}

TEST(FramePacing, NextRefreshIsTheFirstGridPointStrictlyAfterNow) {
  struct Case {
    const char* label;
    std::int64_t now;
    std::int64_t next;
  } const cases[] = {
      {"right at the origin: the next one", 1000, 1100},
      {"inside the first period", 1050, 1100},
      {"exactly on a refresh: the one after", 1100, 1200},
      {"just before a refresh", 1199, 1200},
      {"many periods late: no catching up", 5432, 5500},
      {"before the origin: the origin", 900, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(NextRefreshAfter(1000, 100, c.now), c.next);
  }
}

TEST(FramePacing, SleepUntilReachesTheDeadline) {
  const std::int64_t deadline = MonotonicNowNs() + 2'000'000;
  SleepUntil(deadline);
  EXPECT_GE(MonotonicNowNs(), deadline);
  SleepUntil(MonotonicNowNs() - 1'000'000);  // a passed deadline returns at once
}

}  // namespace
}  // namespace platform::desktop
