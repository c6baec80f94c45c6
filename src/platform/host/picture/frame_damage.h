// Which parts of a frame changed since the one shown before, so that only
// those cross to the display. Most of a frame of the saver is black and
// stays so; what moves are the sprites.
#pragma once

#include "host/picture/frame_scaling.h"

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
  // The same change after the last Changed, in fewer and tighter
  // rectangles, for sending: each run cut to the box of the pixels that
  // differ in it, and boxes stacked on neighbouring bands (or side by side
  // in one) joined wherever the joined box holds no more than
  // rectangleCost pixels beyond the two. They cover every changed pixel,
  // none overlapping, top to bottom (by their top row) and left to right.
  const std::vector<FrameRect>& Joined() const { return joined_.boxes; }
  // What one more rectangle costs the display, in frame pixels (at least
  // 0): the joining above trades sending that many unchanged pixels for
  // one rectangle fewer.
  void SetRectangleCost(int pixels) { joined_.cost = pixels < 0 ? 0 : pixels; }
  // The same change joined once more at a second cost, for a display told
  // which parts changed apart from the pixels it is given (a Wayland
  // surface's damage): the pixels can go in the tight boxes of Joined(),
  // which spare enlarging unchanged ones, while the display hears of a few
  // large ones, each of which costs it a composite of its own. The boxes
  // are as Joined()'s are (every changed pixel in one, none overlapping, in
  // the same order), though not always around them. Empty until a cost is
  // set; a negative one stops it.
  void SetReportedCost(int pixels) { reported_.cost = pixels < 0 ? -1 : pixels; }
  const std::vector<FrameRect>& Reported() const { return reported_.boxes; }
  // The next frame counts as wholly new (what was shown is gone).
  void Forget() { width_ = 0; }
  // As if a frame of width x height all of index 0 had been given with this
  // palette (a window showing only its background of that colour).
  void StartFromBlank(int width, int height, const PALETTEENTRY* palette);
  // The frame given last, rows width bytes apart; null before the first.
  const std::uint8_t* Last() const { return previous_.empty() ? nullptr : previous_.data(); }

 private:
  // The boxes of one joining, at its cost, as they grow band by band.
  struct Joining {
    int cost = 0;  // negative: not joined at all
    std::vector<FrameRect> boxes;
    std::vector<int> open;  // indices into boxes of those that reached the band before
    std::vector<int> nextOpen;
    std::vector<FrameRect> bandBoxes;  // the band's runs joined side by side
    void Clear() {
      boxes.clear();
      open.clear();
    }
  };

  void CompareBand(const std::uint8_t* indices, int pitch, int top, int rows);
  // Adds a band's runs to the joining's boxes.
  static void JoinBand(const std::vector<FrameRect>& runs, Joining& joining);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> previous_;
  std::uint32_t colours_[256] = {};
  std::vector<FrameRect> changed_;
  Joining joined_;
  Joining reported_{-1, {}, {}, {}, {}};
  // Of the band being looked at: each cell's changed columns (bit c for
  // column c of the cell) and changed rows (bit r for row r of the band).
  std::vector<std::uint8_t> cellColumns_;
  std::vector<std::uint8_t> cellRows_;
  std::vector<FrameRect> runs_;  // the band's runs of changed cells, each cut to its changed pixels
};

}  // namespace platform::desktop
