// The platform's modal message box on a Wayland compositor: the layer's own
// picture of the box (message_box/message_box.h) in an xdg-shell toplevel of
// its own size (over the saver's covers, an overlay layer surface in the
// middle of the first output, which takes the keyboard), answered by the box's rule from the seat's input on it.
// The host runs the modal wait; this is the box's window: its surface, its
// picture in a wl_shm buffer, drawn again when the button shows pressed or
// released. No dialog program is ever started.
#pragma once

#include "host/message_box/message_box.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/shm_buffer.h"
#include "host/wayland/wayland_connection.h"

#include <windows.h>

#include <memory>
#include <string>

namespace platform::wayland {

class MessageBoxWindow {
 public:
  // over: the output whose cover the box must show above (null: none).
  MessageBoxWindow(Connection& connection, const Output* over, message_box::MessageBoxPicture picture,
                   const std::string& caption, OutputSurface::Listener& listener);

  OutputSurface& Surface() { return surface_; }
  const message_box::MessageBoxPicture& Picture() const { return picture_; }
  // The box as drawn again (the button pressed or let up).
  void Redraw(message_box::MessageBoxPicture picture);
  // Puts the picture on the surface once it is configured (and again after
  // each Redraw).
  void Show();

 private:
  Connection& connection_;
  message_box::MessageBoxPicture picture_;
  OutputSurface surface_;
  std::unique_ptr<ShmBuffer> shown_;
  bool due_ = true;
};

}  // namespace platform::wayland
