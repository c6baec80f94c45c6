#include "host/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace platform::desktop {
namespace {

std::uint32_t Colour(const PALETTEENTRY& entry) {
  return std::uint32_t{entry.peRed} | std::uint32_t{entry.peGreen} << 8 | std::uint32_t{entry.peBlue} << 16;
}

// The first and last columns where two rows differ; false when equal.
bool RowDifference(const std::uint8_t* a, const std::uint8_t* b, int width, int& first, int& last) {
  int left = 0;
  // Eight bytes at a time; most rows are equal or differ in a short run.
  while (left + 8 <= width) {
    std::uint64_t x, y;
    std::memcpy(&x, a + left, 8);
    std::memcpy(&y, b + left, 8);
    if (x != y) break;
    left += 8;
  }
  while (left < width && a[left] == b[left]) ++left;
  if (left == width) return false;
  int right = width - 1;
  while (right >= 8 + left) {
    std::uint64_t x, y;
    std::memcpy(&x, a + right - 7, 8);
    std::memcpy(&y, b + right - 7, 8);
    if (x != y) break;
    right -= 8;
  }
  while (a[right] == b[right]) --right;
  first = left;
  last = right;
  return true;
}

}  // namespace

const std::vector<FrameRect>& FrameDamage::Changed(const std::uint8_t* indices, int width, int height, int pitch,
                                                   const PALETTEENTRY* palette) {
  changed_.clear();
  if (width <= 0 || height <= 0) return changed_;
  bool whole = width != width_ || height != height_;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t colour = Colour(palette[i]);
    if (colour != colours_[i]) whole = true;
    colours_[i] = colour;
  }
  const std::size_t stride = static_cast<std::size_t>(width);
  if (whole) {
    width_ = width;
    height_ = height;
    previous_.resize(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) std::memcpy(&previous_[stride * y], indices + std::size_t(pitch) * y, stride);
    changed_.push_back({0, 0, width, height});
    return changed_;
  }
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    int left = width;
    int right = -1;
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = indices + std::size_t(pitch) * y;
      std::uint8_t* kept = &previous_[stride * y];
      int first = 0;
      int last = 0;
      if (!RowDifference(row, kept, width, first, last)) continue;
      left = std::min(left, first);
      right = std::max(right, last);
      std::memcpy(kept + first, row + first, static_cast<std::size_t>(last - first + 1));
    }
    if (right >= left) changed_.push_back({left, top, right - left + 1, bottom - top});
  }
  return changed_;
}

}  // namespace platform::desktop
