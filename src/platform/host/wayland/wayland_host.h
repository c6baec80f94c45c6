// The host on a Wayland compositor, over libwayland-client: the saver's
// window as one surface a output (wayland/output_surface.h: overlay layer
// surfaces where wlr-layer-shell is offered, else full-screen toplevels),
// the picture on the first output and black on the others, following the
// outputs as they come and go; the frames through the shared picture
// pipeline into wl_shm buffers (surface_picture.h), committed only when the
// compositor has asked for the next frame; the seat's input as on X
// (wayland_seat.h); message boxes drawn by the layer (message_box/) in a
// toplevel of their own; the window directory keyed by the compositor's
// socket.
//
// Frames keep the platform's 60 a second on the monotonic clock whatever
// the outputs' refresh, so the saver's motion steps as it does on X; a
// frame arriving while the compositor has not yet shown the last one waits
// (its changes kept) for the frame callback, and a surface shown nowhere
// holds back no input, no close signal and no frame of the program.
//
// The compositor gone (the connection lost or ended by a protocol error)
// ends the program with 0 after one line on standard error, as the X host
// does when its server goes.
#pragma once

#include "host/host.h"
#include "host/wayland/wayland_connection.h"

#include <memory>

namespace platform::wayland {

// Takes the connection that the start-up's question opened.
std::unique_ptr<Host> CreateWaylandHost(std::unique_ptr<Connection> connection);

}  // namespace platform::wayland
