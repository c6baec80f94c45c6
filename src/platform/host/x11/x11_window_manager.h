// Whether a window manager runs: the one test the host and the message box
// both make before they count on one (to activate a window, to pass the
// keyboard on).
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Whether a window manager that follows the desktop conventions runs on the
// screen of this root window: the root's _NET_SUPPORTING_WM_CHECK names a
// window whose own _NET_SUPPORTING_WM_CHECK names itself. A manager that
// ended leaves the root's property behind, naming a window that went with
// it: then none runs. Its own X errors (that window gone) reach no error
// handler of the caller's.
bool WindowManagerRuns(Display* display, Window root);

}  // namespace platform::x11
