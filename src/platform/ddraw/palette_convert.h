// Turning a frame of 8-bit palette indices into 32-bit pixels for a display
// that shows true colour, through lookup tables. No host uses it: the hosts
// convert through host/picture/pixel_format.h, which this builds its tables from;
// the frame benchmark's stand-in host does. The DirectDraw layer itself
// only hands out indices and a palette.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace platform {

// Where each channel goes in a 32-bit pixel: the pixel is constantBits with
// red, green and blue (8 bits each) shifted in. The default is the XRGB/ARGB
// 8888 layout with an opaque alpha byte: 0xFFRRGGBB.
struct PixelLayout32 {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  std::uint32_t constantBits = 0xFF000000u;
};

std::uint32_t PackPixel(const PALETTEENTRY& entry, const PixelLayout32& layout);

// Converts frames pixel for pixel: out[y][x] = pixel of palette[indices[y][x]].
// Rows are pitch bytes apart in the source and outPitchBytes apart in the
// result. Keeps lookup tables between frames (about half a megabyte: one
// entry per pair of indices, so that one lookup gives two pixels) and builds
// them again only when the palette's colours change. One converter per
// presenting thread.
class PaletteConverter {
 public:
  explicit PaletteConverter(PixelLayout32 layout = {});
  ~PaletteConverter();
  PaletteConverter(const PaletteConverter&) = delete;
  PaletteConverter& operator=(const PaletteConverter&) = delete;

  void Convert(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette,
               std::uint32_t* out, int outPitchBytes);

 private:
  struct Tables;
  PixelLayout32 layout_;
  std::unique_ptr<Tables> tables_;
};

// The same conversion one pixel at a time, with no tables kept: the reference
// that the fast converter is tested against.
void ConvertIndicesReference(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette,
                             const PixelLayout32& layout, std::uint32_t* out, int outPitchBytes);

}  // namespace platform
