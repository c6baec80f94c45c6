#include "host/frame_pacing.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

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
