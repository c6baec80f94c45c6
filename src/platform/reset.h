// Every part of the layer keeps process-wide state, as the platform does.
// Tests put each part back to a fresh process's state through these.
#pragma once

namespace platform {
void ResetKernelState();
void ResetUserState();
void ResetGdiState();
void ResetDirectDrawState();
}  // namespace platform
