/*
 * Selects the root window's structure events and, where present, RandR's, then picks them out of
 * the events the caller passes to Tells.
 */
#include "host/x11/x11_screen_changes.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {

ScreenChanges::ScreenChanges(Display* display) : display_(display) {
  const Window root = DefaultRootWindow(display);
  int error = 0;
  randr_ = XRRQueryExtension(display, &randrEvents_, &error);
  if (randr_)
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // XSelectInput replaces this client's whole mask for the window, so the present one is read
  // first and kept.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  // Adds to what this connection already hears from the root window.
  XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
}

bool ScreenChanges::Tells(XEvent& event) const {
  if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(display_)) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  if (!randr_) return false;
  if (event.type == randrEvents_ + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  // RRNotify carries CRTC and output changes, which do not give Xlib a new screen size.
  return event.type == randrEvents_ + RRNotify;
}

}  // namespace platform::x11
