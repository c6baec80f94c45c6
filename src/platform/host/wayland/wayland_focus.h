// Whether the keyboard focus went to another client, from wl_keyboard's
// enter and leave on our surfaces. A compositor also sends a leave that is
// no switch: sway, when a keyboard appears on the seat, sends leave and at
// once enter again, so a leave counts only when no enter follows within a
// short grace time. A keyboard that goes away (the seat's capability gone,
// its wl_keyboard released) takes no focus anywhere either. Pure logic over
// the monotonic clock's nanoseconds: tested without a compositor.
#pragma once

#include <cstdint>
#include <limits>

namespace platform::wayland {

class KeyboardFocus {
 public:
  // How long a leave waits for an enter before it is a switch.
  static constexpr std::int64_t kGraceNs = 100'000'000;

  // The keyboard entered one of our surfaces: true when that is a gain of
  // the focus (not held, and no leave waiting to be taken back).
  bool Entered();
  // The keyboard left our surfaces at nowNs.
  void Left(std::int64_t nowNs);
  // The keyboard went away: a leave waiting is no switch.
  void KeyboardGone();
  // True once when a leave has waited its grace time without an enter: the
  // focus went to another client.
  bool LostBy(std::int64_t nowNs);
  // When LostBy next may become true (the far future when it cannot).
  std::int64_t Deadline() const {
    return leaving_ ? leftAt_ + kGraceNs : std::numeric_limits<std::int64_t>::max();
  }
  bool Held() const { return held_; }

 private:
  bool held_ = false;
  bool leaving_ = false;
  std::int64_t leftAt_ = 0;
};

}  // namespace platform::wayland
