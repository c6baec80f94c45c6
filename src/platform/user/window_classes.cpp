// RegisterClassA and the per-process class registry.
#include "user/window_classes.h"

#include <memory>
#include <vector>

#include "host/class_name.h"
#include "kernel/call_log.h"

namespace platform::user {
namespace {

// The platform hands out class atoms from 0xC000 up.
constexpr ATOM kFirstClassAtom = 0xC000;

struct ClassRegistry {
  // Held by pointer so that a record keeps its address while the vector grows: each window stores
  // the address of its class.
  std::vector<std::unique_ptr<WindowClass>> classes;
  ATOM nextAtom = kFirstClassAtom;
};

ClassRegistry& Registry() {
  static ClassRegistry registry;
  return registry;
}

}  // namespace

const WindowClass* FindWindowClass(LPCSTR nameOrAtom) {
  if (nameOrAtom == nullptr) return nullptr;
  // Decided before any comparison, because an atom is a small number in pointer form and reading
  // it as a string would be invalid.
  const bool byAtom = IS_INTRESOURCE(nameOrAtom);
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
  for (const auto& windowClass : Registry().classes) {
    if (byAtom ? windowClass->atom == atom : SameClassName(windowClass->name.c_str(), nameOrAtom)) {
      return windowClass.get();
    }
  }
  return nullptr;
}

// Windows point into these records, so ResetUserState empties the window table first. Numbering
// starts again at 0xC000.
void ResetWindowClasses() { Registry() = ClassRegistry{}; }

}  // namespace platform::user

// 0 for a record without a procedure or a name, and for a name already
// registered in this process.
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  using namespace platform::user;
  // An atom in place of the name counts as no name. This also keeps the log call from reading it
  // as a string.
  const bool named = lpWndClass && lpWndClass->lpszClassName && !IS_INTRESOURCE(lpWndClass->lpszClassName);
  platform::LoggedCall call("RegisterClassA(%s)", named ? lpWndClass->lpszClassName : "");
  if (!named || !lpWndClass->lpfnWndProc || FindWindowClass(lpWndClass->lpszClassName)) {
    call.Append("=0");
    return 0;
  }
  ClassRegistry& registry = Registry();
  auto windowClass = std::make_unique<WindowClass>();
  // Copied, so the caller may reuse its buffer afterwards.
  windowClass->name = lpWndClass->lpszClassName;
  if (lpWndClass->lpszMenuName && !IS_INTRESOURCE(lpWndClass->lpszMenuName)) {
    windowClass->menuName = lpWndClass->lpszMenuName;
  }
  // Taken only after the checks, so a refused call uses up no atom: the first class gets 0xC000,
  // the next 0xC001.
  windowClass->atom = registry.nextAtom++;
  windowClass->style = lpWndClass->style;
  windowClass->procedure = lpWndClass->lpfnWndProc;
  windowClass->instance = lpWndClass->hInstance;
  windowClass->icon = lpWndClass->hIcon;
  windowClass->cursor = lpWndClass->hCursor;
  windowClass->background = lpWndClass->hbrBackground;
  // Read now, since the move below leaves windowClass empty.
  const ATOM atom = windowClass->atom;
  registry.classes.push_back(std::move(windowClass));
  call.Append("=1");
  return atom;
}
