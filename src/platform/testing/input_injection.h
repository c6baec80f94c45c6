// Input as the user or the desktop gives it, pushed into the in-memory host.
// The program sees it when it next takes messages (PeekMessageA,
// GetMessageA, WaitMessage), translated as the platform would.
//
// A window argument of nullptr leaves the event's host window 0: keyboard
// and mouse input then go to the focus window, and a close request is the
// desktop's request for every window.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace platform::testing {

void PushInput(const InputEvent& event);

void KeyDown(UINT virtualKey, bool systemKey = false, bool repeat = false, HWND window = nullptr);
void KeyUp(UINT virtualKey, bool systemKey = false, HWND window = nullptr);
void MouseMove(int x, int y, HWND window = nullptr);
void ButtonDown(InputEvent::Button button, int x = 0, int y = 0, HWND window = nullptr);
void ButtonUp(InputEvent::Button button, int x = 0, int y = 0, HWND window = nullptr);
void Wheel(int delta, int x = 0, int y = 0, HWND window = nullptr);
void FocusGained(HWND window = nullptr);
// Another application's window takes the input focus.
void FocusLost(HWND window = nullptr);
void CloseRequest(HWND window = nullptr);
// The display takes the surfaces' memory: the host reports the display
// unavailable, and the event is queued. DisplayBack undoes both.
void DisplayLost();
void DisplayBack();

// Runs the platform's loop over what is waiting, without blocking: takes,
// translates and dispatches messages until none is left or the next one is
// the quit message (which stays for GetMessageA). Returns how many were
// dispatched.
int DispatchWaitingMessages();

}  // namespace platform::testing
