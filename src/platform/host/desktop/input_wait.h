// The one way a desktop host waits: for its display's connection to have
// something to read, for a close signal (close_signals.h), or for a moment
// on the monotonic clock (the next frame, a rule's grace time, a safety
// net), whichever comes first. Every host's input pump and frame timer wait
// through it, so no wait can sleep through a close signal or through the
// display's input.
#pragma once

#include <cstdint>

namespace platform::desktop {

struct Woken {
  bool display = false;   // the display's descriptor is readable (or hung up)
  bool signal = false;    // a close signal waits to be taken
  bool deadline = false;  // the moment came with neither
};

// Blocks until one of them. displayFd -1: no display to watch. A wait cut
// short by a signal that is no close signal (EINTR) goes on with the time
// left; a deadline already past returns at once, having still looked at the
// descriptors.
Woken WaitForDisplayOrSignal(int displayFd, std::int64_t deadlineNs);

// The deadline msFromNow milliseconds after the monotonic clock's now.
std::int64_t DeadlineInMs(int msFromNow);

}  // namespace platform::desktop
