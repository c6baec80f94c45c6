#include "host/desktop/frame_pacing.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// Ten seconds of a flip loop against a clock of its own: each frame takes
// workNs of drawing, then sleeps to its deadline (the clock jumps there).
struct PacedSeconds {
  int frames = 0;
  bool allOnRefreshes = true;     // every frame shown at a refresh of the display
  bool noneBeforeItsTime = true;  // never before its place on the 60 Hz grid
  bool neverPassed = true;        // no deadline already passed (a loop that would spin)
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
    const std::int64_t shown = NextFrameAfter(origin, refresh, last, now);
    if (shown <= now) {
      result.neverPassed = false;
      break;
    }
    if (shown > origin + 10'000'000'000) break;
    ++result.frames;
    if ((shown - origin) % refresh != 0) result.allOnRefreshes = false;
    // The frame instant it stands for: the first one after the last frame.
    if (shown < NextRefreshAfter(origin, kFramePeriodNs, last)) result.noneBeforeItsTime = false;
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
    std::int64_t workNs;
    int minFrames;
    int maxFrames;
  } const cases[] = {
      {"60 Hz: every refresh", 60, 100'000, 599, 600},
      {"75 Hz", 75, 100'000, 599, 600},
      {"120 Hz: every other refresh", 120, 100'000, 599, 600},
      {"144 Hz", 144, 100'000, 599, 600},
      {"59.94 Hz: a refresh now and then has no new frame", 59.94, 100'000, 598, 600},
      {"no rate said: 60", 0, 100'000, 599, 600},
      {"a slow 30 Hz display: each of its refreshes", 30, 100'000, 299, 300},
      {"60 Hz, drawing takes most of a frame", 60, 12'000'000, 599, 600},
      {"75 Hz, drawing takes most of a frame: late frames take the next refresh", 75, 12'000'000, 599, 600},
      {"144 Hz, drawing takes most of a frame", 144, 12'000'000, 599, 600},
      {"drawing slower than a frame: fewer frames, each at a refresh", 144, 20'000'000, 330, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PacedSeconds seconds = PaceTenSeconds(c.refreshHz, c.workNs);
    EXPECT_GE(seconds.frames, c.minFrames);
    EXPECT_LE(seconds.frames, c.maxFrames);
    EXPECT_TRUE(seconds.allOnRefreshes);
    EXPECT_TRUE(seconds.noneBeforeItsTime);
    EXPECT_TRUE(seconds.neverPassed);
    EXPECT_GE(seconds.shortestGapNs, RefreshPeriodNs(c.refreshHz)) << "two frames in one refresh";
  }
}

TEST(FramePacing, OnASixtyHertzDisplayTheFrameIsTheNextRefresh) {
  constexpr std::int64_t origin = 5'000'000'000;
  const std::int64_t period = RefreshPeriodNs(60);
  struct Case {
    const char* label;
    std::int64_t previous;
    std::int64_t now;
  } const cases[] = {
      {"the first frame", origin, origin + 1},
      {"on time", origin + 3 * period, origin + 3 * period + 1'000'000},
      {"late by half a frame", origin + 3 * period, origin + 4 * period + period / 2},
      {"late by many frames", origin + 3 * period, origin + 40 * period + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(NextFrameAfter(origin, period, c.previous, c.now), NextRefreshAfter(origin, period, c.now));
  }
}

TEST(FramePacing, ALateFrameTakesTheNextRefreshAStalledOneIsGivenUp) {
  const std::int64_t refresh = RefreshPeriodNs(144);
  // Shown at the refresh of the frame at 16.7 ms (the third, 20.8 ms);
  // drawing ends at 35 ms, past the next frame instant (33.3 ms): shown at
  // the next refresh, 41.7 ms, not left for the frame at 50 ms.
  EXPECT_EQ(NextFrameAfter(0, refresh, 3 * refresh, 35'000'000), 6 * refresh);
  // Drawing ends at 60 ms, more than a frame after 33.3 ms: that frame is
  // given up; the one at 66.7 ms is shown at the refresh at or after it.
  EXPECT_EQ(NextFrameAfter(0, refresh, 3 * refresh, 60'000'000), 10 * refresh);
}

std::atomic<int> signalsTaken{0};

// A signal with a handler (as the close signals have) cuts a sleep short at
// the system's level; the sleep must still last until its deadline.
TEST(FramePacing, SleepUntilReachesTheDeadlineThroughSignals) {
  struct sigaction counting {};
  counting.sa_handler = [](int) { signalsTaken.fetch_add(1); };
  sigemptyset(&counting.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &counting, &before), 0);
  signalsTaken = 0;
  std::atomic<bool> awake{false};
  const pthread_t sleeper = pthread_self();
  std::thread sender([&] {
    while (!awake) {
      pthread_kill(sleeper, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Sleeps until one of them has had a signal in it (the sender may be slow
  // to start on a busy machine); each must last until its deadline.
  int taken = 0;
  for (int attempt = 0; attempt < 20 && taken == 0; ++attempt) {
    const std::int64_t deadline = MonotonicNowNs() + 50'000'000;
    SleepUntil(deadline);
    const std::int64_t woke = MonotonicNowNs();
    taken = signalsTaken;
    EXPECT_GE(woke, deadline) << "woke " << (deadline - woke) / 1000 << " us early after " << taken << " signals";
  }
  awake = true;
  sender.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_GT(taken, 0) << "no signal arrived during a second of sleeps";
}

}  // namespace
}  // namespace platform::desktop
