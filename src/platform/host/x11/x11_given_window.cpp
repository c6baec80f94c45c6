/*
 * Picks the X window to draw in, puts a child window over it and keeps that child in step with it.
 * Events only note a size in the window table or queue a close; FollowGivenSizes sends the resizes
 * afterwards, so it runs once the waiting events have gone through FollowGivenWindows.
 */
#include "host/x11/x11_given_window.h"

#include <algorithm>
#include <cstdio>

namespace platform::x11 {

Window GivenWindow(Display* display, const desktop::DrawTarget& target) {
  return target.window != 0 ? target.window : DefaultRootWindow(display);
}

bool GivenWindowSize(Display* display, Window given, int& width, int& height) {
  XWindowAttributes attributes{};
  // On failure width and height keep the caller's values.
  if (!XGetWindowAttributes(display, given, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

Window EmbedIn(WindowSetup& setup, Window given, const HostWindowRequest& request) {
  const Window xid = setup.CreateEmbedded(given, request);
  if (xid == 0) std::fprintf(stderr, "quorvalin: there is no window 0x%lx to draw in\n", given);
  return xid;
}

void FollowGivenWindows(WindowTable& windows, const XEvent& event, std::deque<InputEvent>& out) {
  switch (event.type) {
    case ConfigureNotify:
      for (auto& [id, window] : windows.All()) {
        // A later size overwrites an earlier one. The floor of 1 keeps a noted width apart from 0,
        // which means nothing is noted: 0 by 300 becomes 1 by 300.
        if (window.embedded && window.parent == event.xconfigure.window)
          window.followSize = {std::max(event.xconfigure.width, 1), std::max(event.xconfigure.height, 1)};
      }
      break;
    case DestroyNotify:
      for (auto& [id, window] : windows.All()) {
        // The entry stays in the table, so a second matching event queues another CloseRequest for
        // the same id.
        if (window.embedded &&
            (window.parent == event.xdestroywindow.window || window.xid == event.xany.window)) {
          // The window we drew in is gone, and ours with it.
          out.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, id));
        }
      }
      break;
    default:
      break;
  }
}

void FollowGivenSizes(Display* display, WindowTable& windows) {
  for (auto& [id, window] : windows.All()) {
    if (window.followSize.width == 0) continue;
    // The other program's window changed size: ours follows it.
    XResizeWindow(display, window.xid, static_cast<unsigned>(window.followSize.width),
                  static_cast<unsigned>(window.followSize.height));
    // Without this reset every later call would send the same resize again.
    window.followSize = {};
  }
}

}  // namespace platform::x11
