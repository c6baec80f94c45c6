// The host the real program runs on, chosen from its environment:
//
// - a window to draw in (--window-id, or --root with XSCREENSAVER_WINDOW,
//   desktop/draw_target.h): always the X11 host (x11/x11_host.h), since
//   those are X hosts' windows;
// - else a Wayland compositor that WAYLAND_DISPLAY names (or that handed
//   down a connection in WAYLAND_SOCKET) and that answers, with a seat or
//   an output: the Wayland host (wayland/wayland_host.h), even where DISPLAY
//   is set too, as in every Wayland session that runs Xwayland. With
//   WAYLAND_DISPLAY unset no socket is tried, not even wayland-0 in
//   XDG_RUNTIME_DIR: a compositor there may be another session's;
// - else an X display ($DISPLAY) that opens: the X11 host;
// - else the X11 host all the same, which says on standard error why there
//   is no display when the program first needs one: which of DISPLAY and
//   WAYLAND_DISPLAY is unset, which X display does not open, and what the
//   compositor WAYLAND_DISPLAY names lacks (none listens there, it does not
//   answer, it ended the connection with a protocol error, it has neither
//   seat nor output).
//
// QUORVALIN_HOST forces the choice: "x11" the X11 host whatever compositor
// there is, "wayland" the Wayland host or, when the compositor cannot be
// used, the reason on standard error (no X display is tried); any other
// value is ignored.
//
// main() catches SIGTERM, SIGINT and SIGHUP (desktop/close_signals.h) before
// the choice, so a signal while a display is still being asked becomes the
// chosen host's close request.
#pragma once

#include "host/host.h"

#include <memory>

namespace platform {

std::unique_ptr<Host> CreateDesktopHost(int argc, const char* const* argv);

}  // namespace platform
