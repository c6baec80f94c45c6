#include "host/picture/pixel_format.h"

#include <bit>
#include <cstring>

namespace platform::desktop {
namespace {

// value (0..255) in the bits of mask, scaled to their number and rounded.
std::uint32_t Channel(unsigned value, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);  // below 32: mask is not 0
  const int bits = std::popcount(mask);
  const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
  const std::uint64_t scaled = ((value > 255 ? 255u : value) * top + 127) / 255;
  return static_cast<std::uint32_t>(scaled << shift) & mask;
}

bool ByteChannel(std::uint32_t mask) { return std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0; }

}  // namespace

std::uint32_t PixelOf(unsigned red, unsigned green, unsigned blue, const PixelFormat& format) {
  return format.constantBits | Channel(red, format.redMask) | Channel(green, format.greenMask) |
         Channel(blue, format.blueMask);
}

bool ChannelsAreBytes(const PixelFormat& format) {
  return BytesPerPixel(format.bitsPerPixel) == 4 && ByteChannel(format.redMask) && ByteChannel(format.greenMask) &&
         ByteChannel(format.blueMask);
}

int BytesPerPixel(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 24:
      return 3;
    default:
      return 4;
  }
}

void PackPixels(const std::uint32_t* pixels, std::size_t count, int bitsPerPixel, std::uint8_t* out) {
  const int bytes = BytesPerPixel(bitsPerPixel);
  if (bytes == 4) {
    if (static_cast<const void*>(pixels) != out) std::memmove(out, pixels, count * 4);
    return;
  }
  // Forward: pixel i's bytes land at or before where pixel i was read, so
  // packing in place never overwrites a pixel not yet read.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t pixel = pixels[i];
    std::uint8_t* to = out + i * static_cast<std::size_t>(bytes);
    to[0] = static_cast<std::uint8_t>(pixel);
    if (bytes > 1) to[1] = static_cast<std::uint8_t>(pixel >> 8);
    if (bytes > 2) to[2] = static_cast<std::uint8_t>(pixel >> 16);
  }
}

}  // namespace platform::desktop
