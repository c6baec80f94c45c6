#include "host/close_signals.h"

#include <fcntl.h>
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
struct sigaction previous[std::size(kCloseSignals)];
bool installed[std::size(kCloseSignals)];

void OnCloseSignal(int) {
  const int savedErrno = errno;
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
  if (!catching) return;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i)
    if (installed[i]) sigaction(kCloseSignals[i], &previous[i], nullptr);
  catching = false;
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
