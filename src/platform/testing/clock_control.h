// The tick as tests set it: GetTickCount returns the set value until it is
// set or advanced again. ResetPlatform goes back to the real clock.
#pragma once

#include <windows.h>

namespace platform::testing {

void SetTick(DWORD tick);
// Wraps at 2^32 as the real count does. On the real clock, starts the set
// clock from the current reading.
void AdvanceTick(DWORD milliseconds);
void UseRealClock();

}  // namespace platform::testing
