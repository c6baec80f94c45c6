// DefWindowProcA: the default processing of the messages the saver passes on.
#include "host/host.h"
#include "user/stock_objects.h"
#include "user/window_table.h"

namespace {

// Paints the window with its class's background brush; false when the
// brush is none, the hollow brush or not a brush the layer can paint.
bool EraseBackground(HWND hWnd) {
  const platform::user::Window* window = platform::user::LookupWindow(hWnd);
  if (!window || !window->visible) return false;
  COLORREF color = 0;
  if (!platform::StockBrushColor(window->windowClass->background, color)) return false;
  platform::CurrentHost().PaintWindow(window->hostWindow, color);
  return true;
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_PAINT:
      // Erasing validates the window; there is nothing else to draw.
      platform::user::SendToWindow(hWnd, WM_ERASEBKGND, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return EraseBackground(hWnd) ? 1 : 0;
    case WM_SETCURSOR:
      // Over the client area the class's cursor takes over; the caller may
      // still set its own (FALSE: not settled here for good).
      if ((static_cast<DWORD>(lParam) & 0xFFFFu) == HTCLIENT) {
        const platform::user::Window* window = platform::user::LookupWindow(hWnd);
        if (window && window->windowClass->cursor) SetCursor(window->windowClass->cursor);
      }
      return FALSE;
    default:
      return 0;
  }
}
