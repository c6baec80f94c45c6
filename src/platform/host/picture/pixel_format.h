// One colour-to-pixel conversion for every host: a palette colour (8 bits a
// channel) as a pixel of a display whose channels have any width and place
// (masks), stored in 8, 16, 24 or 32 bits. Each channel is scaled to its
// mask's width with rounding, so full intensity stays full at 5, 6, 8 or 10
// bits; a channel with no mask is left out. Everything is defined for any
// masks, whatever their width or place.
//
// Small and table-free: hosts build their 256 palette pixels with PixelOf
// when the palette changes, and pack a row of such pixels into the display's
// memory layout with PackPixels.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::desktop {

struct PixelFormat {
  // The bits of each channel within the pixel value.
  std::uint32_t redMask = 0x00FF0000u;
  std::uint32_t greenMask = 0x0000FF00u;
  std::uint32_t blueMask = 0x000000FFu;
  // Set in every pixel: an opaque alpha channel, where the display has one.
  std::uint32_t constantBits = 0;
  // Bits each pixel takes in memory: 8, 16, 24 or 32 (anything else counts
  // as 32).
  int bitsPerPixel = 32;
};

// The pixel value of a colour.
std::uint32_t PixelOf(unsigned red, unsigned green, unsigned blue, const PixelFormat& format);
inline std::uint32_t PixelOf(const PALETTEENTRY& entry, const PixelFormat& format) {
  return PixelOf(entry.peRed, entry.peGreen, entry.peBlue, format);
}

// Whether each channel is a whole byte of its own (8 bits at a multiple of
// 8), with 32 bits a pixel: such pixels can be mixed byte by byte.
bool ChannelsAreBytes(const PixelFormat& format);

// Bytes a pixel takes in memory: 1, 2, 3 or 4.
int BytesPerPixel(int bitsPerPixel);

// Stores count pixel values in bitsPerPixel-wide memory, least significant
// byte first. out may be the same memory as pixels (each pixel is read
// before its bytes are written), so a row can be packed where it lies.
void PackPixels(const std::uint32_t* pixels, std::size_t count, int bitsPerPixel, std::uint8_t* out);

}  // namespace platform::desktop
