/*
 * Both counts come from GDI's own bookkeeping; nothing is tracked here.
 */
#include "gdi_objects.h"

#include "gdi/gdi_objects.h"

namespace platform::testing {

int LiveBitmaps() { return gdi::CountLiveBitmaps(); }
int LiveDeviceContexts() { return gdi::CountLiveDcs(); }

}  // namespace platform::testing
