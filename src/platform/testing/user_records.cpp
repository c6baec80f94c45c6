/*
 * Gives tests one place to read state that USER, the call log and the in-memory host keep.
 */
#include "user_records.h"

#include <stdexcept>

#include "kernel/call_log.h"
#include "user/cursor_state.h"
#include "user/message_queue.h"
#include "user/window_lookup.h"
#include "user/window_table.h"

namespace platform::testing {

MemoryHost& TestHost() {
  // Casting the address gives null for another kind of host, which allows the clearer error below.
  auto* host = dynamic_cast<MemoryHost*>(&CurrentHost());
  if (!host) throw std::logic_error("the installed host is not the in-memory host");
  return *host;
}

int CursorDisplayCount() { return user::CursorDisplayCount(); }
HCURSOR CurrentCursor() { return user::CurrentCursor(); }
HWND ActiveWindow() { return user::ActiveWindow(); }
HWND FocusWindow() { return user::FocusWindow(); }

const MemoryHost::WindowRecord* HostWindowRecord(HWND window) {
  const std::uint32_t id = HostWindowOf(window);
  // Without a host id the host is not asked at all.
  return id ? TestHost().WindowById(id) : nullptr;
}

std::size_t QueuedMessageCount() { return user::QueuedMessageCount(); }
const std::vector<std::string>& CallLog() { return CallLogEntries(); }
// The qualifier is needed: the bare name would find this function and recurse without end.
void ClearCallLog() { platform::ClearCallLog(); }

}  // namespace platform::testing
