// Memory device contexts: CreateCompatibleDC, SelectObject, DeleteDC.
//
// SelectObject and DeleteDC go into the call log with what they select and
// what the DC holds when it goes ("SelectObject(bitmap)=default bitmap",
// "DeleteDC(default bitmap)=1"), so that tests see a program put the DC's
// own bitmap back before deleting it.
#include "gdi/gdi_objects.h"
#include "kernel/call_log.h"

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
  platform::LoggedCall call("SelectObject(%s)", platform::gdi::BitmapKindName(h));
  DcObject* dc = platform::gdi::FindDc(hdc);
  BitmapObject* bitmap = platform::gdi::FindBitmap(h);
  if (!dc || !bitmap || dc->kind != DcObject::Kind::Memory ||
      (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != hdc)) {
    call.Append("=none");
    return nullptr;
  }

  HBITMAP previous = dc->selected;
  if (BitmapObject* old = platform::gdi::FindBitmap(previous); old && !old->stock) old->selectedInto = nullptr;
  if (!bitmap->stock) bitmap->selectedInto = hdc;
  dc->selected = static_cast<HBITMAP>(h);
  call.Append("=%s", platform::gdi::BitmapKindName(previous));
  return previous;
}

// A DC over surface pixels belongs to DirectDraw and goes back through it;
// DeleteDC refuses it.
BOOL WINAPI DeleteDC(HDC hdc) {
  DcObject* dc = platform::gdi::FindDc(hdc);
  platform::LoggedCall call("DeleteDC(%s)", dc ? platform::gdi::BitmapKindName(dc->selected) : "none");
  if (!dc || dc->kind != DcObject::Kind::Memory) {
    call.Append("=0");
    return FALSE;
  }
  if (BitmapObject* bitmap = platform::gdi::FindBitmap(dc->selected); bitmap && !bitmap->stock) {
    bitmap->selectedInto = nullptr;
  }
  platform::gdi::RemoveDc(hdc);
  call.Append("=1");
  return TRUE;
}
