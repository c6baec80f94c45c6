// GDI's object table: every bitmap and device context the layer has handed
// out, found again by its handle. Handles are never reused, so a deleted or
// made-up handle finds nothing and the call that got it fails cleanly.
#pragma once

#include "gdi/dib.h"
#include "gdi/pixel_dc.h"

#include <windows.h>

namespace platform::gdi {

struct BitmapObject {
  Dib dib;
  HDC selectedInto = nullptr;  // the memory DC it is selected into, if any
  bool stock = false;          // the default bitmap of memory DCs: never deleted
};

struct DcObject {
  enum class Kind { Memory, OverPixels };
  Kind kind = Kind::Memory;
  HBITMAP selected = nullptr;  // Memory: the bitmap it draws on
  IndexedPixels pixels;        // OverPixels: the pixels it draws on
};

// The 1 x 1 monochrome bitmap that every new memory DC starts with, as on the
// platform; DeleteObject leaves it alone.
HBITMAP DefaultBitmap();

HBITMAP AddBitmap(Dib dib);
BitmapObject* FindBitmap(HGDIOBJ handle);  // nullptr when not a live bitmap
void RemoveBitmap(HGDIOBJ handle);

HDC AddDc(DcObject dc);
DcObject* FindDc(HDC handle);  // nullptr when not a live device context
void RemoveDc(HDC handle);

// How many are alive; the default bitmap is not counted.
int CountLiveBitmaps();
int CountLiveDcs();

// What a handle is, for the call log: "default bitmap", "bitmap" or "none"
// (not a live bitmap).
const char* BitmapKindName(HGDIOBJ handle);

// Frees every object; handles handed out before stay invalid.
void ClearGdiObjects();

}  // namespace platform::gdi
