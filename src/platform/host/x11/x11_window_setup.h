// Making the host's X windows with what window managers and desktop tools
// read from them: title, class, close protocol, no decorations, full screen
// above the panels, where the focus may go; and the few window requests the
// host makes besides.
#pragma once

#include "host/host.h"
#include "host/x11/x11_monitors.h"

#include <X11/Xlib.h>

namespace platform::x11 {

struct WindowSetup {
  struct Atoms {
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom netWmState = 0;
    Atom netWmStateFullscreen = 0;
    Atom netWmStateAbove = 0;
    Atom netWmPid = 0;
    Atom netActiveWindow = 0;
    Atom netWmBypassCompositor = 0;
    Atom motifWmHints = 0;
  };

  // The atoms, the hidden cursor and whether a window manager runs now
  // (WindowManagerRuns).
  static WindowSetup For(Display* display);

  // A top-level window at place. fullscreen: asks a window manager to show
  // it full screen above everything (without one, its place already is the
  // monitor); takesInput false: the window manager never gives it the
  // focus (the covers). Its background is black. Not yet shown.
  Window CreateTopLevel(const Monitor& place, const HostWindowRequest& request, bool fullscreen, bool takesInput);
  // A child of parent (another program's window) over the whole of it; 0
  // when parent is no window. It takes no input.
  Window CreateEmbedded(Window parent, const HostWindowRequest& request);

  // The pixel value of a colour on the default visual.
  unsigned long PixelOf(unsigned red, unsigned green, unsigned blue) const;
  void ShowCursor(Window window, bool visible) const;
  // Asks the window manager to activate the window (and raise it).
  void RequestActivation(Window window) const;

  Display* display = nullptr;
  Atoms atoms;
  bool windowManager = false;
  Cursor hiddenCursor = 0;

 private:
  void Describe(Window window, const HostWindowRequest& request, bool takesInput, bool cover);
};

}  // namespace platform::x11
