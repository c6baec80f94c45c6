#include "host/x11/x11_grabs.h"

namespace platform::x11 {
namespace {

// What the saver's window hears of the pointer while it holds it.
constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

void InputGrab::Take(Window window, Cursor cursor, std::int64_t nowNs) {
  if (!remembered_) {
    XGetInputFocus(display_, &previousFocus_, &previousRevert_);
    remembered_ = true;
  }
  window_ = window;
  cursor_ = cursor;
  deadlineNs_ = nowNs + kRetryNs;
  retrying_ = true;
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  Grab();
}

void InputGrab::Retry(std::int64_t nowNs) {
  if (!Pending()) return;
  if (nowNs >= deadlineNs_) {
    retrying_ = false;
    return;
  }
  Grab();
}

void InputGrab::Grab() {
  if (!keyboard_)
    keyboard_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (!pointer_)
    pointer_ = XGrabPointer(display_, window_, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, cursor_,
                            CurrentTime) == GrabSuccess;
}

void InputGrab::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  if (pointer_) XChangeActivePointerGrab(display_, kPointerEvents, cursor, CurrentTime);
}

void InputGrab::Suspend() {
  if (pointer_) XUngrabPointer(display_, CurrentTime);
  if (keyboard_) XUngrabKeyboard(display_, CurrentTime);
  pointer_ = keyboard_ = false;
  retrying_ = false;
}

void InputGrab::Release() {
  Suspend();
  Window focus = None;
  int revert = 0;
  if (remembered_) XGetInputFocus(display_, &focus, &revert);
  // Only a focus still ours goes back: one another client took meanwhile
  // (the switch that ended the saver) stays where it went. A window gone or
  // hidden meanwhile cannot take it; the focus then goes where the server
  // sends it when ours goes.
  if (remembered_ && focus == window_) {
    XWindowAttributes attributes{};
    const bool window = previousFocus_ != None && previousFocus_ != PointerRoot;
    if (!window || (XGetWindowAttributes(display_, previousFocus_, &attributes) &&
                    attributes.map_state == IsViewable))
      XSetInputFocus(display_, previousFocus_, previousRevert_, CurrentTime);
  }
  remembered_ = false;
  window_ = 0;
}

}  // namespace platform::x11
