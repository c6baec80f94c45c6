#include "host/desktop/close_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace platform::desktop {
namespace {

bool Readable(int fd, int timeoutMs = 0) {
  pollfd source{fd, POLLIN, 0};
  int ready;
  // The signal itself interrupts a poll on the thread that handles it.
  while ((ready = poll(&source, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return ready == 1;
}

void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

// Starts each test from the default dispositions (a test runner may have
// been started with SIGINT ignored) and puts the runner's back afterwards.
class CloseSignalsTest : public ::testing::Test {
 protected:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  CloseSignalsTest() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &byDefault, &saved_[i]);
  }
  ~CloseSignalsTest() override {
    ReleaseCloseSignals();
    while (TakeCloseSignal()) {
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  struct sigaction saved_[std::size(kSignals)] {};
};

TEST_F(CloseSignalsTest, EachSignalBecomesOneCloseRequestInsteadOfTheEnd) {
  CatchCloseSignals();
  EXPECT_FALSE(TakeCloseSignal());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ASSERT_EQ(raise(signal), 0);  // the process goes on
    EXPECT_TRUE(Readable(CloseSignalFd())) << "a wait on the descriptor wakes";
    EXPECT_TRUE(TakeCloseSignal());
    EXPECT_FALSE(TakeCloseSignal()) << "taken once";
    EXPECT_FALSE(Readable(CloseSignalFd())) << "nothing left to wake a later wait";
  }
}

TEST_F(CloseSignalsTest, SignalsInABurstAreOneRequest) {
  CatchCloseSignals();
  raise(SIGTERM);
  raise(SIGTERM);
  raise(SIGHUP);
  EXPECT_TRUE(TakeCloseSignal());
  EXPECT_FALSE(TakeCloseSignal());
}

TEST_F(CloseSignalsTest, ASignalFromAnotherThreadWakesABlockedWait) {
  CatchCloseSignals();
  const pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(waiter, SIGTERM);
  });
  EXPECT_TRUE(Readable(CloseSignalFd(), 10'000));
  sender.join();
  EXPECT_TRUE(TakeCloseSignal());
}

TEST_F(CloseSignalsTest, ReleasingGivesBackTheEarlierDispositions) {
  struct sigaction custom {};
  custom.sa_handler = [](int) {};
  struct sigaction before {};
  sigaction(SIGTERM, &custom, &before);

  CatchCloseSignals();
  CatchCloseSignals();  // a second catch must not record our own handler as the earlier one
  EXPECT_NE(HandlerOf(SIGTERM), custom.sa_handler);
  ReleaseCloseSignals();
  EXPECT_EQ(HandlerOf(SIGTERM), custom.sa_handler);
  ReleaseCloseSignals();  // harmless when not catching
  EXPECT_EQ(HandlerOf(SIGTERM), custom.sa_handler);

  sigaction(SIGTERM, &before, nullptr);
}

TEST_F(CloseSignalsTest, ASignalTheProcessIgnoresStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);

  CatchCloseSignals();
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  raise(SIGHUP);
  EXPECT_FALSE(TakeCloseSignal());
  ReleaseCloseSignals();
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);

  sigaction(SIGHUP, &before, nullptr);
}

// The deadline ends the whole process, so each case runs in a child of its
// own (a death test); the statement stands for a close that never finishes.
TEST(CloseDeadline, AfterACloseSignalTheProcessEndsWithZeroEvenWhenTheCloseHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CatchCloseSignals();
        EndProcessAfterCloseSignalWithin(50);
        ReleaseCloseSignals();  // held for the process's life: stays caught
        raise(SIGTERM);
        raise(SIGTERM);  // a second signal does not move the deadline
        std::this_thread::sleep_for(std::chrono::seconds(5));  // the close that hangs
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        CatchCloseSignals();
        EndProcessAfterCloseSignalWithin(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::fprintf(stderr, "no deadline without a signal\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "no deadline without a signal");
}

// The same signals as the deadline's own, sent by others: by another
// process (kill, sigqueue) and raised by a thread of its own. SIGALRM, and
// every real-time signal the process catches (the deadline's is one of
// them).
void SendForeignDeadlineSignals() {
  std::vector<int> signals = {SIGALRM};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    if (HandlerOf(signal) != SIG_DFL && HandlerOf(signal) != SIG_IGN) signals.push_back(signal);
  if (signals.size() < 2) {
    std::fprintf(stderr, "no real-time signal caught\n");
    std::_Exit(4);
  }
  for (int signal : signals) {
    kill(getpid(), signal);
    sigqueue(getpid(), signal, sigval{});
    raise(signal);
  }
}

TEST(CloseDeadline, ASignalCaughtBeforeTheDeadlineWasReadyStartsItToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CatchCloseSignals();
        raise(SIGTERM);  // caught, with no deadline yet
        EndProcessAfterCloseSignalWithin(50);
        std::this_thread::sleep_for(std::chrono::seconds(5));  // the close that hangs
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CloseDeadline, OnlyItsOwnTimerEndsTheProcessNotTheSameSignalsFromOutside) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Before and after a close signal started the deadline: nothing but the
  // deadline's own timer, later, ends the process.
  EXPECT_EXIT(
      {
        CatchCloseSignals();
        EndProcessAfterCloseSignalWithin(200);
        SendForeignDeadlineSignals();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fprintf(stderr, "still running\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "still running");
  EXPECT_EXIT(
      {
        CatchCloseSignals();
        EndProcessAfterCloseSignalWithin(300);
        raise(SIGTERM);
        SendForeignDeadlineSignals();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fprintf(stderr, "ran on after the foreign signals\n");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "ran on after the foreign signals");
}

TEST(CloseDeadline, WithoutATimerOfItsOwnAlarmEndsAHungClose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No queued signal may be allocated: timer_create fails (EAGAIN).
        const rlimit none{};  // soft and hard limits 0
        setrlimit(RLIMIT_SIGPENDING, &none);
        timer_t probe;
        sigevent expiry{};
        expiry.sigev_notify = SIGEV_NONE;
        if (timer_create(CLOCK_MONOTONIC, &expiry, &probe) == 0) {
          std::fprintf(stderr, "timer made all the same\n");
          std::_Exit(5);
        }
        CatchCloseSignals();
        EndProcessAfterCloseSignalWithin(50);
        raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(5));  // the close that hangs
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::desktop
