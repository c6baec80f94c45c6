// The seat's keyboard and pointer as the layer's input, for the host's
// windows: keys through KeyboardInput, the focus through KeyboardFocus,
// and the pointer as on X: motion as MouseMove, the left, right and middle
// buttons, the wheel's notches as Wheel (away from the user positive);
// sideways scrolling and other buttons give nothing. Positions are in the
// surface's own pixels. A keyboard or pointer appearing or going away (the
// seat's capabilities) is no change of focus. A seat with neither says so
// once on standard error, and input that comes later is taken all the same.
#pragma once

#include "host/host.h"
#include "host/wayland/wayland_focus.h"
#include "host/wayland/wayland_keyboard.h"

#include <wayland-client.h>

#include <cstdint>
#include <deque>
#include <functional>

namespace platform::wayland {

class SeatInput {
 public:
  // The host window a surface of ours shows (0: not ours).
  using WindowOf = std::function<std::uint32_t(wl_surface*)>;
  SeatInput(std::deque<InputEvent>& pending, WindowOf windowOf);
  ~SeatInput();
  SeatInput(const SeatInput&) = delete;
  SeatInput& operator=(const SeatInput&) = delete;

  // The seat's capabilities, first and whenever they change: a keyboard
  // and a pointer taken when there, let go when gone.
  void Capabilities(wl_seat* seat, std::uint32_t capabilities);
  // The seat went away (its global removed).
  void Detach();
  // Hides the pointer over our surfaces (shown: the compositor's own).
  void SetCursorHidden(bool hidden);
  // A leave whose grace time has passed: the focus went elsewhere.
  void FollowFocus(std::int64_t nowNs);
  std::int64_t FocusDeadline() const { return focus_.Deadline(); }
  // The surfaces the pointer and the keyboard are in now (null: none that
  // is known). Only to be compared with the host's own: a surface may be
  // gone by the time its leave comes, so Forget it when it is destroyed.
  wl_surface* PointerSurface() const { return pointerSurface_; }
  wl_surface* KeyboardSurface() const { return keyboardSurface_; }
  void Forget(const wl_surface* surface);

 private:
  static void OnKeymap(void* data, wl_keyboard* keyboard, std::uint32_t format, int fd, std::uint32_t size);
  static void OnKeyboardEnter(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface,
                              wl_array* keys);
  static void OnKeyboardLeave(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface);
  static void OnKey(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                    std::uint32_t state);
  static void OnModifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void OnRepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);
  static void OnPointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                             wl_fixed_t x, wl_fixed_t y);
  static void OnPointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
  static void OnMotion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
  static void OnButton(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                       std::uint32_t button, std::uint32_t state);
  static void OnAxis(void* data, wl_pointer* pointer, std::uint32_t time, std::uint32_t axis, wl_fixed_t value);
  static void OnFrame(void* data, wl_pointer* pointer);
  static void OnAxisSource(void* data, wl_pointer* pointer, std::uint32_t source);
  static void OnAxisStop(void* data, wl_pointer* pointer, std::uint32_t time, std::uint32_t axis);
  static void OnAxisDiscrete(void* data, wl_pointer* pointer, std::uint32_t axis, std::int32_t discrete);

  void ReleaseKeyboard();
  void ReleasePointer();
  void ApplyCursor();

  std::deque<InputEvent>& pending_;
  WindowOf windowOf_;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  KeyboardInput keys_;
  KeyboardFocus focus_;
  std::uint32_t keyboardWindow_ = 0;  // the window the keyboard is in
  std::uint32_t pointerWindow_ = 0;   // the window the pointer is over
  wl_surface* keyboardSurface_ = nullptr;
  wl_surface* pointerSurface_ = nullptr;
  std::uint32_t pointerSerial_ = 0;   // of its enter, for the cursor
  int pointerX_ = 0;
  int pointerY_ = 0;
  int discrete_ = 0;  // the notches of the vertical axis event that follows
  bool cursorHidden_ = false;
  bool saidNoDevices_ = false;
};

}  // namespace platform::wayland
