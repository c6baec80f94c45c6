// MessageBoxA: the host's modal box. Nothing else of the program runs until
// it is answered: no input is taken and no window procedure is called.
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/window_lookup.h"

// An owner that is not a window of this process shows the box without one.
// No caption gives the platform's default one, "Error".
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  platform::LoggedCall call("MessageBoxA");
  const int answer = platform::CurrentHost().ShowMessageBox(platform::HostWindowOf(hWnd), lpText ? lpText : "",
                                                            lpCaption ? lpCaption : "Error", uType);
  call.Append("=%d", answer);
  return answer;
}
