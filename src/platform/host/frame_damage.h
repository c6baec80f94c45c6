// Which parts of a frame changed since the one shown before, so that only
// those cross to the display. Most of a frame of the saver is black and
// stays so; what moves are the sprites.
#pragma once

#include "host/frame_scaling.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform::desktop {

class FrameDamage {
 public:
  // The frame is looked at in cells of kCellColumns x kBandRows pixels; a
  // band of rows gives one rectangle for each run of changed cells in it
  // (the last ones cut to the frame's size), so the black between two
  // sprites on the same rows is not sent.
  static constexpr int kBandRows = 8;
  static constexpr int kCellColumns = 8;

  // The rectangles of `indices` (width x height, rows pitch bytes apart)
  // that differ from the frame given last time, in frame pixels, top to
  // bottom and left to right, none overlapping. Everything is new on the first call, after Forget, when the size
  // changes and when any palette colour changes (the flags byte of a
  // PALETTEENTRY does not show). Keeps a copy of the frame and palette.
  const std::vector<FrameRect>& Changed(const std::uint8_t* indices, int width, int height, int pitch,
                                        const PALETTEENTRY* palette);
  // The next frame counts as wholly new (what was shown is gone).
  void Forget() { width_ = 0; }
  // As if a frame of width x height all of index 0 had been given with this
  // palette (a window showing only its background of that colour).
  void StartFromBlank(int width, int height, const PALETTEENTRY* palette);
  // The frame given last, rows width bytes apart; null before the first.
  const std::uint8_t* Last() const { return previous_.empty() ? nullptr : previous_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> previous_;
  std::uint32_t colours_[256] = {};
  std::vector<FrameRect> changed_;
  std::vector<std::uint8_t> changedCells_;  // of the band being looked at
};

}  // namespace platform::desktop
