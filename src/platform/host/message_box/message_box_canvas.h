// The box's pixels while it is drawn: rectangles filled, coverage blended,
// everything clipped to the picture, so no drawing step can write outside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::message_box {

struct BoxRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  // The part of both; empty (zero width or height) when they do not meet.
  BoxRect Within(const BoxRect& other) const {
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    const int right = std::min(x + width, other.x + other.width), bottom = std::min(y + height, other.y + other.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
};

class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t rgb)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgb) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  BoxRect Bounds() const { return {0, 0, width_, height_}; }
  std::vector<std::uint32_t> TakePixels() { return std::move(pixels_); }

  void Fill(const BoxRect& rect, std::uint32_t rgb);
  // The outline one pixel wide just inside rect.
  void Frame(const BoxRect& rect, std::uint32_t rgb);
  // rgb over the pixel with coverage 0 (none) to 255 (all); nothing outside
  // clip or the picture.
  void Blend(int x, int y, std::uint32_t rgb, unsigned coverage, const BoxRect& clip);

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace platform::message_box
