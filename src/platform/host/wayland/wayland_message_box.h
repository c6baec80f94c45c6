// The platform's modal message box on a Wayland compositor: the layer's
// own picture of the box (message_box/message_box.h) in an xdg-shell
// toplevel of its own, answered by its rule from the seat's input on it,
// while the rest of the program waits (a close signal ends the wait, and
// the box answers 0). No dialog program is ever started.
#pragma once

#include "host/wayland/wayland_connection.h"

#include <windows.h>

namespace platform::wayland {

// IDOK when answered, 0 when it could not be shown (said on standard
// error) or a close signal came.
int ShowWaylandMessageBox(Connection& connection, const char* text, const char* caption, UINT style);

}  // namespace platform::wayland
