// What other parts of the layer (DirectDraw's cooperative level, the test
// controls) may ask USER about a window handle.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform {

// Whether the handle names a window of this process that has not been
// destroyed (during its WM_DESTROY it still is one).
bool IsLocalWindow(HWND window);

// The host window that shows it, for CurrentHost() calls that take a window
// id; 0 when the handle is not a window of this process.
std::uint32_t HostWindowOf(HWND window);

}  // namespace platform
