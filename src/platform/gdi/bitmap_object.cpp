// Bitmap objects as the saver sees them: GetObjectA and DeleteObject.
#include "gdi/gdi_objects.h"
#include "user/stock_objects.h"

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  const platform::gdi::BitmapObject* bitmap = platform::gdi::FindBitmap(h);
  if (!bitmap) return 0;
  constexpr int kSize = static_cast<int>(sizeof(BITMAP));
  if (!pv) return kSize;
  if (c < kSize) return 0;

  const platform::gdi::Dib& dib = bitmap->dib;
  BITMAP info{};
  info.bmType = 0;
  info.bmWidth = dib.width;
  info.bmHeight = dib.height;
  info.bmPlanes = 1;
  info.bmBitsPixel = static_cast<WORD>(dib.bitCount);
  if (bitmap->stock) {
    // A device bitmap: word-aligned rows, no bits of its own to hand out.
    info.bmWidthBytes = (dib.width * dib.bitCount + 15) / 16 * 2;
    info.bmBits = nullptr;
  } else {
    info.bmWidthBytes = dib.stride;
    info.bmBits = const_cast<BYTE*>(dib.bits.data());
  }
  *static_cast<BITMAP*>(pv) = info;
  return kSize;
}

// Deleting a stock object (USER's stock brushes, the default bitmap) is
// harmless and reports success. A bitmap still selected into a DC is not
// deleted.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (platform::IsStockObject(ho)) return TRUE;
  const platform::gdi::BitmapObject* bitmap = platform::gdi::FindBitmap(ho);
  if (!bitmap) return FALSE;
  if (bitmap->stock) return TRUE;
  if (bitmap->selectedInto) return FALSE;
  platform::gdi::RemoveBitmap(ho);
  return TRUE;
}
