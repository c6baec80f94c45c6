/*
 * Keeps the process's windows in creation order, together with the focus and active handles, and
 * calls their procedures. Handles are resolved by a search of the list, so one that has been
 * removed is simply not found. Messages sent from here run the procedure at once, without passing
 * through the message queue.
 */
#include "user/window_table.h"

#include <algorithm>
#include <memory>

#include "host/host.h"

namespace platform::user {
namespace {

// Handles are numbers dressed as pointers, never dereferenced; they count up
// so that a destroyed window's handle never names a later window.
constexpr std::uintptr_t kFirstWindowHandle = 0x00010010;
constexpr std::uintptr_t kWindowHandleStep = 0x10;
// Lies below the first handle given out, so LookupWindow finds no window for it.
constexpr std::uintptr_t kRemoteWindowHandle = 0x0000FFF0;

struct WindowTable {
  // Held by pointer, so a Window stays put as others come and go, until RemoveWindow frees it.
  std::vector<std::unique_ptr<Window>> windows;
  std::uintptr_t nextHandle = kFirstWindowHandle;
  HWND focus = nullptr;
  HWND active = nullptr;
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

}  // namespace

Window* LookupWindow(HWND handle) {
  if (handle == nullptr) return nullptr;
  for (const auto& window : Table().windows) {
    if (window->handle == handle) return window.get();
  }
  return nullptr;
}

Window& AddWindow(const WindowClass& windowClass, std::string title, DWORD style, std::uint32_t hostWindow) {
  WindowTable& table = Table();
  auto window = std::make_unique<Window>();
  window->handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += kWindowHandleStep;
  window->windowClass = &windowClass;
  window->title = std::move(title);
  window->style = style;
  window->hostWindow = hostWindow;
  table.windows.push_back(std::move(window));
  return *table.windows.back();
}

// Clears focus and active too, so that neither names a window that is gone.
void RemoveWindow(HWND handle) {
  WindowTable& table = Table();
  std::erase_if(table.windows, [handle](const auto& window) { return window->handle == handle; });
  if (table.focus == handle) table.focus = nullptr;
  if (table.active == handle) table.active = nullptr;
}

HWND WindowOfHost(std::uint32_t hostWindow) {
  if (hostWindow == 0) return nullptr;
  for (const auto& window : Table().windows) {
    if (window->hostWindow == hostWindow) return window->handle;
  }
  return nullptr;
}

// A copy, so a caller can go through it while procedures create or destroy windows.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> handles;
  for (const auto& window : Table().windows) handles.push_back(window->handle);
  return handles;
}

// Compares record addresses, not names. Creation asks before AddWindow and destruction after
// RemoveWindow, which finds the first and last window of a class.
bool AnyWindowOfClass(const WindowClass& windowClass) {
  const auto& windows = Table().windows;
  return std::any_of(windows.begin(), windows.end(),
                     [&](const auto& window) { return window->windowClass == &windowClass; });
}

HWND RemoteWindowHandle() { return reinterpret_cast<HWND>(kRemoteWindowHandle); }

// The procedure may destroy the window, so callers must look a Window pointer up again afterwards.
LRESULT SendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  const Window* window = LookupWindow(handle);
  if (!window || !window->windowClass->procedure) return 0;
  return window->windowClass->procedure(handle, message, wParam, lParam);
}

HWND FocusWindow() { return Table().focus; }
// Only stores the handle; telling the host or the window is up to the caller.
void SetFocusWindow(HWND handle) { Table().focus = handle; }
HWND ActiveWindow() { return Table().active; }
void SetActiveWindow(HWND handle) { Table().active = handle; }

void Activate(HWND handle) {
  const Window* window = LookupWindow(handle);
  if (!window) return;
  WindowTable& table = Table();
  // Read before active changes: going from one active window to another sends no WM_ACTIVATEAPP.
  const bool applicationWasActive = table.active != nullptr;
  table.active = handle;
  table.focus = handle;
  CurrentHost().FocusWindow(window->hostWindow);
  // Sent last, so the procedure already sees the new active and focus windows.
  if (!applicationWasActive) SendToWindow(handle, WM_ACTIVATEAPP, TRUE, 0);
}

// Sends no WM_DESTROY. Numbering restarts, so a handle kept from before may name a new window.
void ResetWindowTable() { Table() = WindowTable{}; }

}  // namespace platform::user
