#include "host/desktop/close_signals.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace platform::desktop {
namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t closeRequested = 0;
// The pipe lives as long as the process: a handler may still be running on
// another thread while the signals are given back.
int wakePipe[2] = {-1, -1};
bool catching = false;
bool caughtForLife = false;
struct sigaction previous[std::size(kCloseSignals)];
bool installed[std::size(kCloseSignals)];

// The deadline after the first close signal, when the program asked for one.
timer_t closeDeadline;
itimerspec closeDeadlineDelay{};
volatile std::sig_atomic_t closeDeadlineReady = 0;
volatile std::sig_atomic_t closeDeadlineArmed = 0;

void OnCloseDeadline(int) { _exit(0); }

void OnCloseSignal(int) {
  const int savedErrno = errno;
  if (closeDeadlineReady != 0 && closeDeadlineArmed == 0) {
    closeDeadlineArmed = 1;
    timer_settime(closeDeadline, 0, &closeDeadlineDelay, nullptr);  // async-signal-safe
  }
  closeRequested = 1;
  const char byte = 1;
  // A full pipe already wakes the reader; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void CatchCloseSignals() {
  if (catching) return;
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
    // A signal the program was started to ignore (nohup, a background job)
    // stays ignored.
    installed[i] = sigaction(kCloseSignals[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN &&
                   sigaction(kCloseSignals[i], &action, nullptr) == 0;
  }
  catching = true;
}

void ReleaseCloseSignals() {
  if (!catching || caughtForLife) return;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i)
    if (installed[i]) sigaction(kCloseSignals[i], &previous[i], nullptr);
  catching = false;
}

void EndProcessAfterCloseSignalWithin(int milliseconds) {
  if (closeDeadlineReady != 0) return;
  caughtForLife = true;
  struct sigaction action {};
  action.sa_handler = OnCloseDeadline;
  sigemptyset(&action.sa_mask);
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGALRM;
  if (sigaction(SIGALRM, &action, nullptr) != 0 || timer_create(CLOCK_MONOTONIC, &expiry, &closeDeadline) != 0)
    return;
  // A mask inherited from the starting program must not hold the deadline
  // back (nor the close signals themselves).
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGALRM);
  for (int signal : kCloseSignals) sigaddset(&wanted, signal);
  sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
  closeDeadlineDelay.it_value.tv_sec = milliseconds / 1000;
  closeDeadlineDelay.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  closeDeadlineReady = 1;
}

bool TakeCloseSignal() {
  if (closeRequested == 0) return false;
  // Clear before draining: a signal in between leaves the flag set again
  // (and perhaps no byte), which the next call reports.
  closeRequested = 0;
  DrainWakePipe();
  return true;
}

int CloseSignalFd() { return wakePipe[0]; }

}  // namespace platform::desktop
