// FindWindowA: this process's windows first, then the host's directory of
// the classes other processes of this user show.
#include "host/class_name.h"
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/window_classes.h"
#include "user/window_table.h"

namespace {

bool ClassMatches(const platform::user::Window& window, LPCSTR className) {
  if (IS_INTRESOURCE(className)) {
    return window.windowClass->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
  }
  return platform::SameClassName(window.windowClass->name.c_str(), className);
}

}  // namespace

// No class: any class. No title: any title; a title is compared exactly.
// The directory lists classes only, so another process's window is found by
// its class alone (with no title asked for).
HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  using namespace platform::user;
  const bool named = lpClassName && !IS_INTRESOURCE(lpClassName);
  platform::LoggedCall call("FindWindowA(%s)", named ? lpClassName : "");
  for (HWND handle : TopLevelWindows()) {
    const Window& window = *LookupWindow(handle);
    if (lpClassName && !ClassMatches(window, lpClassName)) continue;
    if (lpWindowName && window.title != lpWindowName) continue;
    call.Append("=1");
    return handle;
  }
  if (named && !lpWindowName && platform::CurrentHost().WindowClassListedElsewhere(lpClassName)) {
    call.Append("=1");
    return RemoteWindowHandle();
  }
  call.Append("=0");
  return nullptr;
}
