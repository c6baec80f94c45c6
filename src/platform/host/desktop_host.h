// The host the real program runs on, chosen from its environment:
//
// - an X display ($DISPLAY) that opens: the X11 host (x11/x11_host.h);
// - else a Wayland compositor ($WAYLAND_DISPLAY) that answers and has a
//   seat (wayland/wayland_probe.h; SDL's start-up crashes on one without), or
//   SDL_VIDEODRIVER naming a driver: the SDL2 host (sdl/sdl_host.h), loaded
//   from its module (sdl/host_module.h), which shows the window there;
// - else the X11 host all the same, which says on standard error why there
//   is no display when the program first needs one: which of DISPLAY and
//   WAYLAND_DISPLAY is unset, which X display does not open, which Wayland
//   socket has no compositor or one without a seat.
//
// SDL_VIDEODRIVER naming a driver other than x11 always chooses the SDL2
// host. Where to draw comes from the command line and XSCREENSAVER_WINDOW
// (desktop/draw_target.h); only the X11 host can draw in another program's window.
//
// main() catches SIGTERM, SIGINT and SIGHUP (desktop/close_signals.h) before the
// choice, so a signal while a display is still being asked becomes the
// chosen host's close request.
#pragma once

#include "host/host.h"

#include <memory>

namespace platform {

std::unique_ptr<Host> CreateDesktopHost(int argc, const char* const* argv);

}  // namespace platform
