// GDI's objects as tests count them, to see a bitmap or a device context
// that a program made and never gave back. platform::ResetGdiState() frees
// them all.
#pragma once

namespace platform::testing {

// Bitmaps alive now: loaded or made and not yet deleted. The default bitmap
// that every memory DC starts with is the platform's own and not counted.
int LiveBitmaps();
// Device contexts alive now: memory DCs not yet deleted, and the DCs over
// DirectDraw surfaces not yet released.
int LiveDeviceContexts();

}  // namespace platform::testing
