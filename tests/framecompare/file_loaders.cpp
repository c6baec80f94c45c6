/*
 * Puts each bitmap file through LoadImageA alone, then the palette loader, then the surface
 * loader, and notes each result separately, so a difference between two dumps points to the step
 * that caused it. A file that cannot be loaded still gets its records. displayState.directDraw
 * must be set before the call.
 */
#include "file_loaders.h"

#include <windows.h>
#include <ddraw.h>

#include <cstdio>

#include "display/bitmap_loaders.h"
#include "display/display_state.h"
#include "surface_reading.h"

namespace {

// Takes either slash, whichever comes last: "a/b\c.bmp" gives "c.bmp", and a path without one is
// returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Pictures up to this many pixels are written whole; of larger ones, the
// corners.
constexpr long kPixelsWrittenWhole = 4096;

// What LoadImageA makes of the file by itself: the size and depth GetObjectA
// tells, and the colours GetPixel reads through a memory device context,
// row by row.
std::string BitmapFacts(const std::string& path) {
  // A DIB section keeps the file's own depth, where a plain load would convert it to the
  // display's.
  HANDLE image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!image) return "none";
  HBITMAP bitmap = static_cast<HBITMAP>(image);
  BITMAP size = {};
  GetObjectA(bitmap, sizeof(size), &size);
  char text[200];
  std::snprintf(text, sizeof(text), "size %ldx%ld bits %d", static_cast<long>(size.bmWidth),
                static_cast<long>(size.bmHeight), size.bmBitsPixel);
  std::string facts = text;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const LONG right = size.bmWidth - 1;
  const LONG bottom = size.bmHeight - 1;
  // 64 x 64 is exactly 4096 and is written whole; 65 x 64 is 4160 and gets only its corners.
  if (static_cast<long>(size.bmWidth) * size.bmHeight <= kPixelsWrittenWhole) {
    for (LONG y = 0; y <= bottom; ++y) {
      facts += "\n";
      for (LONG x = 0; x <= right; ++x) {
        if (x) facts += ' ';
        facts += Hex(GetPixel(dc, x, y));
      }
    }
  } else {
    for (const POINT& corner : {POINT{0, 0}, POINT{right, 0}, POINT{0, bottom}, POINT{right, bottom}}) {
      std::snprintf(text, sizeof(text), "\n(%ld,%ld) %s", static_cast<long>(corner.x), static_cast<long>(corner.y),
                    Hex(GetPixel(dc, corner.x, corner.y)).c_str());
      facts += text;
    }
  }
  // The bitmap must be out of the device context before DeleteObject, which fails on one still
  // selected.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return facts + "\n";
}

}  // namespace

void DumpFileLoaders(DumpFile& dump, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string name = "file." + BaseName(path);
    dump.Note(name + ".bitmap", BitmapFacts(path));
    IDirectDrawPalette* palette = LoadPaletteFromBitmap(displayState.directDraw, path.c_str());
    DumpPalette(dump, name + ".palette", palette);
    if (palette) palette->Release();

    // Zero width and height ask for the bitmap's own size.
    IDirectDrawSurface* surface = CreateSurfaceFromBitmap(displayState.directDraw, path.c_str(), 0, 0);
    if (surface) {
      DumpSurface(dump, name + ".surface", surface);
      surface->Release();
    } else {
      // Noted rather than skipped, so both dumps keep the same sequence of names.
      dump.Note(name + ".surface", "none");
    }
  }
}
