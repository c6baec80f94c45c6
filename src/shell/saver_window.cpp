// The saver window: a black borderless pop-up covering the screen, without a
// cursor, whose procedure turns the user's return into one close request.
#include "display/display_state.h"
#include "shell/shell.h"

int closing = 0;
int mouseMoves = 0;

const char kSaverClassName[] = "DirectXScreenSaverClass";
const char kSaverTitle[] = "DirectX Quorvalin";

namespace {

constexpr int kMouseMovesBeforeClose = 5;

// Destroying the window re-enters the window procedure (the loss of
// activation, WM_DESTROY); closing and active are settled first, so those
// messages find the close already under way.
void RunCloseSteps(HWND window) {
  if (closing) return;
  closing = 1;
  active = 0;
  DestroyWindow(window);
}

}  // namespace

HWND CreateSaverWindow(HINSTANCE instance, int showCommand) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = kSaverClassName;
  windowClass.lpszClassName = kSaverClassName;
  RegisterClassA(&windowClass);

  HWND window = CreateWindowExA(0, kSaverClassName, kSaverTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
  if (!window) return nullptr;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  SetFocus(window);
  return window;
}

LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ShowCursor(FALSE);
      break;
    case WM_DESTROY:
      ReleaseDisplay();
      ShowCursor(TRUE);
      PostQuitMessage(0);
      break;
    case WM_ACTIVATEAPP:
      // Only another application taking the activation closes the saver.
      if (wParam == 0) RunCloseSteps(window);
      break;
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_MOUSEMOVE:
      // Some moves arrive with no user behind them (the window appearing,
      // the mode change); the first few are tolerated.
      if (++mouseMoves < kMouseMovesBeforeClose) break;
      RunCloseSteps(window);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F10) break;
      RunCloseSteps(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      RunCloseSteps(window);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
