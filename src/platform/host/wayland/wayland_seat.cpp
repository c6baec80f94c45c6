/*
 * Turns the seat's keyboard and pointer events into InputEvents, appended to a queue the host
 * owns. Capabilities takes and releases the devices, and the static callbacks find their object
 * again through the data pointer. An enter sets the window that later keys, motion, buttons and
 * wheel steps are reported for. A keyboard leave is only noted with its time: FocusLost is queued
 * by FollowFocus, so the host has to keep calling that.
 */
#include "host/wayland/wayland_seat.h"

#include "host/desktop/frame_pacing.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace platform::wayland {
namespace {

InputEvent At(InputEvent::Kind kind, std::uint32_t window, int x, int y) {
  InputEvent event = InputEvent::Of(kind, window);
  event.x = x;
  event.y = y;
  return event;
}

}  // namespace

// The queue is held by reference and must outlive this object.
SeatInput::SeatInput(std::deque<InputEvent>& pending, WindowOf windowOf)
    : pending_(pending), windowOf_(std::move(windowOf)) {}

SeatInput::~SeatInput() { Detach(); }

// May be called more than once: each release returns at once when its device is already null, so
// the destructor can follow an earlier Detach.
void SeatInput::Detach() {
  ReleaseKeyboard();
  ReleasePointer();
}

void SeatInput::ReleaseKeyboard() {
  if (keyboard_ == nullptr) return;
  // The release request came in a later version of the interface. A compositor bound at an older
  // one would take it for a protocol error, so there only our proxy is destroyed.
  if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard_);
  else
    wl_keyboard_destroy(keyboard_);
  keyboard_ = nullptr;
  keyboardSurface_ = nullptr;
  // A keyboard that is gone sends no more key releases, so the held keys are dropped here.
  // keyboardWindow_ keeps its value, which FollowFocus reads for FocusLost.
  keys_.ForgetKeysHeld();
  focus_.KeyboardGone();
}

void SeatInput::ReleasePointer() {
  if (pointer_ == nullptr) return;
  if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION)
    wl_pointer_release(pointer_);
  else
    wl_pointer_destroy(pointer_);
  pointer_ = nullptr;
  // Without a window, motion, buttons and the wheel give nothing until the next enter.
  pointerWindow_ = 0;
  pointerSurface_ = nullptr;
}

// Compares each capability bit with the device held, so a repeated announcement takes no second
// keyboard. With pointer as 1 and keyboard as 2, a change from 3 to 2 releases the pointer and
// leaves the keyboard alone.
void SeatInput::Capabilities(wl_seat* seat, std::uint32_t capabilities) {
  SeatInput* self = this;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && self->keyboard_ == nullptr) {
    self->keyboard_ = wl_seat_get_keyboard(seat);
    // Static because the library keeps the pointer to the table and makes no copy. The entries
    // must stand in the order of the protocol's events.
    static constexpr wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                               OnKey,    OnModifiers,     OnRepeatInfo};
    wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
  } else if (!keyboard) {
    self->ReleaseKeyboard();
  }
  if (pointer && self->pointer_ == nullptr) {
    self->pointer_ = wl_seat_get_pointer(seat);
    // Named members, the rest left empty: later releases of the library add
    // events at the end (axis_value120, axis_relative_direction), which are
    // sent only to a pointer bound at their version, never to this one.
    static const wl_pointer_listener kPointerListener = [] {
      wl_pointer_listener listener{};
      listener.enter = OnPointerEnter;
      listener.leave = OnPointerLeave;
      listener.motion = OnMotion;
      listener.button = OnButton;
      listener.axis = OnAxis;
      listener.frame = OnFrame;
      listener.axis_source = OnAxisSource;
      listener.axis_stop = OnAxisStop;
      listener.axis_discrete = OnAxisDiscrete;
      return listener;
    }();
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
  } else if (!pointer) {
    self->ReleasePointer();
  }
  // The flag is not reset, so unplugging both devices a second time prints nothing.
  if (!keyboard && !pointer && !self->saidNoDevices_) {
    self->saidNoDevices_ = true;
    std::fprintf(stderr,
                 "quorvalin: the Wayland seat has no keyboard and no pointer: the saver runs until one is plugged "
                 "in or it is told to close\n");
  }
}

void SeatInput::OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  // A keymap that cannot be used leaves keys known by their position.
  static_cast<SeatInput*>(data)->keys_.TakeKeymap(format, fd, size);
}

void SeatInput::OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  auto* self = static_cast<SeatInput*>(data);
  // The library passes a null surface when ours was destroyed while the enter was still on its
  // way.
  const std::uint32_t window = surface != nullptr ? self->windowOf_(surface) : 0;
  self->keyboardSurface_ = window != 0 ? surface : nullptr;
  if (window == 0) return;
  self->keyboardWindow_ = window;
  // Not each enter is a gain of focus: the event goes out only when Entered returns true.
  if (self->focus_.Entered()) self->pending_.push_back(InputEvent::Of(InputEvent::Kind::FocusGained, window));
}

void SeatInput::OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  // Taken as a switch only once no enter has followed (wayland_focus.h).
  auto* self = static_cast<SeatInput*>(data);
  self->keyboardSurface_ = nullptr;
  // FollowFocus should be given times from this same monotonic clock, as both reach focus_.
  self->focus_.Left(desktop::MonotonicNowNs());
}

void SeatInput::FollowFocus(std::int64_t nowNs) {
  // The held keys are forgotten before FocusLost is queued, since their releases go to another
  // window.
  if (focus_.LostBy(nowNs)) {
    keys_.ForgetKeysHeld();
    pending_.push_back(InputEvent::Of(InputEvent::Kind::FocusLost, keyboardWindow_));
  }
}

void SeatInput::OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  auto* self = static_cast<SeatInput*>(data);
  // Zero only before the first enter into one of our windows; a leave does not clear it.
  if (self->keyboardWindow_ == 0) return;
  self->keys_.Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, self->keyboardWindow_, self->pending_);
}

void SeatInput::OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                            std::uint32_t locked, std::uint32_t group) {
  static_cast<SeatInput*>(data)->keys_.Modifiers(depressed, latched, locked, group);
}

// The rate is not used, but the entry must exist: the library aborts on an event whose listener
// function is null.
void SeatInput::OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

void SeatInput::OnPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                               wl_fixed_t y) {
  auto* self = static_cast<SeatInput*>(data);
  self->pointerWindow_ = surface != nullptr ? self->windowOf_(surface) : 0;
  self->pointerSurface_ = self->pointerWindow_ != 0 ? surface : nullptr;
  // Setting the cursor needs the serial of the latest enter, so it is kept for a SetCursorHidden
  // that comes later.
  self->pointerSerial_ = serial;
  // Fixed-point values carry 8 fraction bits: 2688 is 10.5 and becomes 10.
  self->pointerX_ = wl_fixed_to_int(x);
  self->pointerY_ = wl_fixed_to_int(y);
  // The cursor image is undefined after an enter, so hiding has to be asked for again each time.
  self->ApplyCursor();
}

void SeatInput::OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  auto* self = static_cast<SeatInput*>(data);
  self->pointerWindow_ = 0;
  self->pointerSurface_ = nullptr;
}

// A new surface may be allocated at a destroyed one's address and would then compare equal to the
// stale pointer. Only the surface pointers are cleared; the window numbers stay.
void SeatInput::Forget(const wl_surface* surface) {
  if (surface == nullptr) return;
  if (pointerSurface_ == surface) pointerSurface_ = nullptr;
  if (keyboardSurface_ == surface) keyboardSurface_ = nullptr;
}

void SeatInput::OnMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<SeatInput*>(data);
  if (self->pointerWindow_ == 0) return;
  self->pointerX_ = wl_fixed_to_int(x);
  self->pointerY_ = wl_fixed_to_int(y);
  self->pending_.push_back(At(InputEvent::Kind::MouseMove, self->pointerWindow_, self->pointerX_, self->pointerY_));
}

void SeatInput::OnButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                         std::uint32_t state) {
  auto* self = static_cast<SeatInput*>(data);
  if (self->pointerWindow_ == 0) return;
  InputEvent::Button which;
  switch (button) {
    case BTN_LEFT: which = InputEvent::Button::Left; break;
    case BTN_RIGHT: which = InputEvent::Button::Right; break;
    case BTN_MIDDLE: which = InputEvent::Button::Middle; break;
    // Other buttons leave before an event is built, so which is set wherever it is used.
    default: return;
  }
  const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
  InputEvent event = At(pressed ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, self->pointerWindow_,
                        self->pointerX_, self->pointerY_);
  event.button = which;
  self->pending_.push_back(event);
}

void SeatInput::OnAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
  // Comes ahead of the axis event it belongs to, so the count waits in discrete_ for OnAxis.
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) static_cast<SeatInput*>(data)->discrete_ = discrete;
}

// The sign is turned round, as the layer counts away from the user as positive. Two notches down
// arrive as discrete 2, become -2 and give a wheelDelta of -240; a smooth step down without a
// count gives -1, so -120.
void SeatInput::OnAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  auto* self = static_cast<SeatInput*>(data);
  if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  // Notches where the device has them; else one for each step of smooth
  // scrolling. Positive values scroll down, towards the user.
  int notches = self->discrete_ != 0 ? -self->discrete_ : (value > 0 ? -1 : value < 0 ? 1 : 0);
  // Cleared even when nothing is reported, or an old count would be taken for a later smooth step.
  self->discrete_ = 0;
  if (self->pointerWindow_ == 0 || notches == 0) return;
  // Keeps wheelDelta within 12000 either way and the multiplication far from overflow.
  notches = notches > 100 ? 100 : notches < -100 ? -100 : notches;
  InputEvent event = At(InputEvent::Kind::Wheel, self->pointerWindow_, self->pointerX_, self->pointerY_);
  event.wheelDelta = notches * WHEEL_DELTA;
  self->pending_.push_back(event);
}

// Events are queued as they arrive, not gathered by frame; these three exist to fill their places
// in the listener.
void SeatInput::OnFrame(void*, wl_pointer*) {}
void SeatInput::OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void SeatInput::OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}

void SeatInput::SetCursorHidden(bool hidden) {
  // Remembered even with no pointer over us: the next enter applies it.
  cursorHidden_ = hidden;
  ApplyCursor();
}

void SeatInput::ApplyCursor() {
  // No cursor image: none shows over our surfaces. Shown again, the
  // compositor's own comes back when the pointer next enters.
  if (cursorHidden_ && pointer_ != nullptr && pointerWindow_ != 0)
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

}  // namespace platform::wayland
