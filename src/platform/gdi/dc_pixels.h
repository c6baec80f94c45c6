// The pixels a device context draws on, seen by colour: a memory DC's
// selected bitmap, or the surface pixels under a DC over pixels. GetPixel,
// SetPixel and StretchBlt work through this and nothing else.
#pragma once

#include "gdi/color_match.h"
#include "gdi/dib.h"
#include "gdi/pixel_dc.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::gdi {

class DcPixels {
 public:
  static DcPixels OverDib(Dib& dib);
  static DcPixels OverIndexed(const IndexedPixels& pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  bool indexed() const { return indexed_; }
  // The colours of an indexed target's values, in index order.
  const std::vector<Rgb>& palette() const { return palette_; }
  // Where the pixel memory starts; two targets with the same start overlap.
  const void* storage() const;

  // Raw values; the point must lie inside.
  std::uint32_t Read(int x, int y) const;
  void Write(int x, int y, std::uint32_t value);

  // The colour a raw value shows (indices past the colour table show black),
  // and the value that shows a colour best.
  COLORREF ColorOfValue(std::uint32_t value) const;
  std::uint32_t ValueForColor(COLORREF color) const;

  bool Contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

 private:
  Dib* dib_ = nullptr;
  IndexedPixels surface_;
  int width_ = 0;
  int height_ = 0;
  bool indexed_ = false;
  std::vector<Rgb> palette_;
  ChannelMasks masks_ = kMasks888;  // a direct-colour target's
};

// The pixels under a live DC, nullopt for a handle that is not one.
std::optional<DcPixels> PixelsOfDc(HDC dc);

}  // namespace platform::gdi
