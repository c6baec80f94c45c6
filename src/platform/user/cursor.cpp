// ShowCursor and SetCursor.
#include "host/host.h"
#include "kernel/call_log.h"
#include "user/cursor_state.h"
#include "user/system_images.h"

namespace platform::user {
namespace {

struct CursorState {
  int displayCount = 0;
  HCURSOR cursor = SystemArrowCursor();
  // The visibility the host was last told, which can lag behind the two fields above until
  // UpdateHostCursor runs.
  bool shown = true;
};

CursorState& State() {
  // Built on first use, so SystemArrowCursor is not called during static initialisation.
  static CursorState state;
  return state;
}

// Tells the host only when the outcome changes.
void UpdateHostCursor() {
  CursorState& state = State();
  const bool shown = state.displayCount >= 0 && state.cursor != nullptr;
  // With a shape set, going from 0 to -1 hides the pointer and tells the host; going on to -2
  // tells it nothing, and only the return to 0 shows it again.
  if (shown == state.shown) return;
  state.shown = shown;
  CurrentHost().SetCursorVisible(shown);
}

}  // namespace

int CursorDisplayCount() { return State().displayCount; }
HCURSOR CurrentCursor() { return State().cursor; }
void ResetCursorState() { State() = CursorState{}; }

}  // namespace platform::user

int WINAPI ShowCursor(BOOL bShow) {
  platform::user::CursorState& state = platform::user::State();
  // Any non-zero bShow counts as one step, and the count has no bounds, so two hides need two
  // shows.
  state.displayCount += bShow ? 1 : -1;
  platform::LoggedCall call("ShowCursor(%d)=%d", bShow ? 1 : 0, state.displayCount);
  platform::user::UpdateHostCursor();
  return state.displayCount;
}

// nullptr removes the shape: the pointer disappears over the windows.
HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  platform::LoggedCall call("SetCursor(%d)", hCursor != nullptr);
  platform::user::CursorState& state = platform::user::State();
  HCURSOR previous = state.cursor;
  state.cursor = hCursor;
  platform::user::UpdateHostCursor();
  return previous;
}
