/*
 * Finds what changed between two 8-bit frames by holding each new frame against a kept copy, eight
 * rows at a time. For each band, CompareBand fills per-cell masks and refreshes the copy. Changed
 * turns runs of marked cells into cell-aligned rectangles and into tight boxes, and JoinBand
 * merges the tight ones into two lists with separate costs. Since comparing also updates the copy,
 * a difference is found only once, and the lists are rebuilt by the next call to Changed.
 */
#include "host/picture/frame_damage.h"

#include "host/picture/band_comparison.h"
#include "host/picture/vector_width.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::desktop {
namespace {

// Leaves peFlags out, so a palette that differs only there compares equal.
std::uint32_t Colour(const PALETTEENTRY& entry) {
  return std::uint32_t{entry.peRed} | std::uint32_t{entry.peGreen} << 8 | std::uint32_t{entry.peBlue} << 16;
}

std::int64_t Area(const FrameRect& r) { return std::int64_t{r.width} * r.height; }

FrameRect Hull(const FrameRect& a, const FrameRect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// Edges are half-open: boxes that merely touch do not intersect.
bool Intersect(const FrameRect& a, const FrameRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool OverlapAcross(const FrameRect& a, const FrameRect& b) { return a.x < b.x + b.width && b.x < a.x + a.width; }

}  // namespace

void FrameDamage::StartFromBlank(int width, int height, const PALETTEENTRY* palette) {
  width_ = width;
  height_ = height;
  // With size and palette matching, the next Changed compares against these zeros and reports just
  // the pixels whose index is not 0.
  previous_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int i = 0; i < 256; ++i) colours_[i] = Colour(palette[i]);
}

// Compares rows [top, top + rows) of the frame with the kept copy along
// each row, 32 columns a step where the processor has AVX2 and 16 where it
// has not, with no branch on the pixels, and keeps them anew.
void FrameDamage::CompareBand(const std::uint8_t* indices, int pitch, int top, int rows) {
  static_assert(kCellColumns == 8 && kBandRows == 8, "a cell's columns and the band's rows fit in a byte");
  const BandRows band{indices + static_cast<std::ptrdiff_t>(pitch) * top, pitch,
                      &previous_[static_cast<std::size_t>(width_) * static_cast<std::size_t>(top)], width_, rows};
  if (simd::WideVectors()) {
    CompareBandAvx2(band, cellColumns_.data(), cellRows_.data());
  } else {
    CompareBandSse2(band, cellColumns_.data(), cellRows_.data());
  }
}

const std::vector<FrameRect>& FrameDamage::Changed(const std::uint8_t* indices, int width, int height, int pitch,
                                                   const PALETTEENTRY* palette) {
  changed_.clear();
  joined_.Clear();
  reported_.Clear();
  // An empty frame leaves the kept copy, size and palette as they were.
  if (width <= 0 || height <= 0) return changed_;
  // Forget sets width_ to 0, which no width reaching this line equals, so it forces the whole
  // frame.
  bool whole = width != width_ || height != height_;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t colour = Colour(palette[i]);
    // No early exit on a difference: all 256 colours must be stored for the next comparison.
    if (colour != colours_[i]) whole = true;
    colours_[i] = colour;
  }
  const std::size_t stride = static_cast<std::size_t>(width);
  if (whole) {
    width_ = width;
    height_ = height;
    previous_.resize(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(&previous_[stride * y], indices + static_cast<std::ptrdiff_t>(pitch) * y, stride);
    changed_.push_back({0, 0, width, height});
    joined_.boxes.push_back({0, 0, width, height});
    if (reported_.cost >= 0) reported_.boxes.push_back({0, 0, width, height});
    return changed_;
  }
  // Rounded up: a width of 20 gives 3 cells, the last covering columns 16 to 19.
  const int cells = (width + kCellColumns - 1) / kCellColumns;
  // One more than the cells, so that a step of two never writes past them.
  cellColumns_.resize(static_cast<std::size_t>(cells) + 1);
  cellRows_.resize(static_cast<std::size_t>(cells) + 1);
  for (int top = 0; top < height; top += kBandRows) {
    const int rows = std::min(kBandRows, height - top);
    CompareBand(indices, pitch, top, rows);
    runs_.clear();
    for (int cell = 0; cell < cells;) {
      if (cellColumns_[static_cast<std::size_t>(cell)] == 0) {
        ++cell;
        continue;
      }
      const int first = cell;
      int tightLeft = width, tightRight = -1, tightTop = height, tightBottom = -1;
      for (; cell < cells && cellColumns_[static_cast<std::size_t>(cell)] != 0; ++cell) {
        const unsigned columns = cellColumns_[static_cast<std::size_t>(cell)];
        const unsigned changedRows = cellRows_[static_cast<std::size_t>(cell)];
        // The lowest and highest set bits give the run's outer pixels. In cell 2, a mask of
        // 00011000 gives left 16 + 3 = 19 and right 16 + 31 - 27 = 20.
        tightLeft = std::min(tightLeft, cell * kCellColumns + std::countr_zero(columns));
        tightRight = std::max(tightRight, cell * kCellColumns + 31 - std::countl_zero(columns));
        tightTop = std::min(tightTop, top + std::countr_zero(changedRows));
        tightBottom = std::max(tightBottom, top + 31 - std::countl_zero(changedRows));
      }
      const int left = first * kCellColumns;
      const int right = std::min(width, cell * kCellColumns);
      changed_.push_back({left, top, right - left, rows});
      runs_.push_back({tightLeft, tightTop, tightRight - tightLeft + 1, tightBottom - tightTop + 1});
    }
    JoinBand(runs_, joined_);
    if (reported_.cost >= 0) JoinBand(runs_, reported_);
  }
  const auto inOrder = [](const FrameRect& a, const FrameRect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  // Tight tops vary within a band and joining can move a box's corner, so the order is restored
  // here. Sorting invalidates the indices in open, so it has to wait until the last band is
  // joined.
  std::sort(joined_.boxes.begin(), joined_.boxes.end(), inOrder);
  std::sort(reported_.boxes.begin(), reported_.boxes.end(), inOrder);
  return changed_;
}

// Adds the band's runs to the joined boxes: side by side first, then each
// onto the one box above it that it alone meets, where either pays.
void FrameDamage::JoinBand(const std::vector<FrameRect>& runs, Joining& joining) {
  std::vector<FrameRect>& joined = joining.boxes;
  std::vector<int>& nextOpen = joining.nextOpen;
  const int cost = joining.cost;
  nextOpen.clear();
  std::vector<FrameRect>& boxes = joining.bandBoxes;
  boxes.clear();
  for (const FrameRect& box : runs) {
    if (!boxes.empty()) {
      const FrameRect hull = Hull(boxes.back(), box);
      // Runs come left to right, so only the last box can be a neighbour. At cost 10, 4x4 boxes at
      // x 0 and x 6 join, as 40 <= 16 + 16 + 10; at cost 0 they stay apart.
      if (Area(hull) <= Area(boxes.back()) + Area(box) + cost) {
        boxes.back() = hull;
        continue;
      }
    }
    boxes.push_back(box);
  }
  for (const FrameRect& box : boxes) {
    int above = -1;
    int meeting = 0;
    for (int open : joining.open) {
      if (!OverlapAcross(joined[static_cast<std::size_t>(open)], box)) continue;
      above = open;
      ++meeting;
    }
    bool join = meeting == 1;
    if (join) {
      const FrameRect& upper = joined[static_cast<std::size_t>(above)];
      // The count includes box itself, so 1 means that no other box of this band lies under upper.
      const int alsoBelow = static_cast<int>(std::count_if(
          boxes.begin(), boxes.end(), [&](const FrameRect& other) { return OverlapAcross(upper, other); }));
      const FrameRect hull = Hull(upper, box);
      join = alsoBelow == 1 && Area(hull) <= Area(upper) + Area(box) + cost;
      // The hull may still run into a box joined earlier. Boxes of this band not yet added need no
      // test: the hull spans just the columns of upper and box, which they do not share.
      for (std::size_t i = 0; join && i < joined.size(); ++i)
        if (static_cast<int>(i) != above && Intersect(joined[i], hull)) join = false;
      if (join) {
        // Replaced in place, so the indices held in open and nextOpen stay valid.
        joined[static_cast<std::size_t>(above)] = hull;
        nextOpen.push_back(above);
        continue;
      }
    }
    nextOpen.push_back(static_cast<int>(joined.size()));
    joined.push_back(box);
  }
  // Only boxes this band added or extended stay open, so a band without changes ends all stacking
  // across it.
  std::swap(joining.open, nextOpen);
}

}  // namespace platform::desktop
