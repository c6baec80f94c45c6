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

// The parts of monitor m that primary does not overlap, as up to four
// rectangles (above, below, left and right of it): what a cover over m must
// cover without hiding anything of primary (a mirror larger than primary
// shows primary's picture in its corner). m itself when they do not meet.
std::vector<Monitor> OutsideOf(const Monitor& m, const Monitor& primary);

// The refresh rate in Hz of the mode the primary output (else the first
// output that shows anything) shows now, read from the server's current
// configuration without making it probe its outputs again; 0 when it says
// none (Xvfb) or has no RandR 1.3.
double RefreshRateOf(Display* display);

// The rate of a mode's timings: dot clock over the pixels of a whole frame,
// a double-scanned mode sending each line twice, an interlaced one half the
// lines per refresh. 0 for timings that make no rate.
double ModeRefreshRate(unsigned long dotClock, unsigned hTotal, unsigned vTotal, unsigned long modeFlags);

}  // namespace platform::x11
