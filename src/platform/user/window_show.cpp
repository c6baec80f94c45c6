// ShowWindow, UpdateWindow and SetFocus.
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/window_table.h"

// Every show state but SW_HIDE shows the window and activates it, as the
// show states the saver is given do on the platform. Returns whether the
// window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  using namespace platform::user;
  platform::LoggedCall call("ShowWindow(%d)", nCmdShow);
  Window* window = LookupWindow(hWnd);
  if (!window) return FALSE;
  const bool wasVisible = window->visible;
  if (nCmdShow == SW_HIDE) {
    if (wasVisible) {
      window->visible = false;
      platform::CurrentHost().ShowWindow(window->hostWindow, false);
    }
    return wasVisible ? TRUE : FALSE;
  }
  if (!wasVisible) {
    window->visible = true;
    window->needsPaint = true;
    platform::CurrentHost().ShowWindow(window->hostWindow, true);
  }
  Activate(hWnd);
  return wasVisible ? TRUE : FALSE;
}

// Paints a window that was shown since its last painting: WM_PAINT, whose
// default processing erases the background with the class's brush.
BOOL WINAPI UpdateWindow(HWND hWnd) {
  using namespace platform::user;
  platform::LoggedCall call("UpdateWindow");
  Window* window = LookupWindow(hWnd);
  if (!window) return FALSE;
  if (!window->visible || !window->needsPaint) return TRUE;
  window->needsPaint = false;
  SendToWindow(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

// A shown window that takes the focus becomes the active one. Returns the
// window that had the focus; nullptr (and no change) for a handle that is
// not a window.
HWND WINAPI SetFocus(HWND hWnd) {
  using namespace platform::user;
  platform::LoggedCall call("SetFocus");
  HWND previous = FocusWindow();
  if (hWnd == nullptr) {
    SetFocusWindow(nullptr);
    return previous;
  }
  const Window* window = LookupWindow(hWnd);
  if (!window) return nullptr;
  if (window->visible) {
    Activate(hWnd);
  } else {
    SetFocusWindow(hWnd);
    platform::CurrentHost().FocusWindow(window->hostWindow);
  }
  return previous;
}
