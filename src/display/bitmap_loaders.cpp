/*
 * Carries pictures and colours from GDI bitmaps into DirectDraw objects. A picture goes through
 * LoadBitmapByName to CopyBitmapToSurface, where GDI's StretchBlt converts its colours to the
 * surface's format; the functions that load a bitmap handle also delete it. Palettes take a
 * separate path that reads the raw bytes of the resource or file and never loads the picture.
 * Colour keys are found by a round trip through a pixel of the surface itself. On an 8-bit display
 * the conversion depends on the palette in force, so the palette belongs on the primary before a
 * surface is filled or keyed.
 */
#include "display/bitmap_loaders.h"

#include <cstring>
#include <utility>

#include "display/still_drawing.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr UINT kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

HBITMAP LoadBitmapByName(const char* name, int width, int height) {
  // LR_CREATEDIBSECTION keeps the bitmap in its stored pixel format, which leaves colour
  // conversion to the later StretchBlt. Without LR_DEFAULTSIZE, a width or height of 0 means the
  // bitmap's own.
  HANDLE image = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION);
  if (!image) image = LoadImageA(nullptr, name, IMAGE_BITMAP, width, height, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  return static_cast<HBITMAP>(image);
}

// Three bits of red, three of green and two of blue.
void FillDefaultPalette(PALETTEENTRY* entries) {
  // Multiplying before dividing lets the top step reach exactly 255. Entry 229 (binary 111 001 01)
  // has red 7, green 1 and blue 1, which become 255, 36 and 85.
  for (int i = 0; i < kPaletteSize; ++i) {
    entries[i].peRed = static_cast<BYTE>(((i >> 5) & 7) * 255 / 7);
    entries[i].peGreen = static_cast<BYTE>(((i >> 2) & 7) * 255 / 7);
    entries[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
    entries[i].peFlags = 0;
  }
}

// How many colour-table entries a header of 8 bits or less names. The count
// is signed, so a stored count of 2^31 or more names none; a count beyond the
// palette is limited to the palette.
int ColorTableEntries(const BITMAPINFOHEADER& header) {
  if (header.biBitCount > 8) return 0;
  // A biClrUsed of 0 stands for a full table: 16 entries at 4 bits, 256 at 8 bits.
  int count = header.biClrUsed != 0 ? static_cast<int>(header.biClrUsed) : 1 << header.biBitCount;
  if (count < 0) return 0;
  return count < kPaletteSize ? count : kPaletteSize;
}

// The resource holds the info header, the colour table and the pixels. Only
// entries that lie wholly inside the resource are taken.
void ReadResourceColorTable(HRSRC resource, PALETTEENTRY* entries) {
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = SizeofResource(nullptr, resource);
  // Each early return leaves the caller's default palette untouched.
  if (!bytes || size < sizeof(BITMAPINFOHEADER)) return;
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof(header));
  // The upper bound on biSize also keeps the unsigned subtraction below from wrapping. With 102
  // bytes and a 40-byte header, 62 / 4 gives room for 15 whole entries.
  if (header.biSize < kInfoHeaderSize || header.biSize > size) return;
  int count = ColorTableEntries(header);
  const DWORD tableRoom = (size - header.biSize) / sizeof(RGBQUAD);
  if (static_cast<DWORD>(count) > tableRoom) count = static_cast<int>(tableRoom);
  for (int i = 0; i < count; ++i) {
    RGBQUAD quad;
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are copied one by one.
    std::memcpy(&quad, bytes + header.biSize + i * sizeof(RGBQUAD), sizeof(quad));
    entries[i].peRed = quad.rgbRed;
    entries[i].peGreen = quad.rgbGreen;
    entries[i].peBlue = quad.rgbBlue;
    entries[i].peFlags = 0;
  }
}

// The colour table is read as stored, straight after a 40-byte info header,
// whatever the header's real size; entries the file does not reach keep the
// default palette.
void ReadFileColorTable(HFILE file, PALETTEENTRY* entries) {
  BYTE fileHeader[kFileHeaderSize];
  BITMAPINFOHEADER header = {};
  // This read only moves the file position past the file header; the bytes are not used.
  _lread(file, fileHeader, sizeof(fileHeader));
  _lread(file, &header, kInfoHeaderSize);
  // The quads land in the entries as raw bytes, blue in peRed and red in peBlue, which is why the
  // exchange below is needed.
  const UINT read = _lread(file, entries, kPaletteSize * sizeof(PALETTEENTRY));
  // Only entries the file filled are exchanged: the rest keep the default.
  const int filled = read == static_cast<UINT>(HFILE_ERROR) ? 0 : static_cast<int>(read / sizeof(PALETTEENTRY));
  int count = header.biSize == kInfoHeaderSize ? ColorTableEntries(header) : 0;
  // If the header names 256 colours but only 64 bytes could be read, filled is 16 and the exchange
  // stops there, so default entries keep their red and blue.
  if (count > filled) count = filled;
  for (int i = 0; i < count; ++i) std::swap(entries[i].peRed, entries[i].peBlue);
}

}  // namespace

IDirectDrawSurface* CreateSurfaceFromBitmap(IDirectDraw* directDraw, const char* name, int width, int height) {
  HBITMAP bitmap = LoadBitmapByName(name, width, height);
  if (!bitmap) return nullptr;
  BITMAP size = {};
  // The surface is sized from the loaded bitmap, not from the arguments, because those may be 0.
  GetObjectA(bitmap, sizeof(size), &size);

  // No pixel format: the surface takes the display's.
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  description.dwWidth = static_cast<DWORD>(size.bmWidth);
  description.dwHeight = static_cast<DWORD>(size.bmHeight);
  IDirectDrawSurface* surface = nullptr;
  if (directDraw->CreateSurface(&description, &surface, nullptr) != DD_OK) {
    description.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    surface = nullptr;
    if (directDraw->CreateSurface(&description, &surface, nullptr) != DD_OK) {
      DeleteObject(bitmap);
      return nullptr;
    }
  }
  CopyBitmapToSurface(surface, bitmap, 0, 0, 0, 0);
  DeleteObject(bitmap);
  return surface;
}

HRESULT ReloadBitmapIntoSurface(IDirectDrawSurface* surface, const char* name) {
  // The bitmap is loaded at its own size even if the surface was created scaled; the copy
  // stretches it to fit.
  HBITMAP bitmap = LoadBitmapByName(name, 0, 0);
  if (!bitmap) return E_FAIL;
  const HRESULT result = CopyBitmapToSurface(surface, bitmap, 0, 0, 0, 0);
  DeleteObject(bitmap);
  return result;
}

HRESULT CopyBitmapToSurface(IDirectDrawSurface* surface, HBITMAP bitmap, int left, int top, int width, int height) {
  if (!bitmap) return E_FAIL;
  if (!surface) return E_FAIL;
  // A surface whose memory was taken is usable again before the copy.
  surface->Restore();

  HDC bitmapDc = CreateCompatibleDC(nullptr);
  // The earlier object is kept because the bitmap must be selected out again before its owner can
  // delete it.
  HGDIOBJ previous = SelectObject(bitmapDc, bitmap);
  BITMAP size = {};
  GetObjectA(bitmap, sizeof(size), &size);
  if (width == 0) width = size.bmWidth;
  if (height == 0) height = size.bmHeight;

  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  description.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
  HRESULT result = surface->GetSurfaceDesc(&description);
  if (result == DD_OK) {
    HDC surfaceDc;
    // GetDC holds the surface locked until ReleaseDC, so nothing but the blit belongs between
    // them.
    result = surface->GetDC(&surfaceDc);
    if (result == DD_OK) {
      StretchBlt(surfaceDc, 0, 0, static_cast<int>(description.dwWidth), static_cast<int>(description.dwHeight),
                 bitmapDc, left, top, width, height, SRCCOPY);
      surface->ReleaseDC(surfaceDc);
    }
  }
  SelectObject(bitmapDc, previous);
  DeleteDC(bitmapDc);
  return result;
}

IDirectDrawPalette* LoadPaletteFromBitmap(IDirectDraw* directDraw, const char* name) {
  PALETTEENTRY entries[kPaletteSize];
  FillDefaultPalette(entries);
  if (name) {
    // Finding the resource settles the source: if its colour table then proves unreadable, the
    // default palette stands and no file is tried.
    if (HRSRC resource = FindResourceA(nullptr, name, RT_BITMAP)) {
      ReadResourceColorTable(resource, entries);
    } else {
      HFILE file = _lopen(name, OF_READ);
      if (file != HFILE_ERROR) {
        ReadFileColorTable(file, entries);
        _lclose(file);
      }
    }
  }
  IDirectDrawPalette* palette = nullptr;
  if (directDraw->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr) != DD_OK) return nullptr;
  return palette;
}

DWORD MatchColorToSurface(IDirectDrawSurface* surface, COLORREF color) {
  DWORD value = CLR_INVALID;
  COLORREF saved = 0;
  bool probed = false;
  HDC dc;
  if (color != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
    saved = GetPixel(dc, 0, 0);
    SetPixel(dc, 0, 0, color);
    // The device context has to go back before the Lock below, which cannot succeed while it is
    // held.
    surface->ReleaseDC(dc);
    probed = true;
  }

  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  // Lock is called without a wait flag, so a busy surface answers at once and the helper asks
  // again.
  if (RepeatWhileStillDrawing([&] { return surface->Lock(nullptr, &description, 0, nullptr); }) == DD_OK) {
    DWORD raw;
    std::memcpy(&raw, description.lpSurface, sizeof(raw));
    const DWORD bits = description.ddpfPixelFormat.dwRGBBitCount;
    // Four bytes are read whatever the depth, and the mask keeps the first pixel: at 8 bits,
    // 0x12345678 becomes 0x78. A 32-bit value skips the mask because shifting a DWORD by 32 is
    // undefined.
    value = bits < 32 ? raw & ((DWORD{1} << bits) - 1) : raw;
    surface->Unlock(nullptr);
  }

  // Pixel (0, 0) is put back only if it was overwritten, and only after Unlock, since GetDC needs
  // the surface unlocked.
  if (probed && surface->GetDC(&dc) == DD_OK) {
    SetPixel(dc, 0, 0, saved);
    surface->ReleaseDC(dc);
  }
  return value;
}

HRESULT SetSourceColorKey(IDirectDrawSurface* surface, COLORREF color) {
  DDCOLORKEY key;
  // DirectDraw compares keys with raw pixel values, which are palette indices on an 8-bit surface,
  // so the COLORREF has to be translated first.
  key.dwColorSpaceLowValue = MatchColorToSurface(surface, color);
  key.dwColorSpaceHighValue = key.dwColorSpaceLowValue;
  return surface->SetColorKey(DDCKEY_SRCBLT, &key);
}
