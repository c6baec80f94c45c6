// GetPixel and SetPixel by colour, and the DCs over surface pixels that
// DirectDraw hands out.
#include "gdi_test_support.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using bmp_test::BmpLayout;
using gdi_test::DcWith;
using gdi_test::LoadAsResource;
using gdi_test::Surface;

// Reads and writes single pixels through two kinds of DC: memory DCs with a loaded bitmap
// selected, and DCs laid directly over the 8-bit pixels of a Surface. Bitmaps come from a
// BmpLayout by way of LoadAsResource and DcWith, while a Surface brings its own bits, palette and
// DC. Writes are checked twice, by the colour GetPixel shows and by the bytes in memory, since a
// colour alone would not reveal a wrong index or a stray write. The last test covers how long a DC
// over pixels lives and which calls may end it.
class Pixels : public gdi_test::GdiTest {};

TEST_F(Pixels, GetPixelGivesTheTrueColour) {
  // Depths of 1, 4 and 8 bits go through the colour table, 24 and 32 hold the colour itself. 16
  // bits needs masks and has its cases in the next test.
  for (const int bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    BmpLayout layout;
    layout.bitCount = bits;
    gdi_test::ExpectColorsOf(layout, LoadAsResource(layout));
  }
}

// A 16-bit or masked 32-bit bitmap shows each value through its masks, and
// a colour set takes the value nearest it that the masks can hold.
TEST_F(Pixels, DirectColourBitmapsShowTheirChannelsThroughTheirMasks) {
  // Channels are scaled between their own range and 0 to 255, with rounding. In 5-5-5, 0x3DEF
  // holds 15 in each channel, and 15 * 255 / 31 gives 123. The other way, RGB(255, 8, 0) becomes
  // 31, 1 and 0, stored as 0x7C00 | 0x0020 = 0x7C20.
  const struct {
    const char* label;
    int bits;
    std::uint32_t compression;
    std::uint32_t masks[3];
    std::uint32_t value;
    COLORREF shown;
    COLORREF set;
    std::uint32_t stored;
  } cases[] = {
      {"16 bits, 5-5-5", 16, BI_RGB, {}, 0x3DEF, RGB(123, 123, 123), RGB(255, 8, 0), 0x7C20},
      {"16 bits, 5-6-5", 16, BI_BITFIELDS, {0xF800u, 0x07E0u, 0x001Fu}, 0x0821, RGB(8, 4, 8), RGB(0, 4, 255), 0x003F},
      {"32 bits, blue high", 32, BI_BITFIELDS, {0x000000FFu, 0x0000FF00u, 0x00FF0000u}, 0x00123456,
       RGB(0x56, 0x34, 0x12), RGB(1, 2, 3), 0x00030201},
      {"32 bits, 10 bits a channel", 32, BI_BITFIELDS, {0x3FF00000u, 0x000FFC00u, 0x000003FFu}, 0x3FF003FF,
       RGB(255, 0, 255), RGB(0, 255, 0), 0x000FFC00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BmpLayout layout;
    layout.bitCount = c.bits;
    layout.compression = c.compression;
    std::copy(std::begin(c.masks), std::end(c.masks), layout.masks);
    layout.width = 2;
    layout.height = 1;
    // The first pixel is for reading and the second, which starts at 0, for writing.
    layout.pixels = {c.value, 0};
    HBITMAP bitmap = LoadAsResource(layout);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = DcWith(bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.shown);
    const COLORREF setShows = SetPixel(dc, 1, 0, c.set);
    EXPECT_EQ(setShows, GetPixel(dc, 1, 0)) << "the colour the value shows";
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, c.bits);
    // Must start at zero: at 16 bits the copy below fills just the two low bytes. It begins c.bits
    // / 8 bytes in, at the second pixel.
    std::uint32_t stored = 0;
    std::memcpy(&stored, static_cast<const BYTE*>(info.bmBits) + c.bits / 8, static_cast<std::size_t>(c.bits / 8));
    EXPECT_EQ(stored, c.stored);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST_F(Pixels, OutsideThePictureThereIsNoPixel) {
  BmpLayout layout;  // 4 x 3
  HDC dc = DcWith(LoadAsResource(layout));
  Surface surface(4, 3, gdi_test::DistinctPalette());
  const struct {
    // The extreme values would overflow if an offset were computed from them, so the bounds have
    // to be tested first.
    int x, y;
  } outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
  for (const auto& p : outside) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    for (HDC target : {dc, surface.dc}) {
      EXPECT_EQ(GetPixel(target, p.x, p.y), CLR_INVALID);
      EXPECT_EQ(SetPixel(target, p.x, p.y, RGB(1, 2, 3)), static_cast<COLORREF>(-1));
    }
  }
  // One byte for each of the 4 x 3 pixels, all still 0: the refused writes left no trace.
  EXPECT_EQ(surface.bits, std::vector<BYTE>(12, 0));
}

// The surface gets its nearest palette index; the colour returned is the
// one that index shows.
TEST_F(Pixels, SetPixelWritesTheNearestValue) {
  std::array<PALETTEENTRY, 256> palette{};
  // White everywhere else keeps the unused entries far from the dark test colours. It also makes
  // index 1 the first of many equal whites, which is the one the near-white case must find.
  for (auto& e : palette) e = {255, 255, 255, 0};
  palette[0] = {0, 0, 0, 0};
  palette[7] = {10, 20, 30, 0};
  palette[8] = {10, 20, 30, 0};
  palette[9] = {12, 20, 30, 0};
  Surface surface(2, 1, palette);
  const struct {
    const char* label;
    COLORREF color;
    BYTE index;
    COLORREF shown;
  } cases[] = {
      {"exact, first of two equal entries", RGB(10, 20, 30), 7, RGB(10, 20, 30)},
      {"exact, after an equal-distance pair", RGB(12, 20, 30), 9, RGB(12, 20, 30)},
      {"tie between 7 and 9: the lower", RGB(11, 20, 30), 7, RGB(10, 20, 30)},
      {"black", RGB(0, 0, 0), 0, RGB(0, 0, 0)},
      {"near white", RGB(250, 240, 255), 1, RGB(255, 255, 255)},
      {"high byte ignored", 0x02000000u | RGB(12, 20, 30), 9, RGB(12, 20, 30)},
  };
  // RGB(11, 20, 30) is one step of red away from entries 7, 8 and 9 alike, so the lowest index
  // wins. RGB(12, 20, 30) matches 9 exactly, and there the lower index of 7 does not help.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SetPixel(surface.dc, 1, 0, c.color), c.shown);
    EXPECT_EQ(surface.at(1, 0), c.index);
    EXPECT_EQ(GetPixel(surface.dc, 1, 0), c.shown);
  }
  EXPECT_EQ(surface.at(0, 0), 0);  // its neighbour untouched
}

TEST_F(Pixels, SetPixelOnBitmaps) {
  BmpLayout direct;
  direct.bitCount = 24;
  HDC dc = DcWith(LoadAsResource(direct));
  EXPECT_EQ(SetPixel(dc, 3, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(1, 2, 3));

  BmpLayout mono;
  mono.bitCount = 1;
  mono.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  mono.pixels.assign(12, 0);
  HBITMAP bitmap = LoadAsResource(mono);
  HDC monoDc = DcWith(bitmap);
  // 200 is 55 a channel from white and 200 from black, so the bit is set and the colour returned
  // is white, not the grey asked for.
  EXPECT_EQ(SetPixel(monoDc, 2, 1, RGB(200, 200, 200)), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(monoDc, 2, 1), RGB(255, 255, 255));
  // The neighbours on both sides lie in the same byte as the pixel set, so they show that one bit
  // changed and not the whole byte.
  EXPECT_EQ(GetPixel(monoDc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(monoDc, 3, 1), RGB(0, 0, 0));
}

TEST_F(Pixels, ADcOverPixelsReachesThemByPitch) {
  // Three pixels and five bytes of padding make a pitch of 8, so pixel (2, 1) lies at byte 1 * 8 +
  // 2 = 10. Stepping by the width would hit byte 5.
  Surface surface(3, 2, gdi_test::DistinctPalette(), /*extraPitch=*/5);
  std::fill(surface.bits.begin(), surface.bits.end(), BYTE{1});
  const COLORREF colour = gdi_test::ColorOf(surface.palette[77]);
  SetPixel(surface.dc, 2, 1, colour);
  EXPECT_EQ(surface.bits[1 * 8 + 2], 77);
  // With the one expected change undone in a copy, a single comparison covers all the other bytes.
  std::vector<BYTE> others = surface.bits;
  others[1 * 8 + 2] = 1;
  EXPECT_EQ(others, std::vector<BYTE>(16, 1));  // padding and other pixels untouched
  EXPECT_EQ(GetPixel(surface.dc, 2, 1), colour);
}

// The palette is read at each call: a palette changed after the DC was made
// shows at once, as a surface whose palette entries are set again does.
TEST_F(Pixels, ADcOverPixelsFollowsItsPalette) {
  // The pixel's index is 0, so replacing that palette entry alone must change the colour.
  Surface surface(1, 1, gdi_test::DistinctPalette());
  surface.palette[0] = {9, 8, 7, 0};
  EXPECT_EQ(GetPixel(surface.dc, 0, 0), RGB(9, 8, 7));
}

TEST_F(Pixels, DcsOverPixelsAreRefusedOrGoneWhenTheyShouldBe) {
  std::vector<BYTE> bits(16);
  const auto palette = gdi_test::DistinctPalette();
  // Each case spoils one field of an otherwise good description, so the refusal can be laid to
  // that field.
  const struct {
    const char* label;
    platform::gdi::IndexedPixels pixels;
  } refused[] = {
      {"no bits", {nullptr, 4, 4, 4, palette.data()}},
      {"no palette", {bits.data(), 4, 4, 4, nullptr}},
      {"no width", {bits.data(), 0, 4, 4, palette.data()}},
      {"no height", {bits.data(), 4, 0, 4, palette.data()}},
      {"pitch shorter than a row", {bits.data(), 4, 4, 3, palette.data()}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(platform::gdi::CreateDCOverPixels(c.pixels), nullptr);
  }

  // The DC is given pointers to the pixels and the palette, so both have to outlive it.
  HDC dc = platform::gdi::CreateDCOverPixels({bits.data(), 4, 4, 4, palette.data()});
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = LoadAsResource({});
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);  // its picture is the surface's
  EXPECT_FALSE(DeleteDC(dc));                    // it goes back through DirectDraw
  // The refused DeleteDC must also leave the DC working.
  EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID);
  HDC memory = CreateCompatibleDC(nullptr);
  platform::gdi::DeleteDCOverPixels(memory);     // not one of them: left alone
  // A new memory DC starts with a bitmap of a single pixel, so (0, 0) can be read as long as the
  // DC lives.
  EXPECT_NE(GetPixel(memory, 0, 0), CLR_INVALID);
  platform::gdi::DeleteDCOverPixels(dc);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  platform::gdi::DeleteDCOverPixels(dc);  // again: harmless
}

}  // namespace
