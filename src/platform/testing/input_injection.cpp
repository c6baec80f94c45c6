/*
 * Builds host input events, pushes them into the installed in-memory host, and can run the message
 * loop over what they became. The helpers start from EventFor, which turns a window handle into
 * the host's id, and end in PushInput. No window procedure runs on a push; that takes a loop such
 * as DispatchWaitingMessages.
 */
#include "input_injection.h"

#include "host/memory/memory_host.h"
#include "user/window_lookup.h"
#include "user_records.h"

namespace platform::testing {
namespace {

// Fields that a helper does not set afterwards keep InputEvent's defaults.
InputEvent EventFor(InputEvent::Kind kind, HWND window) {
  InputEvent event;
  event.kind = kind;
  event.window = window ? HostWindowOf(window) : 0;
  return event;
}

void PushButton(InputEvent::Kind kind, InputEvent::Button button, int x, int y, HWND window) {
  InputEvent event = EventFor(kind, window);
  event.button = button;
  event.x = x;
  event.y = y;
  PushInput(event);
}

}  // namespace

void PushInput(const InputEvent& event) { TestHost().PushInput(event); }

void KeyDown(UINT virtualKey, bool systemKey, bool repeat, HWND window) {
  InputEvent event = EventFor(InputEvent::Kind::KeyDown, window);
  event.virtualKey = virtualKey;
  event.systemKey = systemKey;
  event.repeat = repeat;
  PushInput(event);
}

void KeyUp(UINT virtualKey, bool systemKey, HWND window) {
  InputEvent event = EventFor(InputEvent::Kind::KeyUp, window);
  event.virtualKey = virtualKey;
  event.systemKey = systemKey;
  PushInput(event);
}

void MouseMove(int x, int y, HWND window) {
  InputEvent event = EventFor(InputEvent::Kind::MouseMove, window);
  event.x = x;
  event.y = y;
  PushInput(event);
}

void ButtonDown(InputEvent::Button button, int x, int y, HWND window) {
  PushButton(InputEvent::Kind::ButtonDown, button, x, y, window);
}

void ButtonUp(InputEvent::Button button, int x, int y, HWND window) {
  PushButton(InputEvent::Kind::ButtonUp, button, x, y, window);
}

void Wheel(int delta, int x, int y, HWND window) {
  InputEvent event = EventFor(InputEvent::Kind::Wheel, window);
  event.wheelDelta = delta;
  event.x = x;
  event.y = y;
  PushInput(event);
}

void FocusGained(HWND window) { PushInput(EventFor(InputEvent::Kind::FocusGained, window)); }
void FocusLost(HWND window) { PushInput(EventFor(InputEvent::Kind::FocusLost, window)); }
void CloseRequest(HWND window) { PushInput(EventFor(InputEvent::Kind::CloseRequest, window)); }

void DisplayLost() {
  // The host's setting changes at once, while the event waits until messages are next taken.
  // Setting it first means that it already holds when the event is handled.
  TestHost().SetDisplayAvailable(false);
  PushInput(EventFor(InputEvent::Kind::DisplayLost, nullptr));
}

void DisplayBack() {
  TestHost().SetDisplayAvailable(true);
  PushInput(EventFor(InputEvent::Kind::DisplayBack, nullptr));
}

int DispatchWaitingMessages() {
  int dispatched = 0;
  MSG message{};
  // Looks without removing, so that a quit message ends the loop and is still in the queue
  // afterwards. Messages that a window procedure posts while it runs are taken by later passes and
  // counted too, so a procedure that posts on every message keeps this loop going.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ++dispatched;
  }
  return dispatched;
}

}  // namespace platform::testing
