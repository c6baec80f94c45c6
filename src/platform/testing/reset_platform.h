// Puts the whole layer back to a fresh process's state, for the start of
// every test.
#pragma once

namespace platform::testing {

// Resets every part's state (KERNEL, USER, GDI, DirectDraw), installs a fresh
// in-memory host, puts the tick back on the real clock, and starts an empty
// call log. Windows and objects of the previous test are forgotten without a
// message.
void ResetPlatform();

}  // namespace platform::testing
