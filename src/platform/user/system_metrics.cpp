// GetSystemMetrics: the screen's size is the host desktop's.
#include "host/host.h"
#include "kernel/call_log.h"

// Metrics other than the screen's size are not provided and give 0, as the
// platform answers for an unknown index.
int WINAPI GetSystemMetrics(int nIndex) {
  platform::LoggedCall call("GetSystemMetrics(%d)", nIndex);
  int value = 0;
  if (nIndex == SM_CXSCREEN) value = platform::CurrentHost().DesktopWidth();
  if (nIndex == SM_CYSCREEN) value = platform::CurrentHost().DesktopHeight();
  call.Append("=%d", value);
  return value;
}
