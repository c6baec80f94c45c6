// A device-independent bitmap as GDI holds it in memory: the picture of a DIB
// section, in the bit depth, colour table and row order it was loaded with.
#pragma once

#include <windows.h>

#include "gdi/channel_masks.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::gdi {

// The limit on what GDI holds: a bitmap whose pixels take more than
// kMaxDibPixelBytes is refused wherever one is made (parsing, scaling), so
// that no outside input can make GDI allocate without bound. Below it any
// width and height is held that memory allows.
inline constexpr std::int64_t kMaxDibPixelBytes = std::int64_t{256} << 20;

struct Dib {
  int width = 0;
  int height = 0;          // always positive; the row order is in topDown
  int bitCount = 0;        // 1, 4, 8 (indexed), 16, 24 or 32 (direct colour)
  bool topDown = false;    // the first stored row is the top row
  int stride = 0;          // bytes per stored row, a multiple of 4
  std::vector<RGBQUAD> colors;  // colour table of an indexed DIB, at most 2^bitCount entries
  ChannelMasks masks;           // where a direct-colour value keeps red, green and blue
  std::vector<BYTE> bits;       // stride * height bytes, rows in stored order
};

// Bytes per row of a DIB row of that width and depth, padded to 4 bytes;
// nullopt for a width or depth outside what GDI holds.
std::optional<int> DibStride(std::int64_t width, int bitCount);

// A blank DIB of that size and depth (pixels all 0, no colour table, the
// BI_RGB masks of its depth), or nullopt when the size is outside the limit
// above or the memory for it cannot be had.
std::optional<Dib> MakeBlankDib(std::int64_t width, std::int64_t height, int bitCount, bool topDown);

inline bool IsIndexed(const Dib& dib) { return dib.bitCount <= 8; }

// Raw pixel value at (x, y), counted from the top-left corner: the colour
// index of an indexed DIB, the stored little-endian value of 16 and 32 bits
// (its channels where its masks say), blue | green << 8 | red << 16 for 24
// bits. The point must lie inside the picture.
std::uint32_t ReadDibPixel(const Dib& dib, int x, int y);
void WriteDibPixel(Dib& dib, int x, int y, std::uint32_t value);

// Nearest-neighbour resampling to width x height: destination pixel (x, y)
// takes source pixel (x * sourceWidth / width, y * sourceHeight / height).
// Depth, colour table, masks and row order are kept. nullopt beyond the
// limit.
std::optional<Dib> ScaleDib(const Dib& dib, std::int64_t width, std::int64_t height);

}  // namespace platform::gdi
