// Host input turned into the window messages the platform would deliver.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace platform::user {

// Queues the messages for one event, in the platform's order:
//  - MouseMove: WM_SETCURSOR (wParam the window, lParam HTCLIENT and
//    WM_MOUSEMOVE), then WM_MOUSEMOVE (wParam the MK_ state, lParam x and y
//    as signed 16-bit values).
//  - ButtonDown: WM_SETCURSOR (HTCLIENT and the button message), then
//    WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN. ButtonUp: the *UP
//    message alone. Wheel: WM_MOUSEWHEEL to the focus window, the delta in
//    wParam's high word.
//  - KeyDown/KeyUp: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP for a
//    system key; wParam the virtual-key code, lParam repeat count 1, scan
//    code, extended bit, context bit (Alt held: a system key other than F10),
//    previous-state bit (repeats and releases) and transition bit (releases).
//  - FocusLost while the application is active: WM_ACTIVATEAPP with FALSE to
//    every window, and no window is active any more. FocusGained while it is
//    not: the window becomes active and focused and gets WM_ACTIVATEAPP TRUE.
//  - CloseRequest: WM_CLOSE to the window; for window 0 (the desktop's
//    request) to every window.
//  - DisplayLost/DisplayBack: no message; the display-event hook.
// Keyboard input for window 0 goes to the focus window, mouse input for
// window 0 to the focus window or else the active one. Input for a host
// window that shows none of ours is dropped.
void TranslateInputEvent(const InputEvent& event);

// The mouse buttons held and Shift and Ctrl, as the MK_ flags of wParam.
WPARAM MouseKeyState();
bool ShiftHeld();
// Where the pointer was last seen, in window coordinates.
POINT PointerPosition();

void ResetInputState();

}  // namespace platform::user
