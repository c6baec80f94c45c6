/*
 * Keeps one process-wide function pointer, which SetDisplayEventHandler swaps and
 * NotifyDisplayEvent calls.
 */
#include "user/display_events.h"

namespace platform {
namespace {
DisplayEventHandler displayEventHandler = nullptr;
}  // namespace

DisplayEventHandler SetDisplayEventHandler(DisplayEventHandler handler) {
  // Read before it is overwritten, so the caller can reinstall it later.
  DisplayEventHandler previous = displayEventHandler;
  displayEventHandler = handler;
  return previous;
}

void user::NotifyDisplayEvent(bool displayAvailable) {
  if (displayEventHandler) displayEventHandler(displayAvailable);
}

}  // namespace platform
