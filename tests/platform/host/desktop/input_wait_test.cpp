/*
 * Checks that WaitForDisplayOrSignal ends for a readable descriptor, a caught close signal or its
 * deadline, and that the Woken it returns names the reason. Pipes stand in for the display
 * connection, and deadlines are absolute times on the clock of MonotonicNowNs.
 */
#include "host/desktop/input_wait.h"

#include "host/desktop/close_signals.h"
#include "host/desktop/frame_pacing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform::desktop {
namespace {

// Nanoseconds in a millisecond, 64 bits wide because 60'000 * kMs, a minute, does not fit in 32.
constexpr std::int64_t kMs = 1'000'000;

// Owns both ends. If pipe() fails they stay -1, so the tests' asserted write fails too.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    close(read);
    close(write);
  }
};

// SIGUSR1 handled (doing nothing), as a signal that is no close signal:
// it interrupts a wait without being a reason to end it.
class InputWaitTest : public ::testing::Test {
 protected:
  InputWaitTest() {
    struct sigaction quiet {};
    // Without a handler SIGUSR1 would by default end the process.
    quiet.sa_handler = [](int) {};
    sigaction(SIGUSR1, &quiet, &before_);
  }
  ~InputWaitTest() override { sigaction(SIGUSR1, &before_, nullptr); }
  struct sigaction before_ {};
};

TEST_F(InputWaitTest, AReadableDisplayEndsTheWaitBeforeItsDeadline) {
  Pipe display;
  ASSERT_EQ(write(display.write, "x", 1), 1);
  const std::int64_t deadline = MonotonicNowNs() + 60'000 * kMs;
  const Woken woken = WaitForDisplayOrSignal(display.read, deadline);
  EXPECT_TRUE(woken.display);
  EXPECT_FALSE(woken.deadline);
  EXPECT_LT(MonotonicNowNs(), deadline);
}

TEST_F(InputWaitTest, ADeadlineAlreadyPastReturnsAtOnceStillLookingAtTheDisplay) {
  Pipe display;
  EXPECT_TRUE(WaitForDisplayOrSignal(display.read, 0).deadline);
  ASSERT_EQ(write(display.write, "x", 1), 1);
  // Nothing has read the byte, so the same past deadline now finds the display readable.
  EXPECT_TRUE(WaitForDisplayOrSignal(display.read, 0).display);
}

TEST_F(InputWaitTest, NoDisplayAtAllWaitsForTheDeadlineOnly) {
  const std::int64_t deadline = MonotonicNowNs() + 20 * kMs;
  const Woken woken = WaitForDisplayOrSignal(-1, deadline);
  EXPECT_TRUE(woken.deadline);
  EXPECT_GE(MonotonicNowNs(), deadline);
}

// A signal that interrupts the poll (here raised from a timer while it
// waits) is no reason to stop waiting: the wait goes on to its deadline.
TEST_F(InputWaitTest, AnInterruptingSignalDoesNotCutTheWaitShort) {
  Pipe display;
  timer_t timer{};
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGUSR1;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  // Fires first after 5 ms and then every 5 ms, so a 60 ms wait is interrupted about a dozen
  // times.
  itimerspec every5ms{};
  every5ms.it_value.tv_nsec = 5 * kMs;
  every5ms.it_interval.tv_nsec = 5 * kMs;
  ASSERT_EQ(timer_settime(timer, 0, &every5ms, nullptr), 0);
  const std::int64_t deadline = MonotonicNowNs() + 60 * kMs;
  const Woken woken = WaitForDisplayOrSignal(display.read, deadline);
  const std::int64_t ended = MonotonicNowNs();
  // Stopped before the fixture puts back the earlier disposition, which a late SIGUSR1 might not
  // survive.
  timer_delete(timer);
  EXPECT_TRUE(woken.deadline);
  EXPECT_FALSE(woken.display);
  EXPECT_GE(ended, deadline);
}

TEST_F(InputWaitTest, ACloseSignalEndsTheWait) {
  CatchCloseSignals();
  // Raised before the wait begins, so the wait has to notice a signal that was already caught.
  raise(SIGTERM);
  const std::int64_t deadline = MonotonicNowNs() + 60'000 * kMs;
  const Woken woken = WaitForDisplayOrSignal(-1, deadline);
  EXPECT_TRUE(woken.signal);
  // The wait only reports the signal; the request is still there to be taken, and taking it leaves
  // none behind for later tests.
  EXPECT_TRUE(TakeCloseSignal());
  ReleaseCloseSignals();
  EXPECT_LT(MonotonicNowNs(), deadline);
}

}  // namespace
}  // namespace platform::desktop
