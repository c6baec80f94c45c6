/*
 * Keeps a leave pending, with held_ still true, until it is cancelled or LostBy confirms it.
 */
#include "host/wayland/wayland_focus.h"

namespace platform::wayland {

bool KeyboardFocus::Entered() {
  if (leaving_) {
    leaving_ = false;
    return false;
  }
  if (held_) return false;
  held_ = true;
  return true;
}

void KeyboardFocus::Left(std::int64_t nowNs) {
  // A second leave must not restart the grace time.
  if (!held_ || leaving_) return;
  leaving_ = true;
  leftAt_ = nowNs;
}

void KeyboardFocus::KeyboardGone() { leaving_ = false; }

bool KeyboardFocus::LostBy(std::int64_t nowNs) {
  // A leave at 0 counts from exactly 100'000'000 on.
  if (!leaving_ || nowNs - leftAt_ < kGraceNs) return false;
  leaving_ = false;
  held_ = false;
  return true;
}

}  // namespace platform::wayland
