/*
 * Turns the host's input events into posted window messages, one event per call of
 * TranslateInputEvent. Held buttons, Shift, Control and the pointer position live in one shared
 * InputState. Key and mouse events update it before a message is built, so the flags in a message
 * include the change that caused it, and the update happens even when no window takes the message.
 * Focus events also change the active and focus windows, and display events go to the display hook
 * instead of the queue.
 */
#include "user/input_translation.h"

#include "user/display_events.h"
#include "user/message_queue.h"
#include "user/window_table.h"

namespace platform::user {
namespace {

// Known only from the events translated so far: a button or key counts as held from its down event
// until its up event.
struct InputState {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool shift = false;
  bool control = false;
  POINT pointer{0, 0};
};

InputState& State() {
  static InputState state;
  return state;
}

// The 32-bit values of the platform's MAKELONG (MAKEWPARAM and MAKELPARAM
// alike), widened without sign as the platform widens them.
LPARAM PackWords(int low, int high) {
  // The mask keeps a negative low value out of the high word: PackWords(-5, 10) gives 0x000AFFFB.
  const DWORD packed =
      (static_cast<DWORD>(low) & 0xFFFFu) | ((static_cast<DWORD>(high) & 0xFFFFu) << 16);
  return static_cast<LPARAM>(packed);
}

// An id from the host is final: if it matches no window there is no fallback to the focus window.
HWND KeyboardTarget(std::uint32_t hostWindow) {
  return hostWindow != 0 ? WindowOfHost(hostWindow) : FocusWindow();
}

HWND MouseTarget(std::uint32_t hostWindow) {
  if (hostWindow != 0) return WindowOfHost(hostWindow);
  // Unlike keys, mouse input still has the active window to go to when nothing has the focus.
  return FocusWindow() ? FocusWindow() : ActiveWindow();
}

// Packs the key message's lParam. A first press of scan code 0x1E gives 0x001E0001, and its
// release adds bits 30 and 31 for 0xC01E0001.
LPARAM KeyLParam(const InputEvent& event, bool down) {
  DWORD bits = 1;  // repeat count
  bits |= (static_cast<DWORD>(event.scanCode) & 0xFFu) << 16;
  if (event.extendedKey) bits |= 1u << 24;
  // Every system key but F10 comes with Alt held.
  if (event.systemKey && event.virtualKey != VK_F10) bits |= 1u << 29;
  // Bit 30 says that the key was down before this message, which holds for a repeat and for a
  // release.
  if (!down || event.repeat) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  return static_cast<LPARAM>(bits);
}

void TranslateKey(const InputEvent& event, bool down) {
  InputState& state = State();
  // Done before the target is looked up, so that Shift and Control stay right for later mouse
  // messages even when no window gets this key.
  if (event.virtualKey == VK_SHIFT) state.shift = down;
  if (event.virtualKey == VK_CONTROL) state.control = down;
  HWND target = KeyboardTarget(event.window);
  if (!target) return;
  UINT message = 0;
  if (event.systemKey) {
    message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  } else {
    message = down ? WM_KEYDOWN : WM_KEYUP;
  }
  PostToQueue(target, message, event.virtualKey, KeyLParam(event, down));
}

// Returns a reference into the shared state so that the caller can write the flag. Middle leaves
// the switch and is answered by the last return, which gives every path a result.
bool& ButtonHeld(InputEvent::Button button) {
  InputState& state = State();
  switch (button) {
    case InputEvent::Button::Left:
      return state.left;
    case InputEvent::Button::Right:
      return state.right;
    case InputEvent::Button::Middle:
      break;
  }
  return state.middle;
}

UINT ButtonMessage(InputEvent::Button button, bool down) {
  switch (button) {
    case InputEvent::Button::Left:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case InputEvent::Button::Right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case InputEvent::Button::Middle:
      break;
  }
  return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
}

// Packs HTCLIENT low and the mouse message high; DefWindowProcA checks the low word before it sets
// the class's cursor. Callers post this ahead of the mouse message itself, so the window settles
// its cursor first.
void PostSetCursor(HWND target, UINT mouseMessage) {
  PostToQueue(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), PackWords(HTCLIENT, mouseMessage));
}

void TranslateMouse(const InputEvent& event) {
  InputState& state = State();
  state.pointer = POINT{event.x, event.y};
  HWND target = MouseTarget(event.window);
  switch (event.kind) {
    case InputEvent::Kind::MouseMove:
      if (!target) return;
      PostSetCursor(target, WM_MOUSEMOVE);
      PostToQueue(target, WM_MOUSEMOVE, MouseKeyState(), PackWords(event.x, event.y));
      return;
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp: {
      const bool down = event.kind == InputEvent::Kind::ButtonDown;
      // Must come before MouseKeyState below: a left press then carries MK_LBUTTON, and its
      // release does not.
      ButtonHeld(event.button) = down;
      if (!target) return;
      const UINT message = ButtonMessage(event.button, down);
      if (down) PostSetCursor(target, message);
      PostToQueue(target, message, MouseKeyState(), PackWords(event.x, event.y));
      return;
    }
    case InputEvent::Kind::Wheel: {
      // The wheel goes to the keyboard's window, as on the platform.
      HWND wheelTarget = FocusWindow() ? FocusWindow() : target;
      if (!wheelTarget) return;
      // Key flags go low and the signed delta high: -120 with Control held gives 0xFF880008.
      const auto wParam = static_cast<WPARAM>(PackWords(static_cast<int>(MouseKeyState()), event.wheelDelta));
      PostToQueue(wheelTarget, WM_MOUSEWHEEL, wParam, PackWords(event.x, event.y));
      return;
    }
    default:
      return;
  }
}

void TranslateFocusGained(const InputEvent& event) {
  if (ActiveWindow()) return;  // an activation within the application
  HWND target = KeyboardTarget(event.window);
  if (!target) {
    const auto windows = TopLevelWindows();
    if (windows.empty()) return;
    // With neither a named window nor a focus window, the first top-level window takes the
    // activation.
    target = windows.front();
  }
  // Both are set now, ahead of the posted message, so a second FocusGained in the same batch finds
  // an active window and is ignored.
  SetActiveWindow(target);
  SetFocusWindow(target);
  PostToQueue(target, WM_ACTIVATEAPP, TRUE, 0);
}

void TranslateFocusLost() {
  if (!ActiveWindow()) return;  // no activation to lose
  SetActiveWindow(nullptr);
  // Every top-level window is told of the loss, whereas a gain is posted to its target alone.
  for (HWND window : TopLevelWindows()) PostToQueue(window, WM_ACTIVATEAPP, FALSE, 0);
}

void TranslateCloseRequest(const InputEvent& event) {
  if (event.window != 0) {
    // An id that matches no window closes nothing; only id 0 reaches the loop over all windows.
    if (HWND target = WindowOfHost(event.window)) PostToQueue(target, WM_CLOSE, 0, 0);
    return;
  }
  for (HWND window : TopLevelWindows()) PostToQueue(window, WM_CLOSE, 0, 0);
}

}  // namespace

void TranslateInputEvent(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::KeyDown:
      TranslateKey(event, true);
      return;
    case InputEvent::Kind::KeyUp:
      TranslateKey(event, false);
      return;
    case InputEvent::Kind::MouseMove:
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp:
    case InputEvent::Kind::Wheel:
      TranslateMouse(event);
      return;
    case InputEvent::Kind::FocusGained:
      TranslateFocusGained(event);
      return;
    case InputEvent::Kind::FocusLost:
      TranslateFocusLost();
      return;
    case InputEvent::Kind::CloseRequest:
      TranslateCloseRequest(event);
      return;
    case InputEvent::Kind::DisplayLost:
      NotifyDisplayEvent(false);
      return;
    case InputEvent::Kind::DisplayBack:
      NotifyDisplayEvent(true);
      return;
  }
}

// Reads the tracked state at the moment of the call, so a message carries the keys as they stood
// at its place in the input.
WPARAM MouseKeyState() {
  const InputState& state = State();
  WPARAM keys = 0;
  if (state.left) keys |= MK_LBUTTON;
  if (state.right) keys |= MK_RBUTTON;
  if (state.middle) keys |= MK_MBUTTON;
  if (state.shift) keys |= MK_SHIFT;
  if (state.control) keys |= MK_CONTROL;
  return keys;
}

bool ShiftHeld() { return State().shift; }
POINT PointerPosition() { return State().pointer; }
void ResetInputState() { State() = InputState{}; }

}  // namespace platform::user
