// DestroyWindow.
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/message_queue.h"
#include "user/window_table.h"

namespace {

BOOL Destroy(HWND hWnd) {
  using namespace platform::user;
  Window* window = LookupWindow(hWnd);
  if (!window || window->destroying) return FALSE;

  // The active window first loses the activation, as the platform's
  // destruction hands it on. The procedure may destroy the window from in
  // there (a close request acted on); then that inner call has done the
  // whole destruction and this one fails, as it does on the platform.
  if (ActiveWindow() == hWnd) {
    SetActiveWindow(nullptr);
    SendToWindow(hWnd, WM_ACTIVATEAPP, FALSE, 0);
    window = LookupWindow(hWnd);
    if (!window || window->destroying) return FALSE;
  }

  // From here a nested DestroyWindow on this window fails at once.
  window->destroying = true;
  if (FocusWindow() == hWnd) SetFocusWindow(nullptr);
  SendToWindow(hWnd, WM_DESTROY, 0, 0);

  window = LookupWindow(hWnd);
  if (!window) return TRUE;  // only a reset of the whole state gets here
  const std::uint32_t hostWindow = window->hostWindow;
  const WindowClass& windowClass = *window->windowClass;
  RemoveWindow(hWnd);
  DropMessagesFor(hWnd);
  platform::Host& host = platform::CurrentHost();
  host.CloseWindow(hostWindow);
  if (!AnyWindowOfClass(windowClass)) host.WithdrawWindowClass(windowClass.name.c_str());
  return TRUE;
}

}  // namespace

BOOL WINAPI DestroyWindow(HWND hWnd) {
  platform::LoggedCall call("DestroyWindow");
  const BOOL destroyed = Destroy(hWnd);
  call.Append("=%d", destroyed);
  return destroyed;
}
