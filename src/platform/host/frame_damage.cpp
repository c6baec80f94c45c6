#include "host/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace platform::desktop {
namespace {

std::uint32_t Colour(const PALETTEENTRY& entry) {
  return std::uint32_t{entry.peRed} | std::uint32_t{entry.peGreen} << 8 | std::uint32_t{entry.peBlue} << 16;
}

// Whether the cell's bytes of two rows differ.
bool CellDiffers(const std::uint8_t* a, const std::uint8_t* b, int count) {
  if (count == 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x != y;
  }
  return std::memcmp(a, b, static_cast<std::size_t>(count)) != 0;
}

}  // namespace

void FrameDamage::StartFromBlank(int width, int height, const PALETTEENTRY* palette) {
  width_ = width;
  height_ = height;
  previous_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int i = 0; i < 256; ++i) colours_[i] = Colour(palette[i]);
}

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
  const int cells = (width + kCellColumns - 1) / kCellColumns;
  changedCells_.resize(static_cast<std::size_t>(cells));
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    std::fill(changedCells_.begin(), changedCells_.end(), false);
    bool any = false;
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = indices + std::size_t(pitch) * y;
      std::uint8_t* kept = &previous_[stride * y];
      for (int cell = 0; cell < cells; ++cell) {
        const int x = cell * kCellColumns;
        const int count = std::min(kCellColumns, width - x);
        if (!CellDiffers(row + x, kept + x, count)) continue;
        std::memcpy(kept + x, row + x, static_cast<std::size_t>(count));
        changedCells_[static_cast<std::size_t>(cell)] = true;
        any = true;
      }
    }
    if (!any) continue;
    for (int cell = 0; cell < cells;) {
      if (!changedCells_[static_cast<std::size_t>(cell)]) {
        ++cell;
        continue;
      }
      const int first = cell;
      while (cell < cells && changedCells_[static_cast<std::size_t>(cell)]) ++cell;
      const int left = first * kCellColumns;
      const int right = std::min(width, cell * kCellColumns);
      changed_.push_back({left, top, right - left, bottom - top});
    }
  }
  return changed_;
}

}  // namespace platform::desktop
