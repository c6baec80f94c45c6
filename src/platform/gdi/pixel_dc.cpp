#include "gdi/pixel_dc.h"

#include "gdi/gdi_objects.h"

namespace platform::gdi {

// Refuses (nullptr) pixels that cannot be addressed: no memory, no palette,
// an empty size or rows shorter than the width.
HDC CreateDCOverPixels(const IndexedPixels& pixels) {
  if (!pixels.bits || !pixels.palette || pixels.width < 1 || pixels.height < 1 || pixels.pitch < pixels.width) {
    return nullptr;
  }
  DcObject dc;
  dc.kind = DcObject::Kind::OverPixels;
  dc.pixels = pixels;
  return AddDc(dc);
}

void DeleteDCOverPixels(HDC dc) {
  const DcObject* object = FindDc(dc);
  if (object && object->kind == DcObject::Kind::OverPixels) RemoveDc(dc);
}

}  // namespace platform::gdi
