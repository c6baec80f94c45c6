// The keyed copy's fast variants against the one-pixel reference, on random
// pictures of every small width and offset, and the fill and plain copy.
#include "ddraw/pixel_rows.h"

#include "host/picture/vector_width.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace platform::ddraw;
using KeyedCopy = void (*)(std::uint8_t*, std::ptrdiff_t, const std::uint8_t*, std::ptrdiff_t, int, int, std::uint8_t);

struct Variant {
  const char* name;
  KeyedCopy copy;
};

std::vector<Variant> FastVariants() {
  std::vector<Variant> variants = {{"portable", CopyRowsKeyedPortable}, {"dispatched", CopyRowsKeyed}};
#if defined(QUORVALIN_HAVE_SSE2_BLIT)
  variants.push_back({"sse2", CopyRowsKeyedSse2});
  // Calling AVX2 code on a processor without it would end the whole run with an illegal
  // instruction, so this variant joins only after the check.
  if (platform::simd::ProcessorHasAvx2()) variants.push_back({"avx2", CopyRowsKeyedAvx2});
#endif
  return variants;
}

// Random bytes in which about one in `keyEvery` is the key: sheets are
// mostly transparent background with runs of colour, but every mix occurs.
std::vector<std::uint8_t> RandomPicture(std::mt19937& random, std::size_t size, std::uint8_t key, int keyEvery) {
  std::vector<std::uint8_t> bytes(size);
  // keyEvery must not be 0. With 1 every byte is the key, as any number modulo 1 is 0; with larger
  // values the random bytes can still hit the key by chance.
  for (auto& b : bytes) b = static_cast<int>(random() % keyEvery) == 0 ? key : static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(KeyedCopy, FastVariantsMatchTheReferenceForEveryWidthAndOffset) {
  // Widths up to 70 reach past two 32-byte vectors with 6 bytes left over, so whole vectors and
  // each length of remainder occur. The furthest column used is 15 + 70 = 85, well inside the
  // pitch of 200.
  constexpr int kHeight = 3;
  constexpr int kPitch = 200;
  std::mt19937 random(12345);
  for (const Variant& variant : FastVariants())
    for (std::uint8_t key : {std::uint8_t{0}, std::uint8_t{255}, std::uint8_t{0x80}})
      for (int keyEvery : {1, 2, 7})
        for (int width = 1; width <= 70; ++width)
          for (int offset = 0; offset < 16; ++offset) {
            SCOPED_TRACE(std::string(variant.name) + " key " + std::to_string(key) + " 1/" + std::to_string(keyEvery) +
                         " width " + std::to_string(width) + " offset " + std::to_string(offset));
            const auto source = RandomPicture(random, kPitch * kHeight, key, keyEvery);
            // The destination holds the key as well, about one byte in three, so a copy that
            // tested the destination instead of the source would differ.
            const auto before = RandomPicture(random, kPitch * kHeight, key, 3);
            auto expected = before;
            auto actual = before;
            // The two offsets add up to 15 and so are never equal: destination offset 4 goes with
            // source offset 11. The rows therefore never share an alignment that a vector loop
            // could lean on.
            CopyRowsKeyedReference(expected.data() + offset, kPitch, source.data() + (15 - offset), kPitch, width,
                                   kHeight, key);
            variant.copy(actual.data() + offset, kPitch, source.data() + (15 - offset), kPitch, width, kHeight, key);
            // Whole buffers are compared, so bytes written beside the rectangle fail too.
            ASSERT_EQ(actual, expected);
          }
}

TEST(KeyedCopy, FastVariantsMatchTheReferenceOnSpriteSizedCopies) {
  // The saver's copies: 113 x 118 from a sheet with rows 688 bytes apart
  // into a 640-byte back buffer, and clipped remnants of them.
  struct Case {
    int width, height;
  };
  std::mt19937 random(99);
  const auto sheet = RandomPicture(random, 688 * 476, 0, 2);
  for (const Variant& variant : FastVariants())
    for (Case c : {Case{113, 118}, Case{63, 118}, Case{39, 88}, Case{1, 1}, Case{640 - 1, 5}, Case{17, 470}}) {
      SCOPED_TRACE(std::string(variant.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
      const auto before = RandomPicture(random, 640 * 480, 0, 4);
      auto expected = before;
      auto actual = before;
      // The copy starts at row 3, column 5 of the sheet and row 7, column 1 of the buffer. The
      // cases just fit: 470 rows end at row 472 of 476 and 476 of 480, and a width of 639 from
      // column 1 ends exactly at the row's end.
      const std::size_t from = 3 * 688 + 5;
      const std::size_t to = 7 * 640 + 1;
      CopyRowsKeyedReference(expected.data() + to, 640, sheet.data() + from, 688, c.width, c.height, 0);
      variant.copy(actual.data() + to, 640, sheet.data() + from, 688, c.width, c.height, 0);
      ASSERT_EQ(actual, expected);
    }
}

// The other keyed tests only compare against the reference, so it is checked here by hand: the 9s
// survive at 0, 2 and 5, where the source holds the key 0.
TEST(KeyedCopy, ReferenceSkipsExactlyTheKey) {
  const std::vector<std::uint8_t> source = {0, 1, 0, 255, 7, 0};
  std::vector<std::uint8_t> dest = {9, 9, 9, 9, 9, 9};
  CopyRowsKeyedReference(dest.data(), 6, source.data(), 6, 6, 1, 0);
  EXPECT_EQ(dest, (std::vector<std::uint8_t>{9, 1, 9, 255, 7, 9}));
}

TEST(FillRows, FillsTheRectangleAndNothingBeside) {
  std::vector<std::uint8_t> pixels(10 * 6, 0xEE);
  // Starts at row 1, column 2 and covers 5 columns and 3 rows, so columns 2-6 and rows 1-3 change
  // and the rest keeps 0xEE.
  FillRows(pixels.data() + 1 * 10 + 2, 10, 5, 3, 0x42);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
      EXPECT_EQ(pixels[y * 10 + x], inside ? 0x42 : 0xEE) << x << "," << y;
    }
}

TEST(CopyRows, OverlappingMovesReadBeforeWriting) {
  // Rows 0..2 of a 4-column picture moved one row down and one column right
  // within the same memory.
  struct Case {
    const char* name;
    int dx, dy;
  };
  for (Case c : {Case{"down right", 1, 1}, Case{"up left", -1, -1}, Case{"right", 1, 0}, Case{"left", -1, 0}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> pixels(6 * 6);
    // Each byte holds its own index, so a wrong value tells which cell it came from.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
    const auto original = pixels;
    // A 4 x 4 block at (1, 1) leaves one cell free on every side of the 6 x 6 picture, so each
    // one-step move stays inside it.
    const int sx = 1, sy = 1, w = 4, h = 4;
    // Moving down right sends byte 7 to cell 14, itself still to be moved to cell 21. A plain
    // forward copy would overwrite 14 first and put 7 in cell 21, while the moves up or left need
    // the opposite order.
    CopyRows(pixels.data() + (sy + c.dy) * 6 + sx + c.dx, 6, pixels.data() + sy * 6 + sx, 6, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(pixels[(sy + c.dy + y) * 6 + sx + c.dx + x], original[(sy + y) * 6 + sx + x]) << x << "," << y;
  }
}

}  // namespace
