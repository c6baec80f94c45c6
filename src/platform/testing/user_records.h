// What the layer and its in-memory host recorded, for tests to read.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/memory/memory_host.h"

namespace platform::testing {

// The installed in-memory host: its settings, windows, boxes, cursor,
// frames and input. Throws std::logic_error when another host is installed.
MemoryHost& TestHost();

// USER's cursor: the display count (0 in a fresh process) and the shape set
// last (the system arrow at first; nullptr after SetCursor(nullptr)).
int CursorDisplayCount();
HCURSOR CurrentCursor();

HWND ActiveWindow();
HWND FocusWindow();
// The host's record of a window of this process; nullptr for any other
// handle.
const MemoryHost::WindowRecord* HostWindowRecord(HWND window);
std::size_t QueuedMessageCount();

// The call log (see kernel/call_log.h for what is logged and how).
const std::vector<std::string>& CallLog();
void ClearCallLog();

}  // namespace platform::testing
