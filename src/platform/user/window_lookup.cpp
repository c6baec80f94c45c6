/*
 * Answers questions about a window handle from the window table, looking it up afresh on each
 * call.
 */
#include "user/window_lookup.h"

#include "user/window_table.h"

namespace platform {

bool IsLocalWindow(HWND window) { return user::LookupWindow(window) != nullptr; }

std::uint32_t HostWindowOf(HWND window) {
  const user::Window* record = user::LookupWindow(window);
  return record ? record->hostWindow : 0;
}

}  // namespace platform
