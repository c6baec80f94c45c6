/*
 * Compares each frame with a kept copy of the previous one and lists the rectangles that differ. A
 * new size or palette colour makes the whole frame one rectangle; otherwise each band of rows is
 * compared cell by cell and neighbouring changed cells are joined. The copy is updated during the
 * comparison, so a change is reported once and the caller must show it then.
 */
#include "host/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace platform::desktop {
namespace {

std::uint32_t Colour(const PALETTEENTRY& entry) {
  return std::uint32_t{entry.peRed} | std::uint32_t{entry.peGreen} << 8 | std::uint32_t{entry.peBlue} << 16;
}

}  // namespace

// Leaves the state a full frame of zeros would, so the next Changed with this size and palette
// reports only cells holding a nonzero index.
void FrameDamage::StartFromBlank(int width, int height, const PALETTEENTRY* palette) {
  width_ = width;
  height_ = height;
  previous_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int i = 0; i < 256; ++i) colours_[i] = Colour(palette[i]);
}

const std::vector<FrameRect>& FrameDamage::Changed(const std::uint8_t* indices, int width, int height, int pitch,
                                                   const PALETTEENTRY* palette) {
  // The caller gets a reference to this member, so each call overwrites the previous result.
  changed_.clear();
  if (width <= 0 || height <= 0) return changed_;
  bool whole = width != width_ || height != height_;
  // There is no early exit: every colour must be stored even after a difference is found, or the
  // next frame would be compared with stale entries.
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
  static_assert(kCellColumns == 8, "a cell is compared as one 64-bit word");
  // Rounded up to count a partial last cell: width 20 gives 3 cells, 2 of them whole.
  const int cells = (width + kCellColumns - 1) / kCellColumns;
  const int wholeCells = width / kCellColumns;
  changedCells_.resize(static_cast<std::size_t>(cells));
  std::uint8_t* marks = changedCells_.data();
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    std::fill(changedCells_.begin(), changedCells_.end(), std::uint8_t{0});
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = indices + std::size_t(pitch) * y;
      std::uint8_t* kept = &previous_[stride * y];
      for (int cell = 0; cell < wholeCells; ++cell) {
        std::uint64_t now, before;
        std::memcpy(&now, row + 8 * cell, 8);
        std::memcpy(&before, kept + 8 * cell, 8);
        if (now == before) continue;
        std::memcpy(kept + 8 * cell, &now, 8);
        marks[cell] = 1;
      }
      if (wholeCells < cells) {
        // Compares only the leftover pixels, since a full 8 bytes would run past the row's width.
        const int x = wholeCells * kCellColumns;
        const int count = width - x;
        if (std::memcmp(row + x, kept + x, static_cast<std::size_t>(count)) != 0) {
          std::memcpy(kept + x, row + x, static_cast<std::size_t>(count));
          marks[wholeCells] = 1;
        }
      }
    }
    const bool any = std::find(changedCells_.begin(), changedCells_.end(), std::uint8_t{1}) != changedCells_.end();
    if (!any) continue;
    for (int cell = 0; cell < cells;) {
      if (!marks[cell]) {
        ++cell;
        continue;
      }
      // With width 20 and marks 0, 1, 1 the run covers cells 1 and 2: left is 8, right is min(20,
      // 24) = 20.
      const int first = cell;
      while (cell < cells && marks[cell]) ++cell;
      const int left = first * kCellColumns;
      const int right = std::min(width, cell * kCellColumns);
      changed_.push_back({left, top, right - left, bottom - top});
    }
  }
  return changed_;
}

}  // namespace platform::desktop
