/*
 * Draws a small indexed frame into a 32-bit pixel buffer and compares each pixel with the one
 * worked out from the palette. The fixture builds the frame and palette once per test; a test
 * calls MakeDest first to size the buffer and fill it with a marker, then draws, then reads back
 * through At. Pixels outside the rectangle must still hold the marker.
 */
#include "host/frame_blit.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::desktop {
namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A small frame whose every pixel has its own index, on a destination area
// whose rows carry padding, so a pixel landing in the wrong place shows.
class BlitTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 4;
  static constexpr int kHeight = 3;
  static constexpr int kPitch = 6;  // two bytes of padding per frame row

  BlitTest() {
    // Real pixels use indices 0 to 11, so padding read by mistake shows up as colour 255.
    frame.assign(kPitch * kHeight, 0xFF);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) frame[y * kPitch + x] = static_cast<std::uint8_t>(y * kWidth + x);
    // Red rises as blue falls, so every index has its own colour and swapped channels are noticed:
    // entry 1 is red 1, blue 254.
    for (int i = 0; i < 256; ++i)
      palette[i] = {static_cast<BYTE>(i), 0xAB, static_cast<BYTE>(255 - i), 0};
  }

  void MakeDest(int width, int height) {
    // The stride counts pixels here, whereas the drawing calls take it in bytes, hence the
    // multiplication by four there.
    destStride = width + 3;
    dest.assign(static_cast<std::size_t>(destStride) * height, kUntouched);
  }
  std::uint32_t At(int x, int y) const { return dest[static_cast<std::size_t>(y) * destStride + x]; }
  std::uint32_t Expect(int frameX, int frameY) const {
    return PackPixel(palette[frameY * kWidth + frameX], layout);
  }
  void Blit(const FrameRect& rect) {
    BlitIndexedFrame(frame.data(), kWidth, kHeight, kPitch, palette, converter, dest.data(),
                     destStride * static_cast<int>(sizeof(std::uint32_t)), rect, scratch);
  }

  // A layout other than the converter's default, as a window may have.
  const PixelLayout32 layout{0, 8, 16, 0};
  // Built from layout, which must stay declared above it because members are initialised in
  // declaration order.
  PaletteConverter converter{layout};
  std::vector<std::uint32_t> scratch;
  std::vector<std::uint8_t> frame;
  PALETTEENTRY palette[256];
  std::vector<std::uint32_t> dest;
  int destStride = 0;
};

TEST_F(BlitTest, SameSizeConvertsEveryPixelThroughThePalette) {
  MakeDest(6, 5);
  Blit({1, 1, kWidth, kHeight});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 1 && x < 1 + kWidth && y >= 1 && y < 1 + kHeight;
      EXPECT_EQ(At(x, y), inside ? Expect(x - 1, y - 1) : kUntouched);
    }
}

TEST_F(BlitTest, WholeFactorRepeatsEachPixelAsASquare) {
  MakeDest(3 * kWidth + 2, 3 * kHeight + 2);
  Blit({2, 1, 3 * kWidth, 3 * kHeight});
  for (int y = 0; y < 3 * kHeight + 2; ++y)
    for (int x = 0; x < 3 * kWidth + 2; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 2 && x < 2 + 3 * kWidth && y >= 1 && y < 1 + 3 * kHeight;
      // Taking off the rectangle's corner and dividing by 3 finds the frame pixel: (7, 5) gives
      // column 5 / 3 = 1 and row 4 / 3 = 1, index 5.
      EXPECT_EQ(At(x, y), inside ? Expect((x - 2) / 3, (y - 1) / 3) : kUntouched);
    }
}

// Columns 0 and 1 read frame columns 0 * 4 / 2 = 0 and 1 * 4 / 2 = 2; row 1 reads 1 * 3 / 2,
// rounded down to 1.
TEST_F(BlitTest, ShrinkingTakesTheNearestPixelAndKeepsTheFirstOnes) {
  MakeDest(2, 2);
  Blit({0, 0, 2, 2});
  EXPECT_EQ(At(0, 0), Expect(0, 0));
  EXPECT_EQ(At(1, 0), Expect(2, 0));
  EXPECT_EQ(At(0, 1), Expect(0, 1));
  EXPECT_EQ(At(1, 1), Expect(2, 1));
}

TEST_F(BlitTest, FillCoversOnlyTheRectangle) {
  MakeDest(4, 4);
  FillPixels(dest.data(), destStride * 4, {1, 2, 2, 1}, 7);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), (y == 2 && (x == 1 || x == 2)) ? 7u : kUntouched);
}

}  // namespace
}  // namespace platform::desktop
