// The tick as tests set it: GetTickCount returns the set value until it is
// set or advanced again (or moves it on by a step per read). ResetPlatform
// goes back to the real clock.
#pragma once

#include <windows.h>

namespace platform::testing {

void SetTick(DWORD tick);
// Wraps at 2^32 as the real count does. On the real clock, starts the set
// clock from the current reading.
void AdvanceTick(DWORD milliseconds);
// From now on every GetTickCount moves the set clock on by milliseconds after
// it has been read: the first read gives the value set, the next one that
// value plus milliseconds, and so on (0: the clock stands still). On the
// real clock, starts the set clock from the current reading.
void SetTickStepPerRead(DWORD milliseconds);

}  // namespace platform::testing
