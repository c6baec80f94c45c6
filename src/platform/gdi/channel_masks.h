// Where red, green and blue lie in the pixel values of a direct-colour DIB
// (16, 24 and 32 bits per pixel), and the conversion between such values and
// colours.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::gdi {

struct ChannelMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  friend bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

// BI_RGB's fixed layouts: 5-5-5 at 16 bits (the top bit unused), 8-8-8 at
// 24 and 32 bits (the top byte unused).
inline constexpr ChannelMasks kMasks555{0x7C00u, 0x03E0u, 0x001Fu};
inline constexpr ChannelMasks kMasks888{0x00FF0000u, 0x0000FF00u, 0x000000FFu};

// Whether BI_BITFIELDS masks describe pixels of bitCount bits: the bits of
// each mask in one run (a mask of 0 is a channel that is always 0), no bit
// in two masks, and none above the pixel's bits. A mask may be wider than 8
// bits, at 16 bits per pixel too: as the platform does, such a picture loads
// and its colours keep each channel's top 8 bits.
bool MasksFit(const ChannelMasks& masks, int bitCount);

// The colour a raw value shows. A channel narrower than 8 bits is widened by
// repeating its bits (5 bits abcde give abcdeabc), so that its largest value
// is 255; a wider one keeps its top 8 bits. Bits outside the masks are
// ignored.
COLORREF ColorOfMaskedValue(const ChannelMasks& masks, std::uint32_t value);

// The raw value whose channels come nearest to the colour's: each channel's
// top bits, or for a channel wider than 8 bits the 8 bits repeated.
std::uint32_t MaskedValueForColor(const ChannelMasks& masks, COLORREF color);

}  // namespace platform::gdi
