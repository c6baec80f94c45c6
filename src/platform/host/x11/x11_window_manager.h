// What the host's windows and the message box alike ask of a window manager
// and, where none runs, of the server: whether one runs (before they count
// on one to activate a window or to pass the keyboard on), the close
// protocol, activation, and taking the keyboard.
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

// The close protocol every window of ours speaks: a window manager's close
// button arrives as a WM_PROTOCOLS client message naming WM_DELETE_WINDOW.
struct DeleteWindowProtocol {
  Atom wmProtocols = None;
  Atom wmDeleteWindow = None;

  // Both atoms, in one round trip.
  static DeleteWindowProtocol Of(Display* display);
  // Tells window managers that the window speaks it (WM_PROTOCOLS).
  void AnnounceOn(Display* display, Window window) const;
  // Whether the message is a request to close; never while the atoms are
  // unknown.
  bool IsCloseRequest(const XClientMessageEvent& message) const;
};

// Asks the window manager of this root window to activate the window (raise
// it and give it the keyboard), as an application asks (_NET_ACTIVE_WINDOW);
// current: our window active now, or 0.
void RequestActivation(Display* display, Window root, Window window, Window current = 0);

// Whether the window is viewable: mapped, and all its ancestors too. False
// for a window that is gone.
bool Viewable(Display* display, Window window);

// Gives the window the keyboard if it is viewable (before that the server
// would refuse the request; under a window manager a window becomes viewable
// a little after it is mapped). Whether it was.
bool FocusIfViewable(Display* display, Window window);

}  // namespace platform::x11
