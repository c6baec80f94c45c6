// The monitors an X screen is shown on.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace platform::x11 {

struct Monitor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The monitors of the display's default screen, the primary one first (the
// one the desktop calls primary, else the first it lists). Xinerama's heads
// where Xinerama is active, else RandR's monitors, else the whole screen as
// one; never empty.
std::vector<Monitor> MonitorsOf(Display* display);

// The refresh rate of the screen in Hz as RandR reports it; 0 when it says
// none (Xvfb) or has no RandR.
int RefreshRateOf(Display* display);

}  // namespace platform::x11
