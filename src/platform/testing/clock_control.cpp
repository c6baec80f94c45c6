/*
 * Each call passes straight to the kernel's fake tick, which holds the clock's state; nothing is
 * kept here.
 */
#include "clock_control.h"

#include "kernel/tick_count.h"

namespace platform::testing {

void SetTick(DWORD tick) { SetFakeTick(tick); }
void AdvanceTick(DWORD milliseconds) { AdvanceFakeTick(milliseconds); }
void SetTickStepPerRead(DWORD milliseconds) { SetFakeTickStepPerRead(milliseconds); }

}  // namespace platform::testing
