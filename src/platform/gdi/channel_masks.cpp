#include "gdi/channel_masks.h"

#include <bit>
#include <initializer_list>

namespace platform::gdi {
namespace {

// A value of `from` bits as one of `to` bits: its top bits, or its bits
// repeated from the top down until `to` are filled.
std::uint32_t Rescale(std::uint32_t value, int from, int to) {
  if (from == 0 || to == 0) return 0;
  if (to <= from) return value >> (from - to);
  std::uint64_t filled = value;
  int bits = from;
  while (bits < to) {
    filled = (filled << from) | value;
    bits += from;
  }
  return static_cast<std::uint32_t>(filled >> (bits - to));
}

int Shift(std::uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int Width(std::uint32_t mask) { return std::popcount(mask); }

std::uint32_t Channel(std::uint32_t mask, std::uint32_t value) {
  return Rescale((value & mask) >> Shift(mask), Width(mask), 8);
}

std::uint32_t Place(std::uint32_t mask, std::uint32_t eightBits) {
  return (Rescale(eightBits, 8, Width(mask)) << Shift(mask)) & mask;
}

}  // namespace

bool MasksFit(const ChannelMasks& masks, int bitCount) {
  const std::uint64_t pixel = (std::uint64_t{1} << bitCount) - 1;
  for (const std::uint32_t mask : {masks.red, masks.green, masks.blue}) {
    if (mask > pixel) return false;
    // One run of ones: shifted down to bit 0, adding 1 leaves a power of two.
    const std::uint64_t run = std::uint64_t{mask} >> Shift(mask);
    if ((run & (run + 1)) != 0) return false;
  }
  return (masks.red & masks.green) == 0 && (masks.red & masks.blue) == 0 && (masks.green & masks.blue) == 0;
}

COLORREF ColorOfMaskedValue(const ChannelMasks& masks, std::uint32_t value) {
  return RGB(Channel(masks.red, value), Channel(masks.green, value), Channel(masks.blue, value));
}

std::uint32_t MaskedValueForColor(const ChannelMasks& masks, COLORREF color) {
  return Place(masks.red, GetRValue(color)) | Place(masks.green, GetGValue(color)) |
         Place(masks.blue, GetBValue(color));
}

}  // namespace platform::gdi
