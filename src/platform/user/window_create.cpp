// CreateWindowExA.
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/window_classes.h"
#include "user/window_table.h"

// The window counts (FindWindowA, the host's class directory) from before
// WM_CREATE. WM_CREATE carries no creation record here (lParam 0); the
// saver's procedure reads none. An answer of -1 destroys the window again,
// WM_DESTROY included, and the creation fails.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  using namespace platform::user;
  (void)dwExStyle;
  (void)hWndParent;
  (void)hMenu;
  (void)hInstance;
  (void)lpParam;
  platform::LoggedCall call("CreateWindowExA(%s)",
                            lpClassName && !IS_INTRESOURCE(lpClassName) ? lpClassName : "");
  const WindowClass* windowClass = FindWindowClass(lpClassName);
  if (!windowClass) {
    call.Append("=0");
    return nullptr;
  }

  platform::HostWindowRequest request;
  request.title = lpWindowName ? lpWindowName : "";
  request.className = windowClass->name.c_str();
  request.x = X;
  request.y = Y;
  request.width = nWidth;
  request.height = nHeight;
  platform::Host& host = platform::CurrentHost();
  const std::uint32_t hostWindow = host.OpenWindow(request);
  if (hostWindow == 0) {
    call.Append("=0");
    return nullptr;
  }

  const bool firstOfClass = !AnyWindowOfClass(*windowClass);
  HWND handle = AddWindow(*windowClass, request.title, dwStyle, hostWindow).handle;
  if (firstOfClass) host.AnnounceWindowClass(windowClass->name.c_str());

  if (SendToWindow(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    call.Append("=0");
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE.
  if (!LookupWindow(handle)) {
    call.Append("=0");
    return nullptr;
  }
  if (dwStyle & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  call.Append("=1");
  return handle;
}
