// LoadCursorA and LoadIconA. The system has the arrow cursor and the
// application icon; the program's module holds no cursors and no icons
// (its resources are bitmaps only), so a lookup there finds nothing.
#include "user/system_images.h"

#include "kernel/call_log.h"

namespace platform {
namespace {
HICON__ systemArrow{};
HICON__ systemApplicationIcon{};
}  // namespace

HCURSOR SystemArrowCursor() { return &systemArrow; }
HICON SystemApplicationIcon() { return &systemApplicationIcon; }

}  // namespace platform

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  platform::LoggedCall call("LoadCursorA");
  HCURSOR cursor = (hInstance == nullptr && lpCursorName == IDC_ARROW) ? platform::SystemArrowCursor() : nullptr;
  call.Append("=%d", cursor != nullptr);
  return cursor;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  platform::LoggedCall call("LoadIconA");
  HICON icon =
      (hInstance == nullptr && lpIconName == IDI_APPLICATION) ? platform::SystemApplicationIcon() : nullptr;
  call.Append("=%d", icon != nullptr);
  return icon;
}
