// Whether the Wayland compositor the environment names answers, asked once
// at start-up to choose the host (desktop_host.h). The connection that shows
// it answers is the one the Wayland host goes on with.
#pragma once

#include "host/wayland/wayland_connection.h"

#include <memory>
#include <string>

namespace platform::desktop {

struct WaylandFinding {
  enum class Kind {
    Usable,          // it answers and has a seat or outputs
    NotNamed,        // WAYLAND_DISPLAY is unset or empty (and nothing was handed down)
    NoCompositor,    // nothing listens at the socket
    NoAnswer,        // it does not answer within a few seconds
    ProtocolError,   // it ended the connection for a protocol error
    ConnectionLost,  // it ended the connection otherwise
    Interrupted,     // a close signal came while it was asked
    NothingToShow,   // it answers but has neither a seat nor an output
  };
  Kind kind = Kind::NotNamed;
  // The socket as a user finds it: $WAYLAND_DISPLAY when it is a path,
  // else $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.
  std::string socket;
  std::string failure;  // the protocol error, in words
  std::unique_ptr<wayland::Connection> connection;  // when usable
};

// How long the compositor has to answer.
inline constexpr int kWaylandAnswerTimeoutMs = 5000;

// Connects (WAYLAND_DISPLAY, or WAYLAND_SOCKET handed down; never a default
// socket), reads the compositor's globals, and keeps the connection when it
// can show the saver. A signal that is no close signal does not cut the
// wait short.
WaylandFinding ProbeWayland(int timeoutMs = kWaylandAnswerTimeoutMs);

// The line a user reads when the compositor cannot show the saver (empty
// for a usable one), without the program's name.
std::string WaylandUnusable(const WaylandFinding& finding);

}  // namespace platform::desktop
