// libFuzzer target: the RLE decoder alone, over arbitrary data into a
// picture of a size the input chooses (its first bytes), at 4 or 8 bits.
// The decoder must stay inside both (ASan watches) and leave only indices
// the depth can hold.
#include "gdi/rle_decode.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int bitCount = (data[0] & 1) ? 4 : 8;
  // Small sides, so that many codes reach the edges and the top.
  const int width = 1 + data[1] % 64;
  const int height = 1 + data[2] % 32;
  auto dib = platform::gdi::MakeBlankDib(width, height, bitCount, false);
  if (!dib) __builtin_trap();
  platform::gdi::DecodeRle(std::span<const std::uint8_t>(data + 3, size - 3), *dib);
  const std::uint32_t limit = bitCount == 4 ? 16 : 256;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (platform::gdi::ReadDibPixel(*dib, x, y) >= limit) __builtin_trap();
  return 0;
}
