#include "reset.h"
#include "user/cursor_state.h"
#include "user/input_translation.h"
#include "user/message_queue.h"
#include "user/window_classes.h"
#include "user/window_table.h"

namespace platform {

// Forgets windows and classes without a message or a host call: the host is
// replaced alongside. The display-event hook stays with its owner.
void ResetUserState() {
  user::ResetMessageQueue();
  user::ResetWindowTable();
  user::ResetWindowClasses();
  user::ResetInputState();
  user::ResetCursorState();
}

}  // namespace platform
