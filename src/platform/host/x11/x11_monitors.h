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

// The monitors that need a window of their own, from those the server
// lists (primary: the index of the one the desktop calls primary, or -1 for
// none): the primary first, the others in the order listed; none without
// pixels, and none lying inside one already chosen (a clone, or heads laid
// over each other, shows part of that one's picture). Empty when none is
// left.
std::vector<Monitor> MonitorsToCover(std::vector<Monitor> listed, int primary);

// The refresh rate of the screen in Hz as RandR reports it; 0 when it says
// none (Xvfb) or has no RandR.
int RefreshRateOf(Display* display);

}  // namespace platform::x11
