// Enlarging a frame of palette indices onto a window rectangle with its
// pixels kept sharp (frame_scaling.h): every frame pixel repeated as a
// whole-number square, that picture reduced by area to the rectangle. Each
// window pixel is then one frame pixel's colour or, where it straddles the
// edge of two frame pixels, a mix of the two by how much of each it covers
// (in each direction: four at a corner). A window smaller than the frame
// takes each pixel from the two frame pixels nearest its centre, mixed.
//
// Pure arithmetic over pixels, so it is tested without a display; the
// presenter calls it for the parts of the window that changed. Where the
// processor has AVX2 (host/picture/vector_width.h, looked at in Fit), enlargements
// and the frame's own size take kernels of that width
// (sharp_scaler_avx2.h), with the same pixels.
#pragma once

#include "host/picture/frame_scaling.h"

#include <cstdint>
#include <vector>

namespace platform::desktop {

class SharpScaler {
 public:
  // For frames of frameWidth x frameHeight onto a rectangle of outWidth x
  // outHeight (both at least 1). Without mix, every window pixel shows the
  // one frame pixel under its centre (for pixels whose colours cannot be
  // mixed byte by byte).
  void Fit(int frameWidth, int frameHeight, int outWidth, int outHeight, bool mix = true);

  // The rectangle's pixels (relative to its top-left corner) that show any
  // of the frame pixels in part.
  FrameRect AreaShowing(const FrameRect& part) const;

  // Writes the rectangle's pixels in area (relative to its corner) into
  // dest (32-bit pixels, rows destPitch bytes apart, dest[0] being area's
  // top-left pixel). colours are the 256 palette entries as pixels with red,
  // green and blue in three separate bytes (any order) and 0 in the fourth;
  // mixing works byte by byte.
  void Scale(const std::uint8_t* indices, int pitch, const std::uint32_t* colours, const FrameRect& area,
             std::uint32_t* dest, int destPitch);

 private:
  // For one window pixel along an axis: the first frame pixel it shows, and
  // the share (0..256) of the next one in it.
  struct Tap {
    int pixel = 0;
    unsigned next = 0;
  };
  static std::vector<Tap> TapsFor(int frameSize, int outSize, bool mix);
  // For each frame pixel along the axis, the first and last window pixels
  // that show it.
  static void FirstAndLastShowing(const std::vector<Tap>& taps, int frameSize, std::vector<int>& first,
                                  std::vector<int>& last);
  void PlanRuns();
  void PlanChunks();
  // Window columns [left, left + width) of one frame row into out; out may
  // be written up to margin_ pixels before and after (scratch rows).
  void ScaleRow(const std::uint8_t* row, const std::uint32_t* colours, int left, int width, std::uint32_t* out);
  void ScaleRowByRuns(const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                      std::uint32_t* out);
  template <bool kLongRuns>
  void RunSteps(const std::uint32_t* colour, int firstPixel, std::uint32_t* at, const std::uint32_t* end) const;
  void ScaleRowByTaps(const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                      std::uint32_t* out);

  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  bool wide_ = false;         // the AVX2 kernels, chosen when fitted (host/picture/vector_width.h)
  bool identity_ = false;     // the window rectangle is the frame's size
  bool columnsPure_ = false;  // no window column mixes two frame columns
  std::vector<std::uint16_t> columnShares_;  // each column's share, once per byte of a pixel
  std::vector<int> firstColumn_, lastColumn_, firstRow_, lastRow_;
  // An enlargement across, frame pixel by frame pixel, as the ratio makes
  // it for the whole session: frame column p shows alone in runLength_[p]
  // window columns from firstShown_[p], then, where mixesNext_[p] is 1, in
  // one more mixed with column p + 1 by pixelShares_[4p .. 4p + 3] (the
  // share once per byte). Empty where the window is not larger.
  std::vector<int> firstShown_;
  std::vector<std::uint8_t> runLength_, mixesNext_;
  std::vector<std::uint16_t> pixelShares_;
  int margin_ = 0;         // pixels a scratch row has on each side
  bool longRuns_ = false;  // some run is longer than one store of four
  // The same enlargement for the AVX2 kernels (sharp_scaler_avx2.h), in
  // chunks of eight window columns; empty unless wide_ and runs are planned.
  std::vector<int> chunkBase_;
  std::vector<std::int32_t> chunkLanes_;
  std::vector<std::uint16_t> groupShares_;
  std::vector<std::uint32_t> wideColour_, wideMixed_;
  // The two frame rows last enlarged across, for the rows that mix them,
  // with margin_ pixels on each side.
  std::vector<std::uint32_t> upper_, lower_;
  std::vector<std::uint32_t> rowColours_;
};

}  // namespace platform::desktop
