// Memory device contexts: CreateCompatibleDC, SelectObject, DeleteDC.
#include "gdi/gdi_objects.h"

using platform::gdi::BitmapObject;
using platform::gdi::DcObject;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc && !platform::gdi::FindDc(hdc)) return nullptr;
  DcObject dc;
  dc.kind = DcObject::Kind::Memory;
  dc.selected = platform::gdi::DefaultBitmap();
  return platform::gdi::AddDc(dc);
}

// Only bitmaps can be selected, and only into memory DCs. A bitmap other
// than the default one is in at most one DC at a time, as on the platform.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DcObject* dc = platform::gdi::FindDc(hdc);
  BitmapObject* bitmap = platform::gdi::FindBitmap(h);
  if (!dc || !bitmap || dc->kind != DcObject::Kind::Memory) return nullptr;
  if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != hdc) return nullptr;

  HBITMAP previous = dc->selected;
  if (BitmapObject* old = platform::gdi::FindBitmap(previous); old && !old->stock) old->selectedInto = nullptr;
  if (!bitmap->stock) bitmap->selectedInto = hdc;
  dc->selected = static_cast<HBITMAP>(h);
  return previous;
}

// A DC over surface pixels belongs to DirectDraw and goes back through it;
// DeleteDC refuses it.
BOOL WINAPI DeleteDC(HDC hdc) {
  DcObject* dc = platform::gdi::FindDc(hdc);
  if (!dc || dc->kind != DcObject::Kind::Memory) return FALSE;
  if (BitmapObject* bitmap = platform::gdi::FindBitmap(dc->selected); bitmap && !bitmap->stock) {
    bitmap->selectedInto = nullptr;
  }
  platform::gdi::RemoveDc(hdc);
  return TRUE;
}
