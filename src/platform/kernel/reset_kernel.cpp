/*
 * Puts clock, generator and call log back; srand logs itself, so clearing comes last.
 */
#include <cstdlib>

#include "kernel/call_log.h"
#include "kernel/tick_count.h"
#include "reset.h"

namespace platform {

void ResetKernelState() {
  UseRealTick();
  std::srand(1);
  SetCallLogEnabled(false);
  ClearCallLog();
}

}  // namespace platform
