#include "host/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace platform::desktop {
namespace {

TEST(FramePacing, RefreshPeriodFollowsTheRateAndFallsBackTo60Hz) {
  EXPECT_EQ(RefreshPeriodNs(60), 16'666'666);
  EXPECT_EQ(RefreshPeriodNs(144), 6'944'444);
  EXPECT_EQ(RefreshPeriodNs(59.94), 16'683'350);
  EXPECT_EQ(RefreshPeriodNs(0), RefreshPeriodNs(60)) << "no rate reported (Xvfb)";
  EXPECT_EQ(RefreshPeriodNs(-5), RefreshPeriodNs(60));
  EXPECT_EQ(RefreshPeriodNs(std::nan("")), RefreshPeriodNs(60));
  EXPECT_EQ(RefreshPeriodNs(1e9), 1'000'000) << "no display refreshes faster than 1000 Hz";
}

// Ten seconds of a flip loop against a clock of its own: each frame takes workNs of
// drawing, then sleeps to its deadline (the clock jumps there).
struct PacedSeconds {
  int frames = 0;
  bool allOnRefreshes = true;  // every frame shown at a refresh of the display
  bool noneBeforeItsTime = true;  // never before its place on the 60 Hz grid
  std::int64_t shortestGapNs = INT64_MAX;
};

PacedSeconds PaceTenSeconds(double refreshHz, std::int64_t workNs) {
  constexpr std::int64_t origin = 5'000'000'000;
  const std::int64_t refresh = RefreshPeriodNs(refreshHz);
  PacedSeconds result;
  std::int64_t now = origin;
  std::int64_t last = origin;
  for (;;) {
    now += workNs;
    const std::int64_t shown = NextFrameAfter(origin, refresh, now);
    if (shown <= now) {
      result.allOnRefreshes = false;  // a deadline already passed: the loop would spin
      break;
    }
    if (shown > origin + 10'000'000'000) break;
    ++result.frames;
    if ((shown - origin) % refresh != 0) result.allOnRefreshes = false;
    // The frame instant it stands for: the first one after the last frame's
    // drawing began.
    if (shown < NextRefreshAfter(origin, kFramePeriodNs, now)) result.noneBeforeItsTime = false;
    result.shortestGapNs = std::min(result.shortestGapNs, shown - last);
    last = shown;
    now = shown;
  }
  return result;
}

TEST(FramePacing, SixtyFramesASecondOnAnyDisplayEachAtARefresh) {
  struct Case {
    const char* label;
    double refreshHz;
    int minFrames;
    int maxFrames;
  } const cases[] = {
      {"60 Hz: every refresh", 60, 599, 600},
      {"75 Hz", 75, 599, 600},
      {"120 Hz: every other refresh", 120, 599, 600},
      {"144 Hz", 144, 599, 600},
      {"59.94 Hz: a refresh now and then has no new frame", 59.94, 598, 600},
      {"no rate said: 60", 0, 599, 600},
      {"a slow 30 Hz display: each of its refreshes", 30, 299, 300},
  };
  for (const Case& c : cases) {
    for (const std::int64_t work : {std::int64_t{100'000}, std::int64_t{4'000'000}}) {
      SCOPED_TRACE(std::string(c.label) + ", drawing takes " + std::to_string(work) + " ns");
      const PacedSeconds second = PaceTenSeconds(c.refreshHz, work);
      EXPECT_GE(second.frames, c.minFrames);
      EXPECT_LE(second.frames, c.maxFrames);
      EXPECT_TRUE(second.allOnRefreshes);
      EXPECT_TRUE(second.noneBeforeItsTime);
      EXPECT_GE(second.shortestGapNs, RefreshPeriodNs(c.refreshHz)) << "two frames in one refresh";
    }
  }
}

TEST(FramePacing, OnASixtyHertzDisplayTheFrameIsTheNextRefresh) {
  for (const std::int64_t now : {5'000'000'000ll, 5'000'000'001ll, 5'123'456'789ll}) {
    SCOPED_TRACE(now);
    EXPECT_EQ(NextFrameAfter(5'000'000'000, RefreshPeriodNs(60), now),
              NextRefreshAfter(5'000'000'000, RefreshPeriodNs(60), now));
  }
}

TEST(FramePacing, ALateFrameTakesTheRefreshAfterItsTimeWithoutCatchingUp) {
  // 144 Hz, drawing overran the frame at 16.7 ms by 20 ms: the next frame
  // instant is 50 ms, shown at the first 144 Hz refresh at or after it.
  const std::int64_t refresh = RefreshPeriodNs(144);
  const std::int64_t shown = NextFrameAfter(0, refresh, 36'700'000);
  EXPECT_EQ(shown, 8 * refresh) << "50 ms lies in the eighth refresh period";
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
