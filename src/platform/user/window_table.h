// The process's windows: their records, handles, the focus and the active
// window. Every window is top-level (the saver makes no child windows).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "user/window_classes.h"

namespace platform::user {

struct Window {
  HWND handle = nullptr;
  const WindowClass* windowClass = nullptr;
  std::string title;
  DWORD style = 0;
  std::uint32_t hostWindow = 0;
  bool visible = false;
  bool needsPaint = false;
  // WM_DESTROY is under way: a further DestroyWindow fails.
  bool destroying = false;
};

// The record of a window of this process, nullptr for any other handle (never
// made, destroyed, or another process's). A record may go away whenever a
// window procedure runs, so callers look it up again after every send.
Window* LookupWindow(HWND handle);

// Adds a window with a handle never used before in this process's state.
Window& AddWindow(const WindowClass& windowClass, std::string title, DWORD style, std::uint32_t hostWindow);
void RemoveWindow(HWND handle);

// The window shown through that host window; nullptr when none is.
HWND WindowOfHost(std::uint32_t hostWindow);
// Every window, oldest first.
std::vector<HWND> TopLevelWindows();
bool AnyWindowOfClass(const WindowClass& windowClass);

// The handle FindWindowA gives for a window that another process shows: not
// empty, and no window of this process ever has it.
HWND RemoteWindowHandle();

// Calls the window's procedure at once; 0 for a handle that is not a window.
LRESULT SendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// The window that gets the keyboard, and the window that holds the
// activation (nullptr while another application holds it).
HWND FocusWindow();
void SetFocusWindow(HWND handle);
HWND ActiveWindow();
void SetActiveWindow(HWND handle);

// Makes a shown window the active one and gives it the focus. When the
// application held no activation, the window is sent WM_ACTIVATEAPP with
// TRUE, as the platform does when an application becomes the active one.
void Activate(HWND handle);

void ResetWindowTable();

}  // namespace platform::user
