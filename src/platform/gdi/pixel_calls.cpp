// GetPixel and SetPixel: one pixel by colour.
#include "gdi/dc_pixels.h"

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  const auto pixels = platform::gdi::PixelsOfDc(hdc);
  if (!pixels || !pixels->Contains(x, y)) return CLR_INVALID;
  return pixels->ColorOfValue(pixels->Read(x, y));
}

// The high byte of the colour (the platform's palette-index and
// palette-relative forms) is not used: the low 24 bits are the colour.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto pixels = platform::gdi::PixelsOfDc(hdc);
  if (!pixels || !pixels->Contains(x, y)) return static_cast<COLORREF>(-1);
  const std::uint32_t value = pixels->ValueForColor(color & 0x00FFFFFFu);
  pixels->Write(x, y, value);
  return pixels->ColorOfValue(value);
}
