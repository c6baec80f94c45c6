// Changes of the screen while the host's windows show: a new mode, a
// monitor added or taken away, the screen's size changed (xrandr, a monitor
// plugged in). RandR tells the clients that ask; the root window's
// ConfigureNotify gives its new size.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

class ScreenChanges {
 public:
  // Asks the server for the notifications of the display's default screen.
  explicit ScreenChanges(Display* display);

  // Whether the event tells of such a change; Xlib's idea of the screen's
  // size (DisplayWidth, DisplayHeight) is brought up to date by it.
  bool Tells(XEvent& event) const;

 private:
  Display* display_;
  bool randr_ = false;
  int randrEvents_ = 0;
};

}  // namespace platform::x11
