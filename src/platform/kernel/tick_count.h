// The clock behind GetTickCount, and the fake clock that tests set by hand.
#pragma once

#include <windows.h>

namespace platform {

// The milliseconds of CLOCK_MONOTONIC, cut to 32 bits: the count wraps from
// 2^32 - 1 to 0 exactly as the platform's does, and a difference of two
// readings taken as an unsigned 32-bit subtraction is the time between them.
DWORD MonotonicTick();

// The tick GetTickCount would give now, without counting as a read of the
// program's (the layer's own time stamps, such as MSG::time, use it).
DWORD CurrentTick();

// From now on GetTickCount returns tick (moved on by the step per read, if
// one is set) until it is set or advanced again.
void SetFakeTick(DWORD tick);
// Moves the fake clock on by milliseconds, wrapping at 2^32. With the real
// clock in use, the fake one starts from the real reading.
void AdvanceFakeTick(DWORD milliseconds);
// The fake clock moves on by milliseconds after every GetTickCount, so that
// each read sees a later tick than the one before (0: it stands still). With
// the real clock in use, the fake one starts from the real reading.
void SetFakeTickStepPerRead(DWORD milliseconds);
// GetTickCount follows the monotonic clock again and the step per read is
// dropped (a fresh process's state).
void UseRealTick();
bool FakeTickInUse();

}  // namespace platform
