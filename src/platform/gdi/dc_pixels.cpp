/*
 * Gives bitmaps and 8-bit surface pixels one interface of raw values and colours. PixelsOfDc turns
 * a handle into one of two views, which copy the size and palette but only point at the pixels, so
 * writes land in the bitmap or surface itself. A non-null dib_ selects the storage branch, while
 * indexed_ selects palette or mask conversion.
 */
#include "gdi/dc_pixels.h"

#include "gdi/gdi_objects.h"

namespace platform::gdi {

// The colours are a snapshot, so later changes to dib.colors do not show here; the Dib must
// outlive the view.
DcPixels DcPixels::OverDib(Dib& dib) {
  DcPixels pixels;
  pixels.dib_ = &dib;
  pixels.width_ = dib.width;
  pixels.height_ = dib.height;
  pixels.indexed_ = IsIndexed(dib);
  pixels.masks_ = dib.masks;
  for (const RGBQUAD& entry : dib.colors) pixels.palette_.push_back(Rgb{entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
  return pixels;
}

DcPixels DcPixels::OverIndexed(const IndexedPixels& surface) {
  DcPixels pixels;
  pixels.surface_ = surface;
  pixels.width_ = surface.width;
  pixels.height_ = surface.height;
  pixels.indexed_ = true;
  pixels.palette_.reserve(256);
  // Reads 256 entries unconditionally, so surface.palette must point at that many.
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& entry = surface.palette[i];
    pixels.palette_.push_back(Rgb{entry.peRed, entry.peGreen, entry.peBlue});
  }
  return pixels;
}

const void* DcPixels::storage() const { return dib_ ? static_cast<const void*>(dib_->bits.data()) : surface_.bits; }

std::uint32_t DcPixels::Read(int x, int y) const {
  if (dib_) return ReadDibPixel(*dib_, x, y);
  return surface_.bits[static_cast<std::ptrdiff_t>(y) * surface_.pitch + x];
}

void DcPixels::Write(int x, int y, std::uint32_t value) {
  if (dib_) {
    WriteDibPixel(*dib_, x, y, value);
  } else {
    surface_.bits[static_cast<std::ptrdiff_t>(y) * surface_.pitch + x] = static_cast<BYTE>(value);
  }
}

COLORREF DcPixels::ColorOfValue(std::uint32_t value) const {
  if (indexed_) return value < palette_.size() ? ColorOf(palette_[value]) : RGB(0, 0, 0);
  return ColorOfMaskedValue(masks_, value);
}

std::uint32_t DcPixels::ValueForColor(COLORREF color) const {
  if (indexed_) return static_cast<std::uint32_t>(NearestEntry(palette_, RgbOf(color)));
  return MaskedValueForColor(masks_, color);
}

std::optional<DcPixels> PixelsOfDc(HDC handle) {
  DcObject* dc = FindDc(handle);
  if (!dc) return std::nullopt;
  if (dc->kind == DcObject::Kind::OverPixels) return DcPixels::OverIndexed(dc->pixels);
  // Looked up through the handle again on every call, so a selection whose bitmap is gone yields
  // nullopt.
  BitmapObject* bitmap = FindBitmap(dc->selected);
  if (!bitmap) return std::nullopt;
  return DcPixels::OverDib(bitmap->dib);
}

}  // namespace platform::gdi
