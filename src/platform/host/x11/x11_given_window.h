// Drawing in a window of another program (draw_target.h), as screen-saver
// frameworks and their settings previews ask: that window is the saver's
// desktop, and our window covering it becomes a child of it that follows
// its size and ends with it. It takes no input and never the focus (the
// other program owns both and ends the saver with a signal).
#pragma once

#include "host/desktop/draw_target.h"
#include "host/host.h"
#include "host/x11/x11_window_setup.h"
#include "host/x11/x11_window_table.h"

#include <X11/Xlib.h>

#include <deque>

namespace platform::x11 {

// The window given to draw in: the target's, or the root window when the
// target names none.
Window GivenWindow(Display* display, const desktop::DrawTarget& target);

// The given window's size, the saver's desktop; false when it is gone.
bool GivenWindowSize(Display* display, Window given, int& width, int& height);

// Our window over the whole of the given one, as its child; 0, said once on
// standard error, when there is no such window.
Window EmbedIn(WindowSetup& setup, Window given, const HostWindowRequest& request);

// Follows the given windows through an event of the server's: a new size of
// one is noted for ours in it (FollowGivenSizes acts on it); when it or ours
// in it is destroyed, ours is closed (a CloseRequest for its id, put on
// out). Events about other windows change nothing here.
void FollowGivenWindows(WindowTable& windows, const XEvent& event, std::deque<InputEvent>& out);

// Each of our windows in a given window takes the last size noted for it,
// once for a whole burst of sizes (a window dragged, or resized by another
// client in a loop).
void FollowGivenSizes(Display* display, WindowTable& windows);

}  // namespace platform::x11
