// What the GDI tests share: a fixture that starts and ends each test with
// GDI's state reset, and small owners of bitmaps, memory DCs and surface
// pixels.
#pragma once

#include "bmp_builder.h"
#include "gdi/pixel_dc.h"
#include "reset.h"
#include "resources.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <vector>

namespace gdi_test {

class GdiTest : public testing::Test {
 protected:
  void SetUp() override { platform::ResetGdiState(); }
  void TearDown() override { platform::ResetGdiState(); }
};

// Loads the picture as the program's bitmap resource "PICTURE".
inline HBITMAP LoadAsResource(const bmp_test::BmpLayout& layout, int cx = 0, int cy = 0) {
  platform::testing::SetProgramResources({{"PICTURE", bmp_test::PackedDib(layout)}});
  return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "PICTURE", IMAGE_BITMAP, cx, cy, LR_CREATEDIBSECTION));
}

// A memory DC with the bitmap selected.
inline HDC DcWith(HBITMAP bitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  return dc;
}

inline COLORREF ColorOf(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }
inline COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Every pixel of the bitmap shows the colour its index (or value) has in the
// BmpLayout it was built from.
inline void ExpectColorsOf(const bmp_test::BmpLayout& layout, HBITMAP bitmap) {
  HDC dc = DcWith(bitmap);
  const auto colors = bmp_test::ColorsOf(layout);
  const auto pixels = bmp_test::PixelsOf(layout);
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      const std::uint32_t v = pixels[static_cast<std::size_t>(y * layout.width + x)];
      const COLORREF expected = layout.bitCount <= 8 ? ColorOf(colors[v]) : RGB(v >> 16, v >> 8, v);
      ASSERT_EQ(GetPixel(dc, x, y), expected) << x << "," << y;
    }
  }
  DeleteDC(dc);
}

// 8-bit pixels with their palette, as a DirectDraw surface holds them, and a
// DC over them.
struct Surface {
  Surface(int w, int h, const std::array<PALETTEENTRY, 256>& colors, int extraPitch = 0)
      : width(w), height(h), pitch(w + extraPitch), bits(static_cast<std::size_t>(pitch * h), 0), palette(colors) {
    dc = platform::gdi::CreateDCOverPixels({bits.data(), width, height, pitch, palette.data()});
  }
  ~Surface() { platform::gdi::DeleteDCOverPixels(dc); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  BYTE& at(int x, int y) { return bits[static_cast<std::size_t>(y * pitch + x)]; }

  int width, height, pitch;
  std::vector<BYTE> bits;
  std::array<PALETTEENTRY, 256> palette;
  HDC dc = nullptr;
};

// A palette of 256 distinct colours.
inline std::array<PALETTEENTRY, 256> DistinctPalette() {
  std::array<PALETTEENTRY, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
  }
  return palette;
}

// The same colours as RGBQUADs, for a bitmap whose table agrees with it.
inline std::vector<RGBQUAD> AsColorTable(const std::array<PALETTEENTRY, 256>& palette, int count = 256) {
  std::vector<RGBQUAD> table;
  for (int i = 0; i < count; ++i) {
    const PALETTEENTRY& e = palette[static_cast<std::size_t>(i)];
    table.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
  }
  return table;
}

}  // namespace gdi_test
