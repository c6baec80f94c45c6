/*
 * Copies a message box's picture into a shared-memory buffer and shows it on the box's surface. A
 * due flag, set from the start, says the picture still has to go out: Redraw swaps in a new
 * picture, sets the flag and tries Show at once. Show does nothing until the surface is configured
 * and leaves the flag set, so it has to be called again after the configure.
 */
#include "host/wayland/wayland_message_box.h"

#include <algorithm>
#include <utility>

namespace platform::wayland {

MessageBoxWindow::MessageBoxWindow(Connection& connection, const Output* over,
                                   message_box::MessageBoxPicture picture, const std::string& caption,
                                   OutputSurface::Listener& listener)
    : connection_(connection),
      picture_(std::move(picture)),
      surface_(connection, connection.LayerShell() != nullptr ? over : nullptr, picture_.width, picture_.height,
               caption, "quorvalin", listener) {}

void MessageBoxWindow::Redraw(message_box::MessageBoxPicture picture) {
  // The surface was made with the first picture's width and height, so a picture of another size
  // is dropped.
  if (picture.width != picture_.width || picture.height != picture_.height) return;
  picture_ = std::move(picture);
  due_ = true;
  Show();
}

void MessageBoxWindow::Show() {
  if (!due_ || !surface_.Configured()) return;
  // The picture's pixels are 0x00RRGGBB, wl_shm's XRGB8888 as they are.
  std::unique_ptr<ShmBuffer> buffer = ShmBuffer::Make(connection_.Shm(), picture_.width, picture_.height);
  // Returning here keeps due_ set, so a later Show tries again. A 300 by 100 box needs 30000
  // pixels; with fewer, the copy would read past the end.
  if (!buffer || picture_.pixels.size() < static_cast<std::size_t>(picture_.width) * picture_.height) return;
  std::copy(picture_.pixels.begin(), picture_.pixels.begin() + static_cast<std::ptrdiff_t>(picture_.width) * picture_.height,
            buffer->Pixels());
  wl_surface_attach(surface_.Surface(), buffer->Buffer(), 0, 0);
  wl_surface_damage(surface_.Surface(), 0, 0, picture_.width, picture_.height);
  wl_surface_commit(surface_.Surface());
  buffer->Attached();
  // The one shown before goes now that the compositor has the new one.
  shown_ = std::move(buffer);
  due_ = false;
}

}  // namespace platform::wayland
