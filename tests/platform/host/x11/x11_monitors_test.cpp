// The refresh rate read from a mode's timings (Xlib's macros come after
// GoogleTest's names).
#include <gtest/gtest.h>

#include "host/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

TEST(ModeRefreshRate, IsTheDotClockOverTheWholeFrame) {
  struct Case {
    const char* label;
    unsigned long dotClock;
    unsigned hTotal;
    unsigned vTotal;
    unsigned long flags;
    double rate;
  } const cases[] = {
      {"640x480 at 59.94", 25'175'000, 800, 525, 0, 59.94},
      {"1280x720 at 144", 197'000'000, 1760, 778, 0, 143.87},
      {"1280x720 at 75", 95'750'000, 1696, 754, 0, 74.87},
      {"interlaced 1080: each field a refresh", 74'250'000, 2200, 1125, RR_Interlace, 60.0},
      {"double-scanned 320x240: each line twice", 12'587'500, 400, 262, RR_DoubleScan, 60.05},
      {"no dot clock", 0, 800, 525, 0, 0},
      {"no horizontal total", 25'175'000, 0, 525, 0, 0},
      {"no vertical total", 25'175'000, 800, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(ModeRefreshRate(c.dotClock, c.hTotal, c.vTotal, c.flags), c.rate, 0.01);
  }
}

}  // namespace
}  // namespace platform::x11
