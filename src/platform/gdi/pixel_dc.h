// Device contexts over pixels that GDI does not own: DirectDraw hands one out
// from a surface's GetDC so that GetPixel, SetPixel and StretchBlt reach the
// surface's memory by colour.
#pragma once

#include <windows.h>

namespace platform::gdi {

// An 8-bit indexed pixel area, rows top-down and pitch bytes apart, whose
// indices mean the colours of a 256-entry palette.
struct IndexedPixels {
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  const PALETTEENTRY* palette = nullptr;  // 256 entries
};

// A device context that reads and writes the pixels through the palette:
// a colour written becomes the index of its nearest palette entry. The pixels
// and the palette must stay valid until DeleteDCOverPixels.
HDC CreateDCOverPixels(const IndexedPixels& pixels);
void DeleteDCOverPixels(HDC dc);

}  // namespace platform::gdi
