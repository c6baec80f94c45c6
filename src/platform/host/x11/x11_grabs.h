// The keyboard and the pointer for a window no window manager handles (the
// saver's cover of the desktop): the focus taken explicitly, both devices
// grabbed while it shows, and everything given back as it was.
//
// Another client may hold a grab at the moment the window shows (a menu, a
// drag, a tool's hot key): the grab is tried again on each Retry until a
// short deadline, as screen savers do, and then given up; the focus alone
// still brings the keys. The focus is the window's activation: another
// client moving it elsewhere is a switch to another application (reported
// by the server as a FocusOut, NotifyWhileGrabbed while the grab holds).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace platform::x11 {

class InputGrab {
 public:
  // How long a grab held by another client is waited for.
  static constexpr std::int64_t kRetryNs = 2'000'000'000;

  explicit InputGrab(Display* display) : display_(display) {}

  // Remembers where the focus is (once, until Release), gives it to window
  // and grabs both devices for it, with cursor over the whole screen while
  // the pointer is held (None: the windows' own cursors). The window must be
  // viewable.
  void Take(Window window, Cursor cursor, std::int64_t nowNs);
  // Tries again what another client held at Take, until the deadline.
  void Retry(std::int64_t nowNs);
  // Whether a grab is still to be tried.
  bool Pending() const { return retrying_ && !(keyboard_ && pointer_); }
  // The cursor shown while the pointer is held.
  void SetCursor(Cursor cursor);
  // Gives both devices back for a while (a box of ours takes the input), the
  // focus to come back to unchanged; a later Take grabs them again.
  void Suspend();
  // Gives both devices back, and the focus, if it is still the window's, to
  // the window that had it before, if that is still shown. Safe to repeat.
  void Release();

 private:
  void Grab();

  Display* display_;
  Window window_ = 0;
  Cursor cursor_ = None;
  bool keyboard_ = false;
  bool pointer_ = false;
  bool retrying_ = false;  // before the deadline
  std::int64_t deadlineNs_ = 0;
  bool remembered_ = false;
  Window previousFocus_ = None;
  int previousRevert_ = RevertToParent;
};

}  // namespace platform::x11
