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

// The deadline after the first close signal, when the program asked for one:
// its own timer, or alarm() where none could be made.
timer_t closeDeadline;
itimerspec closeDeadlineDelay{};
unsigned closeDeadlineSeconds = 1;  // alarm()'s, rounded up
volatile std::sig_atomic_t closeDeadlineReady = 0;
volatile std::sig_atomic_t closeDeadlineTimer = 0;  // closeDeadline exists
volatile std::sig_atomic_t closeDeadlineArmed = 0;

// Ends the process when the signal comes from the deadline itself: the
// timer's (SI_TIMER) or alarm()'s (SI_KERNEL). The same signals sent by
// another process (SI_USER, SI_QUEUE) or raised (SI_TKILL) do nothing.
void OnCloseDeadline(int signal, siginfo_t* info, void*) {
  const bool fromTheDeadline = signal == SIGALRM ? info->si_code == SI_KERNEL && closeDeadlineTimer == 0
                                                 : info->si_code == SI_TIMER;
  if (fromTheDeadline && closeDeadlineArmed != 0) _exit(0);
}

// Once, from the handler or, for a signal before the deadline was ready,
// from EndProcessAfterCloseSignalWithin. Async-signal-safe.
void StartCloseDeadline() {
  if (closeDeadlineReady == 0 || closeDeadlineArmed != 0) return;
  closeDeadlineArmed = 1;
  if (closeDeadlineTimer != 0)
    timer_settime(closeDeadline, 0, &closeDeadlineDelay, nullptr);
  else
    alarm(closeDeadlineSeconds);
}

void OnCloseSignal(int) {
  const int savedErrno = errno;
  StartCloseDeadline();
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
  // The deadline's own signal: one of the real-time signals, which no
  // library the program uses takes (glibc keeps those below SIGRTMIN).
  const int timerSignal = SIGRTMIN + 2;
  struct sigaction action {};
  action.sa_sigaction = OnCloseDeadline;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  // SIGALRM is caught either way, so that one from outside never ends the
  // process, with or without the orderly close.
  if (sigaction(SIGALRM, &action, nullptr) != 0 || sigaction(timerSignal, &action, nullptr) != 0) return;
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = timerSignal;
  closeDeadlineTimer = timer_create(CLOCK_MONOTONIC, &expiry, &closeDeadline) == 0 ? 1 : 0;
  closeDeadlineDelay.it_value.tv_sec = milliseconds / 1000;
  closeDeadlineDelay.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  closeDeadlineSeconds = static_cast<unsigned>(milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0));
  if (closeDeadlineSeconds == 0) closeDeadlineSeconds = 1;
  // Only now, with something that ends a close that hangs, are the signals
  // kept for good.
  caughtForLife = true;
  // A close signal caught before now (the program catches them first of
  // all) starts the deadline too; the close signals held back meanwhile,
  // so that the handler and this start it once between them.
  sigset_t closing;
  sigemptyset(&closing);
  for (int signal : kCloseSignals) sigaddset(&closing, signal);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &closing, &before);
  closeDeadlineReady = 1;
  if (closeRequested != 0) StartCloseDeadline();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // A mask inherited from the starting program must not hold the deadline
  // back (nor the close signals themselves). A close signal it held back
  // comes now, and starts the deadline like any other.
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGALRM);
  sigaddset(&wanted, timerSignal);
  for (int signal : kCloseSignals) sigaddset(&wanted, signal);
  sigprocmask(SIG_UNBLOCK, &wanted, nullptr);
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
