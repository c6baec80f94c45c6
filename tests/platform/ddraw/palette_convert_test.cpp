// The presentation's 8-bit to 32-bit conversion against its one-pixel
// reference.
#include "ddraw/palette_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::PaletteConverter;
using platform::PixelLayout32;

// The flags byte is random too, so the comparisons also cover palettes whose peFlags are not zero.
// A braced list is evaluated left to right, so a given seed gives the same palette.
std::array<PALETTEENTRY, 256> RandomPalette(std::mt19937& random) {
  std::array<PALETTEENTRY, 256> palette{};
  for (auto& e : palette)
    e = {static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random()),
         static_cast<BYTE>(random())};
  return palette;
}

// Sizes are in pixels and pitch is in bytes, one per index. outPitchBytes is in bytes although the
// output is 32-bit words, so it must be a multiple of 4 and at least 4 * width.
struct Picture {
  int width, height, pitch, outPitchBytes;
};

void ExpectSameAsReference(PaletteConverter& converter, const PixelLayout32& layout, const Picture& p,
                           const std::array<PALETTEENTRY, 256>& palette, std::mt19937& random) {
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(p.pitch) * p.height);
  for (auto& i : indices) i = static_cast<std::uint8_t>(random());
  const std::size_t outWords = static_cast<std::size_t>(p.outPitchBytes / 4) * p.height;
  // Both outputs start with the same filler and are compared whole, so a write past a row's end
  // shows up. A 7 x 3 picture with an output pitch of 40 has 10 words a row, of which the last 3
  // must keep the filler.
  std::vector<std::uint32_t> expected(outWords, 0xDEADBEEF);
  std::vector<std::uint32_t> actual(outWords, 0xDEADBEEF);
  platform::ConvertIndicesReference(indices.data(), p.width, p.height, p.pitch, palette.data(), layout, expected.data(),
                                    p.outPitchBytes);
  // Convert takes no layout: the caller must pass the one this converter was constructed with, or
  // the reference packs differently.
  converter.Convert(indices.data(), p.width, p.height, p.pitch, palette.data(), actual.data(), p.outPitchBytes);
  ASSERT_EQ(actual, expected);
}

TEST(PaletteConverter, MatchesTheReferenceOnOddSizesAndPitches) {
  std::mt19937 random(7);
  // One converter serves all the pictures, so anything it keeps between calls has to survive a
  // change of size.
  PaletteConverter converter;
  const auto palette = RandomPalette(random);
  for (Picture p : {Picture{640, 480, 640, 2560}, Picture{1, 1, 1, 4}, Picture{7, 3, 9, 40}, Picture{9, 2, 16, 64},
                    Picture{113, 5, 688, 1000}, Picture{15, 4, 15, 60}}) {
    SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + " pitch " + std::to_string(p.pitch));
    ExpectSameAsReference(converter, {}, p, palette, random);
  }
}

TEST(PaletteConverter, FollowsEveryChangeOfColoursButNotOfFlags) {
  std::mt19937 random(8);
  PaletteConverter converter;
  auto palette = RandomPalette(random);
  const Picture picture{64, 8, 64, 256};
  // This first conversion gives the converter a palette to remember before the changes begin.
  ExpectSameAsReference(converter, {}, picture, palette, random);
  // One entry, one bit, of each channel alone in turn: a cache that looks
  // at some channels only keeps the old pixels for the others.
  BYTE PALETTEENTRY::*const channels[] = {&PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue};
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE("change " + std::to_string(step) + " of channel " + "rgb"[step % 3]);
    // Six steps go twice through red, green and blue, flipping the lowest bit of one entry's
    // channel each time.
    palette[random() % 256].*channels[step % 3] ^= 1;
    ExpectSameAsReference(converter, {}, picture, palette, random);
  }
  palette[3].peFlags ^= 0xFF;
  ExpectSameAsReference(converter, {}, picture, palette, random);
}

TEST(PaletteConverter, PutsChannelsWhereTheLayoutSays) {
  std::mt19937 random(9);
  const PixelLayout32 abgr{0, 8, 16, 0xFF000000u};
  PaletteConverter converter(abgr);
  ExpectSameAsReference(converter, abgr, {33, 3, 40, 160}, RandomPalette(random), random);
  const PALETTEENTRY entry{0x12, 0x34, 0x56, 0};
  // Literal values catch a mistake the converter and the reference might share. By default red
  // 0x12 lands in bits 16-23 and blue 0x56 in bits 0-7; the abgr layout swaps these two and leaves
  // green in place.
  EXPECT_EQ(platform::PackPixel(entry, {}), 0xFF123456u);
  EXPECT_EQ(platform::PackPixel(entry, abgr), 0xFF563412u);
}

}  // namespace
