// The cursor's display count and shape, and what the host is told of them:
// the pointer shows while the count is 0 or more and a shape is set.
#pragma once

#include <windows.h>

namespace platform::user {

int CursorDisplayCount();
HCURSOR CurrentCursor();

// Count 0 and the arrow, as in a fresh process. Tells the host nothing: a
// fresh host starts with the pointer shown.
void ResetCursorState();

}  // namespace platform::user
