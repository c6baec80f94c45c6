// The process's window classes, as RegisterClassA records them.
#pragma once

#include <windows.h>

#include <string>

namespace platform::user {

struct WindowClass {
  std::string name;  // as registered
  std::string menuName;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

// The class registered under that name (compared by SameClassName, without
// regard to ASCII case, as the platform compares class names) or under that
// atom when the name is an integer atom. nullptr when there is none. A class
// lives until the user state is reset; the record does not move.
const WindowClass* FindWindowClass(LPCSTR nameOrAtom);

void ResetWindowClasses();

}  // namespace platform::user
