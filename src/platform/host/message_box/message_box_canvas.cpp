/*
 * Draws into the box's pixel array. Fill clips a rectangle once and then writes whole rows, Frame
 * is built from four fills, and Blend checks and mixes a single pixel.
 */
#include "host/message_box/message_box_canvas.h"

namespace platform::message_box {

void Canvas::Fill(const BoxRect& rect, std::uint32_t rgb) {
  // A rectangle that misses the picture comes back with zero width or height, so nothing is
  // written.
  const BoxRect area = rect.Within(Bounds());
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::fill(row + area.x, row + area.x + area.width, rgb);
  }
}

void Canvas::Frame(const BoxRect& r, std::uint32_t rgb) {
  Fill({r.x, r.y, r.width, 1}, rgb);
  Fill({r.x, r.y + r.height - 1, r.width, 1}, rgb);
  Fill({r.x, r.y, 1, r.height}, rgb);
  Fill({r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

void Canvas::Blend(int x, int y, std::uint32_t rgb, unsigned coverage, const BoxRect& clip) {
  if (coverage == 0 || !clip.Contains(x, y) || !Bounds().Contains(x, y)) return;
  if (coverage > 255) coverage = 255;
  std::uint32_t& pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  std::uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned under = (pixel >> shift) & 0xFF, over = (rgb >> shift) & 0xFF;
    // Adding 127 rounds to nearest: 255 over 0 at coverage 128 gives (32640 + 127) / 255 = 128.
    const unsigned channel = (under * (255 - coverage) + over * coverage + 127) / 255;
    mixed |= channel << shift;
  }
  pixel = mixed;
}

}  // namespace platform::message_box
