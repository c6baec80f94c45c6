// Whether the Wayland compositor the environment names can show the saver,
// asked before SDL starts: SDL's Wayland start-up crashes on a compositor
// with no seat (weston's headless back end), and says only its driver's
// name when there is no compositor at all.
#pragma once

#include <string>

namespace platform::desktop {

struct WaylandFinding {
  enum class Kind {
    Usable,        // it answers and has a seat (a keyboard or pointer to end the saver with)
    NoCompositor,  // nothing listens at the socket
    NoAnswer,      // it does not answer within a few seconds
    NoLibrary,     // the system has no Wayland client library
    NoSeat,        // it answers but has no seat
  };
  Kind kind = Kind::NoCompositor;
  // The socket as a user finds it: $WAYLAND_DISPLAY when it is a path,
  // else $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY (wayland-0 when unset).
  std::string socket;
};

// Connects (libwayland-client, loaded for the question only, with the
// environment's WAYLAND_DISPLAY and XDG_RUNTIME_DIR), reads the
// compositor's globals and disconnects. A
// connection the compositor handed down (WAYLAND_SOCKET) is not used up
// here: it counts as usable.
WaylandFinding ProbeWayland();

// The line a user reads when the compositor cannot show the saver (empty
// for a usable one), without the program's name.
std::string WaylandUnusable(const WaylandFinding& finding);

}  // namespace platform::desktop
