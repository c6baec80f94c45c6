#include "reset_platform.h"

#include "host/host_memory.h"
#include "kernel/call_log.h"
#include "reset.h"

namespace platform::testing {

void ResetPlatform() {
  // The parts drop their state first, so that nothing of it reaches the new
  // host.
  ResetDirectDrawState();
  ResetGdiState();
  ResetUserState();
  ResetKernelState();
  InstallHost(CreateMemoryHost());
  SetCallLogEnabled(true);
}

}  // namespace platform::testing
