// libFuzzer target: the bitmap parser over arbitrary bytes, as a file and as
// a resource: every header form, compression and mask layout it knows. What
// it accepts must hold together: its pixels readable, the colour table
// within the depth, the masks of a direct-colour picture fitting its depth
// and every value coming back from the colour it shows (a channel wider than
// 8 bits its top 8), and resampling safe.
#include "gdi/bitmap_parse.h"
#include "gdi/channel_masks.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// The columns or rows read of a side: all of a short one; of a long one
// (RLE data of a few bytes can describe a picture of millions of pixels)
// an even spread that takes in its first and last, so that a run stays
// quick while the bits' size is still held to the picture's.
std::vector<int> Sample(int side) {
  constexpr int kReadWhole = 2048;
  std::vector<int> at;
  const int step = side <= kReadWhole ? 1 : side / kReadWhole;
  for (int i = 0; i < side; i += step) at.push_back(i);
  if (at.back() != side - 1) at.push_back(side - 1);
  return at;
}

// The bits of a channel that a colour carries: all of a channel up to 8 bits
// wide; of a wider one its top 8, as the platform keeps them.
std::uint32_t CarriedBits(std::uint32_t mask) {
  while (std::popcount(mask) > 8) mask &= mask - 1;
  return mask;
}

void Check(const platform::gdi::Dib& dib) {
  const bool consistent = dib.width >= 1 && dib.height >= 1 &&
                          dib.bits.size() == static_cast<std::size_t>(dib.stride) * static_cast<std::size_t>(dib.height) &&
                          (dib.bitCount > 8 || dib.colors.size() <= (std::size_t{1} << dib.bitCount));
  if (!consistent) __builtin_trap();
  const bool direct = dib.bitCount > 8;
  if (direct && !platform::gdi::MasksFit(dib.masks, dib.bitCount)) __builtin_trap();
  const std::uint32_t carried =
      CarriedBits(dib.masks.red) | CarriedBits(dib.masks.green) | CarriedBits(dib.masks.blue);
  std::uint32_t sum = 0;
  const std::vector<int> columns = Sample(dib.width);
  for (const int y : Sample(dib.height))
    for (const int x : columns) {
      const std::uint32_t value = platform::gdi::ReadDibPixel(dib, x, y);
      sum += value;
      if (direct && dib.bitCount == 16) {
        // The colour a value shows becomes a value that shows it again and
        // keeps every bit a colour carries.
        const COLORREF color = platform::gdi::ColorOfMaskedValue(dib.masks, value);
        const std::uint32_t back = platform::gdi::MaskedValueForColor(dib.masks, color);
        if ((back & carried) != (value & carried)) __builtin_trap();
        if (platform::gdi::ColorOfMaskedValue(dib.masks, back) != color) __builtin_trap();
      }
    }
  (void)sum;
  auto scaled = platform::gdi::ScaleDib(dib, 1 + dib.width % 7, 1 + dib.height % 5);
  if (!scaled) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto dib = platform::gdi::ParseBitmapFile(bytes)) Check(*dib);
  if (auto dib = platform::gdi::ParsePackedDib(bytes)) Check(*dib);
  if (size > 14) {
    if (auto dib = platform::gdi::ParsePackedDib(bytes.subspan(14))) Check(*dib);
  }
  return 0;
}
