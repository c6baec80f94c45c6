// Puts the whole layer back to a fresh process's state, for the start of
// every test.
#pragma once

namespace platform::testing {

// Resets every part's state (KERNEL, USER, GDI, DirectDraw), installs a fresh
// in-memory host, puts the tick back on the real clock, and starts the
// records a fresh process does not keep: the call log, the DirectDraw call
// record and the presented frames. Windows and objects of the previous test are forgotten without a
// message.
void ResetPlatform();

}  // namespace platform::testing
