/*
 * Checks how 8-bit colours become pixels of a format described by channel masks, and how 32-bit
 * pixels are then packed into narrower ones. Colour conversion is tested twice: against worked
 * values for particular formats, and against a search for the nearest level over a range of
 * channel widths. The remaining tests cover which formats count as having byte channels, and the
 * byte order of packing, both into a separate buffer and over the source itself.
 */
#include "host/picture/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::desktop {
namespace {

TEST(PixelFormat, EachChannelIsScaledToItsMasksWidth) {
  const PixelFormat xrgb8888{};
  const PixelFormat argb8888{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 32};
  const PixelFormat bgr888{0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0, 32};
  const PixelFormat rgb565{0xF800u, 0x07E0u, 0x001Fu, 0, 16};
  const PixelFormat rgb555{0x7C00u, 0x03E0u, 0x001Fu, 0, 16};
  const PixelFormat rgb101010{0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0, 32};
  const PixelFormat noChannels{0, 0, 0, 0, 8};
  const PixelFormat wholeWord{0xFFFFFFFFu, 0, 0, 0, 32};
  struct Case {
    const char* label;
    PixelFormat format;
    unsigned r, g, b;
    std::uint32_t pixel;
  } const cases[] = {
      {"8888: the bytes themselves", xrgb8888, 0x12, 0x34, 0x56, 0x00123456u},
      {"with an opaque alpha byte", argb8888, 0x12, 0x34, 0x56, 0xFF123456u},
      {"channels in the other order", bgr888, 0x12, 0x34, 0x56, 0x00563412u},
      {"565 white is all ones", rgb565, 255, 255, 255, 0xFFFFu},
      {"565 rounds to the nearest level", rgb565, 0x84, 0x82, 0x04, (16u << 11) | (32u << 5)},
      {"555 white", rgb555, 255, 255, 255, 0x7FFFu},
      {"555 red", rgb555, 255, 0, 0, 0x7C00u},
      {"10 bits a channel: full stays full", rgb101010, 255, 255, 255, 0x3FFFFFFFu},
      {"10 bits: a middle level", rgb101010, 128, 0, 1, (514u << 20) | 4u},
      {"no masks (pseudo colour): nothing, no fault", noChannels, 255, 255, 255, 0},
      {"a channel of all 32 bits", wholeWord, 255, 0, 0, 0xFFFFFFFFu},
      {"black anywhere is 0", rgb565, 0, 0, 0, 0},
  };
  // The middle 565 case shows the rounding: 0x84 is 132, and 132 * 31 / 255 = 16.05 gives 16; 0x82
  // is 130, and 130 * 63 / 255 = 32.1 gives 32; 4 * 31 / 255 = 0.49 gives 0. With ten bits, 128 *
  // 1023 / 255 = 513.5 and a little more, so it becomes 514.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PixelOf(c.r, c.g, c.b, c.format), c.pixel);
  }
  PALETTEENTRY entry{0x12, 0x34, 0x56, 0x01};
  EXPECT_EQ(PixelOf(entry, xrgb8888), 0x00123456u) << "the flags byte is no colour";
}

// Every value of every channel, at every width from 1 to 10 bits, is the
// nearest of the width's levels (v * (2^w - 1) / 255 is never halfway, so
// "nearest" is one answer), found here by the distance to each level rather
// than by the code's arithmetic. Each channel sits above the others' bits,
// which stay clear.
TEST(PixelFormat, EveryChannelRoundsEachValueToTheNearestLevelAtEveryWidth) {
  // Three channels of ten bits take 30 bits, so the masks still fit in the 32-bit pixel at the
  // widest step.
  for (int width = 1; width <= 10; ++width) {
    const std::uint32_t levels = (1u << width) - 1;
    // red at the bottom, green above it, blue at the top: each channel in
    // its own place, so a fault in one is not hidden by another's.
    const PixelFormat format{levels, levels << width, levels << (2 * width), 0, 32};
    const int shifts[3] = {0, width, 2 * width};
    for (int channel = 0; channel < 3; ++channel) {
      for (unsigned value = 0; value < 256; ++value) {
        std::uint32_t nearest = 0;
        for (std::uint32_t level = 1; level <= levels; ++level) {
          // Both sides are multiplied by 255 to stay in whole numbers. At width 2 there are levels
          // 0 to 3; value 100 gives 300, which is 45 from level 1 (255) and 210 from level 2
          // (510), so level 1 is nearest.
          const auto distance = [&](std::uint32_t l) { return std::abs(int(l * 255) - int(value * levels)); };
          if (distance(level) < distance(nearest)) nearest = level;
        }
        const unsigned rgb[3] = {channel == 0 ? value : 0, channel == 1 ? value : 0, channel == 2 ? value : 0};
        const std::uint32_t pixel = PixelOf(rgb[0], rgb[1], rgb[2], format);
        // Comparing the whole pixel, not just the channel under test, also proves that the two
        // channels given 0 left no bits behind.
        ASSERT_EQ(pixel, nearest << shifts[channel])
            << "width " << width << ", channel " << "rgb"[channel] << ", value " << value;
      }
    }
  }
}

// Byte channels alone are not enough: the 24-bit format has them but is refused for its pixel
// size, and a missing channel is refused as well.
TEST(PixelFormat, OnlyByteChannelsInFourBytesMix) {
  EXPECT_TRUE(ChannelsAreBytes(PixelFormat{}));
  EXPECT_TRUE(ChannelsAreBytes(PixelFormat{0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 32}));
  EXPECT_FALSE(ChannelsAreBytes(PixelFormat{0xF800u, 0x07E0u, 0x001Fu, 0, 16}));
  EXPECT_FALSE(ChannelsAreBytes(PixelFormat{0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0, 32}));
  EXPECT_FALSE(ChannelsAreBytes(PixelFormat{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 24})) << "three bytes a pixel";
  EXPECT_FALSE(ChannelsAreBytes(PixelFormat{0x00FF0000u, 0x0000FF00u, 0, 0, 32})) << "no blue";
}

TEST(PixelFormat, PixelsArePackedLeastSignificantByteFirstEvenInPlace) {
  struct Case {
    const char* label;
    int bits;
    std::vector<std::uint8_t> bytes;
  } const cases[] = {
      {"8 bits", 8, {0x01, 0x05, 0x09}},
      {"16 bits", 16, {0x01, 0x02, 0x05, 0x06, 0x09, 0x0A}},
      {"24 bits", 24, {0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0x09, 0x0A, 0x0B}},
      {"32 bits", 32, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}},
  };
  // The bytes are numbered 1 to 12 in memory order, so the expected lists show which ones survive:
  // a narrower format keeps the low bytes of each pixel and drops the high ones.
  const std::uint32_t pixels[3] = {0x04030201u, 0x08070605u, 0x0C0B0A09u};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(BytesPerPixel(c.bits) * 3, static_cast<int>(c.bytes.size()));
    std::vector<std::uint8_t> apart(12, 0xEE);
    PackPixels(pixels, 3, c.bits, apart.data());
    EXPECT_EQ(std::vector<std::uint8_t>(apart.begin(), apart.begin() + static_cast<long>(c.bytes.size())), c.bytes);
    std::uint32_t inPlace[3];
    std::memcpy(inPlace, pixels, sizeof inPlace);
    // Source and destination overlap here. At 24 bits the second pixel goes to bytes 3 to 5, over
    // the first pixel's last byte and its own first two, so each pixel must be read before its
    // place is written, and the pixels must be taken in ascending order.
    PackPixels(inPlace, 3, c.bits, reinterpret_cast<std::uint8_t*>(inPlace));
    const auto* packed = reinterpret_cast<const std::uint8_t*>(inPlace);
    EXPECT_EQ(std::vector<std::uint8_t>(packed, packed + c.bytes.size()), c.bytes);
  }
}

}  // namespace
}  // namespace platform::desktop
