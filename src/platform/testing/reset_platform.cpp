#include "reset_platform.h"

#include "host/memory/memory_host.h"
#include "ddraw_controls.h"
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
  SetDirectDrawCallRecording(true);
  KeepPresentedFrames(true);
}

}  // namespace platform::testing
