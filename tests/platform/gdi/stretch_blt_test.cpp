// StretchBlt by colour: indices pass through when the palettes agree, are
// matched by colour when they differ; direct-colour sources are matched per
// colour; scaling and clipping on both sides.
#include "gdi_test_support.h"

#include <climits>
#include <random>

namespace {

using bmp_test::BmpLayout;
using gdi_test::DcWith;
using gdi_test::LoadAsResource;
using gdi_test::Surface;

class StretchBltTest : public gdi_test::GdiTest {};

// An 8-bit picture of random indices whose table is the surface's palette.
BmpLayout RandomPictureIn(const std::array<PALETTEENTRY, 256>& palette, int w, int h, unsigned seed) {
  BmpLayout layout;
  layout.width = w;
  layout.height = h;
  layout.colors = gdi_test::AsColorTable(palette);
  std::mt19937 random(seed);
  for (int i = 0; i < w * h; ++i) layout.pixels.push_back(random() % 256);
  return layout;
}

TEST_F(StretchBltTest, AgreeingPalettesCopyIndicesAsTheyAre) {
  auto palette = gdi_test::DistinctPalette();
  palette[200] = palette[10];  // a repeated colour keeps its own index too
  const BmpLayout layout = RandomPictureIn(palette, 684, 476, 1);
  HDC source = DcWith(LoadAsResource(layout));
  Surface surface(684, 476, palette);
  ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 684, 476, source, 0, 0, 684, 476, SRCCOPY));
  for (int y = 0; y < 476; ++y)
    for (int x = 0; x < 684; ++x)
      ASSERT_EQ(surface.at(x, y), layout.pixels[static_cast<std::size_t>(y * 684 + x)]) << x << "," << y;
}

TEST_F(StretchBltTest, DifferingPalettesMatchEachColour) {
  const auto palette = gdi_test::DistinctPalette();
  std::array<PALETTEENTRY, 256> reversed{};
  for (int i = 0; i < 256; ++i) reversed[static_cast<std::size_t>(i)] = palette[static_cast<std::size_t>(255 - i)];
  const BmpLayout layout = RandomPictureIn(palette, 64, 32, 2);
  HDC source = DcWith(LoadAsResource(layout));
  Surface surface(64, 32, reversed);
  ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 64, 32, source, 0, 0, 64, 32, SRCCOPY));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(surface.at(x, y), 255 - layout.pixels[static_cast<std::size_t>(y * 64 + x)]) << x << "," << y;
}

// Colours the destination does not hold arrive as the nearest entry by
// squared distance, the lowest index among equally near ones; indices past
// the source's colour table arrive as black.
TEST_F(StretchBltTest, ColoursMissingFromThePaletteArriveAsTheNearest) {
  std::array<PALETTEENTRY, 256> palette{};
  for (auto& e : palette) e = {255, 255, 255, 0};
  palette[0] = {0, 0, 0, 0};
  palette[1] = {200, 0, 0, 0};
  palette[2] = {0, 0, 200, 0};
  palette[3] = {100, 200, 100, 0};
  palette[4] = {100, 200, 100, 0};  // the same green again: index 3 wins
  BmpLayout layout;
  layout.width = 6;
  layout.height = 1;
  layout.colorsUsed = 5;
  layout.colors = {
      RGBQUAD{0, 0, 250, 0},     // red 250: nearest is entry 1
      RGBQUAD{180, 10, 10, 0},   // blue 180: entry 2
      RGBQUAD{90, 180, 100, 0},  // green-ish: entry 3, not 4
      RGBQUAD{150, 0, 150, 0},   // (150, 0, 150): entries 1 and 2 are equally near: 1
      RGBQUAD{250, 250, 250, 0}, // nearly white: entry 5, the first white
  };
  layout.pixels = {0, 1, 2, 3, 4, 77};
  HDC source = DcWith(LoadAsResource(layout));
  Surface surface(6, 1, palette);
  ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 6, 1, source, 0, 0, 6, 1, SRCCOPY));
  EXPECT_EQ(std::vector<BYTE>(surface.bits.begin(), surface.bits.end()), (std::vector<BYTE>{1, 2, 3, 1, 5, 0}));
}

TEST_F(StretchBltTest, DirectColourSourcesIntoAnIndexedSurface) {
  for (const int bits : {24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const auto palette = gdi_test::DistinctPalette();
    BmpLayout layout;
    layout.bitCount = bits;
    layout.width = 40;
    layout.height = 2;
    // Row 0: exact palette colours; row 1: the same colours nudged by one in
    // blue, still nearest to the same entry.
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < 40; ++x) {
        const PALETTEENTRY e = palette[static_cast<std::size_t>(x * 6)];
        const int blue = row == 1 ? (e.peBlue == 255 ? 254 : e.peBlue + 1) : e.peBlue;
        layout.pixels.push_back(std::uint32_t{e.peRed} << 16 | std::uint32_t{e.peGreen} << 8 | static_cast<std::uint32_t>(blue));
      }
    }
    HDC source = DcWith(LoadAsResource(layout));
    Surface surface(40, 2, palette);
    ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 40, 2, source, 0, 0, 40, 2, SRCCOPY));
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(surface.at(x, 0), x * 6) << x;
      EXPECT_EQ(surface.at(x, 1), x * 6) << x;
    }
  }
}

// A 16-bit source arrives by the colours its masks give: a surface entry
// that shows exactly the widened colour is the one taken.
TEST_F(StretchBltTest, SixteenBitSourcesIntoAnIndexedSurface) {
  std::array<PALETTEENTRY, 256> palette{};
  for (auto& e : palette) e = {255, 255, 255, 0};
  palette[0] = {0, 0, 0, 0};
  palette[1] = {123, 123, 123, 0};  // 5-5-5 0x3DEF
  palette[2] = {8, 4, 8, 0};        // 5-6-5 0x0821
  palette[3] = {0, 130, 0, 0};      // 5-6-5 0x0400
  palette[4] = {120, 120, 120, 0};  // near 0x3DEF, not it
  for (const bool sixFiveSix : {false, true}) {
    SCOPED_TRACE(sixFiveSix ? "5-6-5" : "5-5-5");
    BmpLayout layout;
    layout.bitCount = 16;
    layout.width = 3;
    layout.height = 1;
    if (sixFiveSix) {
      layout.compression = BI_BITFIELDS;
      layout.masks[0] = 0xF800;
      layout.masks[1] = 0x07E0;
      layout.masks[2] = 0x001F;
      layout.pixels = {0x0821, 0x0400, 0x0000};
    } else {
      layout.pixels = {0x3DEF, 0xBDEF, 0x0000};  // the top bit does not count
    }
    HDC source = DcWith(LoadAsResource(layout));
    Surface surface(3, 1, palette);
    ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 3, 1, source, 0, 0, 3, 1, SRCCOPY));
    const std::vector<BYTE> expected = sixFiveSix ? std::vector<BYTE>{2, 3, 0} : std::vector<BYTE>{1, 1, 0};
    EXPECT_EQ(surface.bits, expected);
  }
}

TEST_F(StretchBltTest, LowDepthSourcesThroughTheirColourTables) {
  const auto palette = gdi_test::DistinctPalette();
  for (const int bits : {1, 4}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    BmpLayout layout;
    layout.bitCount = bits;
    layout.width = 11;
    layout.height = 2;
    // The bitmap's colours are surface entries 7 * k + 3, in order.
    for (int k = 0; k < (1 << bits); ++k) layout.colors.push_back(gdi_test::AsColorTable(palette)[static_cast<std::size_t>(7 * k + 3)]);
    HDC source = DcWith(LoadAsResource(layout));
    Surface surface(11, 2, palette);
    ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, 11, 2, source, 0, 0, 11, 2, SRCCOPY));
    const auto pixels = bmp_test::PixelsOf(layout);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 11; ++x) EXPECT_EQ(surface.at(x, y), 7 * pixels[static_cast<std::size_t>(y * 11 + x)] + 3) << x << "," << y;
  }
}

TEST_F(StretchBltTest, IntoABitmapOfDirectColour) {
  BmpLayout indexed;
  indexed.width = 5;
  indexed.height = 2;
  BmpLayout target;
  target.bitCount = 32;
  target.width = 5;
  target.height = 2;
  HBITMAP from = LoadAsResource(indexed);
  HDC source = DcWith(from);
  platform::testing::SetProgramResources({{"TARGET", bmp_test::PackedDib(target)}});
  HDC destination = DcWith(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "TARGET", IMAGE_BITMAP, 0, 0, 0)));
  ASSERT_TRUE(StretchBlt(destination, 0, 0, 5, 2, source, 0, 0, 5, 2, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(destination, x, y), GetPixel(source, x, y)) << x << "," << y;
}

// Destination column i of the rectangle reads source column xSrc + i * wSrc / wDest.
TEST_F(StretchBltTest, ScalesByNearestNeighbour) {
  const auto palette = gdi_test::DistinctPalette();
  BmpLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.colors = gdi_test::AsColorTable(palette);
  layout.pixels = {10, 11, 12, 13,
                 20, 21, 22, 23};
  HDC source = DcWith(LoadAsResource(layout));
  const struct {
    const char* label;
    int w, h;             // destination size (at 0, 0)
    int sx, sy, sw, sh;   // source rectangle
    std::vector<BYTE> expected;
  } cases[] = {
      {"doubled", 8, 4, 0, 0, 4, 2,
       {10, 10, 11, 11, 12, 12, 13, 13, 10, 10, 11, 11, 12, 12, 13, 13,
        20, 20, 21, 21, 22, 22, 23, 23, 20, 20, 21, 21, 22, 22, 23, 23}},
      {"halved", 2, 1, 0, 0, 4, 2, {10, 12}},
      {"part of the source stretched", 4, 2, 1, 1, 2, 1, {21, 21, 22, 22, 21, 21, 22, 22}},
      {"three columns from four", 3, 1, 0, 0, 4, 1, {10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Surface surface(c.w, c.h, palette);
    ASSERT_TRUE(StretchBlt(surface.dc, 0, 0, c.w, c.h, source, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    EXPECT_EQ(surface.bits, c.expected);
  }
}

// Pixels outside either picture are neither read nor written; the rest of
// the rectangle is copied as though nothing were clipped.
TEST_F(StretchBltTest, ClipsToBothPictures) {
  const auto palette = gdi_test::DistinctPalette();
  BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.colors = gdi_test::AsColorTable(palette);
  layout.pixels = {1, 2, 3,
                 4, 5, 6};
  HDC source = DcWith(LoadAsResource(layout));
  constexpr BYTE o = 99;  // the surface's pixels before the copy
  const struct {
    const char* label;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    std::vector<BYTE> expected;  // 4 x 3 surface
  } cases[] = {
      {"off the left and top", -1, -1, 3, 2, 0, 0, 3, 2, {5, 6, o, o, o, o, o, o, o, o, o, o}},
      {"off the right and bottom", 2, 2, 3, 2, 0, 0, 3, 2, {o, o, o, o, o, o, o, o, o, o, 1, 2}},
      {"source rectangle off the source", 0, 0, 4, 3, -1, 0, 4, 3, {o, 1, 2, 3, o, 4, 5, 6, o, o, o, o}},
      {"wholly outside the surface", 4, 0, 3, 2, 0, 0, 3, 2, {o, o, o, o, o, o, o, o, o, o, o, o}},
      {"wholly outside the source", 0, 0, 2, 2, 3, 0, 2, 2, {o, o, o, o, o, o, o, o, o, o, o, o}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Surface surface(4, 3, palette);
    std::fill(surface.bits.begin(), surface.bits.end(), o);
    ASSERT_TRUE(StretchBlt(surface.dc, c.dx, c.dy, c.dw, c.dh, source, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    EXPECT_EQ(surface.bits, c.expected);
  }
}

TEST_F(StretchBltTest, ExtremeRectanglesStayInsideAndEnd) {
  const auto palette = gdi_test::DistinctPalette();
  BmpLayout layout;
  layout.colors = gdi_test::AsColorTable(palette);
  HDC source = DcWith(LoadAsResource(layout));
  const struct {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  } cases[] = {
      {0, 0, INT_MAX, INT_MAX, 0, 0, 4, 3},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX},
      {0, 0, 8, 8, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, 1},
      {-5, -5, 20, 20, INT_MAX, 0, INT_MAX, 1},
  };
  for (const auto& c : cases) {
    Surface surface(8, 8, palette);
    EXPECT_TRUE(StretchBlt(surface.dc, c.dx, c.dy, c.dw, c.dh, source, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
  }
}

TEST_F(StretchBltTest, RefusedAndEmptyCopies) {
  const auto palette = gdi_test::DistinctPalette();
  HDC source = DcWith(LoadAsResource({}));
  Surface surface(4, 3, palette);
  std::fill(surface.bits.begin(), surface.bits.end(), BYTE{42});
  EXPECT_FALSE(StretchBlt(surface.dc, 0, 0, 4, 3, source, 0, 0, 4, 3, 0x00EE0086 /* SRCPAINT */));
  EXPECT_FALSE(StretchBlt(surface.dc, 0, 0, -4, 3, source, 0, 0, 4, 3, SRCCOPY));
  EXPECT_FALSE(StretchBlt(surface.dc, 0, 0, 4, 3, source, 0, 0, 4, -3, SRCCOPY));
  EXPECT_TRUE(StretchBlt(surface.dc, 0, 0, 0, 3, source, 0, 0, 4, 3, SRCCOPY));
  EXPECT_TRUE(StretchBlt(surface.dc, 0, 0, 4, 3, source, 0, 0, 4, 0, SRCCOPY));
  EXPECT_EQ(surface.bits, std::vector<BYTE>(12, 42));
}

TEST_F(StretchBltTest, WithinOnePictureReadsTheOriginal) {
  const auto palette = gdi_test::DistinctPalette();
  BmpLayout layout;
  layout.width = 5;
  layout.height = 1;
  layout.colors = gdi_test::AsColorTable(palette);
  layout.pixels = {1, 2, 3, 4, 5};
  HDC dc = DcWith(LoadAsResource(layout));
  ASSERT_TRUE(StretchBlt(dc, 1, 0, 4, 1, dc, 0, 0, 4, 1, SRCCOPY));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(dc, x, 0), gdi_test::ColorOf(palette[static_cast<std::size_t>(x == 0 ? 1 : x)])) << x;
}

}  // namespace
