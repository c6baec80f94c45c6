// The channel masks of direct-colour DIBs: which masks describe a pixel, and
// the colour each raw value shows (hand-worked values), and back.
#include "gdi/channel_masks.h"

#include <gtest/gtest.h>

namespace {

using platform::gdi::ChannelMasks;
using platform::gdi::ColorOfMaskedValue;
using platform::gdi::MaskedValueForColor;
using platform::gdi::MasksFit;

// Five bits of red on top, six of green, five of blue: green's extra bit makes its steps 4 apart
// where red and blue step by 8.
constexpr ChannelMasks k565{0xF800u, 0x07E0u, 0x001Fu};
// Ten bits a channel, wider than the 8 of a COLORREF, so these masks reach the narrowing path. The
// top two bits of the 32 belong to no channel.
constexpr ChannelMasks k10Bits{0x3FF00000u, 0x000FFC00u, 0x000003FFu};

// A mask may be 0 or a single unbroken run, no two masks may overlap, and none may reach past the
// pixel's bit count. 0x0560 fails because bits 7 and 9 are missing from its run; 0x7C00 and 0x07E0
// fail because both hold 0x0400; 0x0001F000 fails at 16 bits because it includes bit 16. Channel
// order and unused bits don't matter.
TEST(ChannelMasks, OnlyMasksOfOneRunEachThatShareNoBitAndFitThePixelFit) {
  const struct {
    const char* label;
    ChannelMasks masks;
    int bits;
    bool fits;
  } cases[] = {
      {"5-5-5", platform::gdi::kMasks555, 16, true},
      {"5-6-5", k565, 16, true},
      {"blue in the high bits", {0x001Fu, 0x07E0u, 0xF800u}, 16, true},
      {"4-4-4 with 4 bits unused", {0x0F00u, 0x00F0u, 0x000Fu}, 16, true},
      {"a channel of 0", {0x0000u, 0x07E0u, 0x001Fu}, 16, true},
      {"all of 0", {0, 0, 0}, 16, true},
      {"one bit each", {0x8000u, 0x0001u, 0x0100u}, 16, true},
      {"8-8-8 at 32 bits", platform::gdi::kMasks888, 32, true},
      {"10-10-10", k10Bits, 32, true},
      {"16 bits of red and blue", {0xFFFF0000u, 0, 0x0000FFFFu}, 32, true},
      {"a whole pixel of red", {0xFFFFFFFFu, 0, 0}, 32, true},
      {"11 bits of red at 16 bits", {0x07FFu, 0, 0}, 16, true},
      {"16 bits of blue at 16 bits", {0, 0, 0xFFFFu}, 16, true},
      {"a mask in two runs", {0xF00Fu, 0x00F0u, 0x0F00u}, 16, false},
      {"a mask with a hole", {0xF800u, 0x0560u, 0x001Fu}, 16, false},
      {"red and green share a bit", {0x7C00u, 0x07E0u, 0x001Fu}, 16, false},
      {"green and blue share a bit", {0xF800u, 0x07F0u, 0x001Fu}, 16, false},
      {"red and blue the same", {0x001Fu, 0x07E0u, 0x001Fu}, 16, false},
      {"a mask above 16 bits", {0x0001F000u, 0x07E0u, 0x001Fu}, 16, false},
  };
  // The label names the failing row, and EXPECT lets the remaining rows run after a mismatch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MasksFit(c.masks, c.bits), c.fits);
  }
}

// Narrow channels repeat their bits to fill 8 (so that all ones is 255);
// wide ones keep their top 8; bits outside every mask do not count.
TEST(ChannelMasks, EachValueShowsItsChannelsWidenedToEightBits) {
  // Worked rows: five bits 01111 become (15 << 3) | (15 >> 2) = 123; six bits 100000 become (32 <<
  // 2) | (32 >> 4) = 130; ten bits 983 become 983 >> 2 = 245; eleven bits 0x123 become 0x123 >> 3
  // = 0x24.
  const struct {
    const char* label;
    ChannelMasks masks;
    std::uint32_t value;
    // A COLORREF keeps red in its low byte, while the 8-8-8 masks keep red high, so value and
    // colour differ as numbers even when their channels agree.
    COLORREF color;
  } cases[] = {
      {"5-5-5 white", platform::gdi::kMasks555, 0x7FFF, RGB(255, 255, 255)},
      {"5-5-5 red", platform::gdi::kMasks555, 0x7C00, RGB(255, 0, 0)},
      {"5-5-5 ones: 00001 is 00001000", platform::gdi::kMasks555, 0x0421, RGB(8, 8, 8)},
      {"5-5-5 01111 is 01111011", platform::gdi::kMasks555, 0x3DEF, RGB(123, 123, 123)},
      {"5-5-5 10000 is 10000100", platform::gdi::kMasks555, 0x4210, RGB(132, 132, 132)},
      {"5-5-5: the top bit is unused", platform::gdi::kMasks555, 0x8000, RGB(0, 0, 0)},
      {"5-6-5 green", k565, 0x07E0, RGB(0, 255, 0)},
      {"5-6-5: green 000001 is 00000100", k565, 0x0020, RGB(0, 4, 0)},
      {"5-6-5: green 100000 is 10000010", k565, 0x0400, RGB(0, 130, 0)},
      {"5-6-5 ones", k565, 0x0821, RGB(8, 4, 8)},
      {"4 bits of red in the low bits", {0x000Fu, 0x00F0u, 0x0F00u}, 0x0003, RGB(0x33, 0, 0)},
      {"one bit of blue", {0, 0, 0x0100u}, 0x0100, RGB(0, 0, 255)},
      {"8-8-8", platform::gdi::kMasks888, 0xAB123456, RGB(0x12, 0x34, 0x56)},
      {"8-8-8, blue high", {0x000000FFu, 0x0000FF00u, 0x00FF0000u}, 0x00123456, RGB(0x56, 0x34, 0x12)},
      {"10 bits: the top 8", k10Bits, (312u << 20) | (276u << 10) | 983u, RGB(78, 69, 245)},
      {"16 bits of red, 16 of blue", {0xFFFF0000u, 0, 0x0000FFFFu}, 0x12345678, RGB(0x12, 0, 0x56)},
      {"11 bits of red at 16 bits: the top 8", {0x07FFu, 0, 0}, 0x0123, RGB(0x24, 0, 0)},
      {"11 bits of red at 16 bits, all ones", {0x07FFu, 0, 0}, 0x07FF, RGB(255, 0, 0)},
      {"16 bits of blue at 16 bits: the top 8", {0, 0, 0xFFFFu}, 0xABCD, RGB(0, 0, 0xAB)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ColorOfMaskedValue(c.masks, c.value), c.color);
  }
}

// The reverse direction truncates and does not round: 8 >> 3 is 1 in a five-bit channel, but 7 >>
// 3 is 0. A channel wider than 8 bits is filled by repeating the byte, so 78 becomes (78 << 2) |
// (78 >> 6) = 313 and 255 becomes 1023. A mask of 0 has nowhere to put its channel, so that red is
// dropped.
TEST(ChannelMasks, AColourBecomesTheValueOfItsChannelsTopBits) {
  const struct {
    const char* label;
    ChannelMasks masks;
    COLORREF color;
    std::uint32_t value;
  } cases[] = {
      {"5-5-5 red", platform::gdi::kMasks555, RGB(255, 0, 0), 0x7C00},
      {"5-5-5 (8, 8, 8)", platform::gdi::kMasks555, RGB(8, 8, 8), 0x0421},
      {"5-5-5 (7, 7, 7) is below the first step", platform::gdi::kMasks555, RGB(7, 7, 7), 0x0000},
      {"5-6-5 (0, 4, 0)", k565, RGB(0, 4, 0), 0x0020},
      {"10 bits repeat the 8 given", k10Bits, RGB(78, 0, 255), (313u << 20) | 1023u},
      {"a channel of 0 takes nothing", {0, 0x07E0u, 0x001Fu}, RGB(255, 0, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MaskedValueForColor(c.masks, c.color), c.value);
  }
}

// Every value of a 16-bit pixel comes back from the colour it shows, so a
// picture copied by colour into another of the same masks is unchanged.
TEST(ChannelMasks, EverySixteenBitValueComesBackFromItsColour) {
  for (const ChannelMasks& masks : {platform::gdi::kMasks555, k565, ChannelMasks{0x000Fu, 0x00F0u, 0x0F00u}}) {
    // Bits outside the masks can't survive the trip through a colour, so they are left out of the
    // comparison: 0x8000 in 5-5-5 shows black and comes back as 0.
    const std::uint32_t used = masks.red | masks.green | masks.blue;
    // The counter is wider than 16 bits because a 16-bit one would wrap at 0xFFFF and never end
    // the loop.
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
      // Widening leaves the original bits on top, so truncating recovers them: 15 shows as 123,
      // and 123 >> 3 is 15. ASSERT stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(MaskedValueForColor(masks, ColorOfMaskedValue(masks, value)), value & used) << std::hex << value;
    }
  }
}

// A channel wider than 8 bits: the colour of a value becomes a value whose
// channel has the same top 8 bits (the rest the 8 repeated), which shows
// the same colour again.
TEST(ChannelMasks, AWideSixteenBitChannelKeepsItsTopEightBitsBothWays) {
  const struct {
    const char* label;
    ChannelMasks masks;
    // The bits that must survive the round trip: the top 8 of a wide channel and the whole of a
    // narrow one. Eleven bits lose their low 3, giving 0x07F8; nine bits of green lose only bit 0
    // while the seven of red stay whole, giving 0xFFFE.
    std::uint32_t carried;
  } cases[] = {
      {"11 bits of red", {0x07FFu, 0, 0}, 0x07F8u},
      {"16 bits of blue", {0, 0, 0xFFFFu}, 0xFF00u},
      {"9 bits of green beside 7 of red", {0xFE00u, 0x01FFu, 0}, 0xFFFEu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
      const COLORREF color = ColorOfMaskedValue(c.masks, value);
      const std::uint32_t back = MaskedValueForColor(c.masks, color);
      // With eleven bits of red, 0x0123 shows red 0x24 and comes back as 0x0121. The two differ in
      // their low bits but agree on 0x0120 under the carried mask.
      ASSERT_EQ(back & c.carried, value & c.carried) << std::hex << value;
      ASSERT_EQ(ColorOfMaskedValue(c.masks, back), color) << std::hex << value;
    }
  }
}

}  // namespace
