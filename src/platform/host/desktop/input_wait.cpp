#include "host/desktop/input_wait.h"

#include "host/desktop/close_signals.h"
#include "host/desktop/frame_pacing.h"

#include <poll.h>

#include <cerrno>

namespace platform::desktop {
namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

std::int64_t DeadlineInMs(int msFromNow) { return MonotonicNowNs() + std::int64_t{msFromNow} * kNsPerMs; }

Woken WaitForDisplayOrSignal(int displayFd, std::int64_t deadlineNs) {
  Woken woken;
  for (;;) {
    pollfd sources[2];
    nfds_t count = 0;
    int signalAt = -1;
    int displayAt = -1;
    if (CloseSignalFd() >= 0) {
      signalAt = static_cast<int>(count);
      sources[count++] = {CloseSignalFd(), POLLIN, 0};
    }
    if (displayFd >= 0) {
      displayAt = static_cast<int>(count);
      sources[count++] = {displayFd, POLLIN, 0};
    }
    const std::int64_t left = deadlineNs - MonotonicNowNs();
    // Rounded up, so that the wait never ends just before its moment.
    const int timeoutMs = left <= 0 ? 0 : static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
    const int ready = poll(sources, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      woken.signal = signalAt >= 0 && sources[signalAt].revents != 0;
      woken.display = displayAt >= 0 && sources[displayAt].revents != 0;
      return woken;
    }
    // Timed out (or poll failed for good, which a deadline ends as well).
    if (ready < 0 || MonotonicNowNs() >= deadlineNs) {
      woken.deadline = true;
      return woken;
    }
  }
}

}  // namespace platform::desktop
