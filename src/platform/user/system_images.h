// The system's own cursor and icon handles (LoadCursorA and LoadIconA with
// no module).
#pragma once

#include <windows.h>

namespace platform {

HCURSOR SystemArrowCursor();
HICON SystemApplicationIcon();

}  // namespace platform
