/*
 * Copies the contents of surfaces and palettes into plain arrays and hands them to the DumpFile,
 * or writes a note with the result code when the read fails. ReadSurface does the locking for
 * DumpSurface, which in turn serves DumpSheetFromBitmap. The last two functions depend on
 * displayState, so the display must be set up before they are called.
 */
#include "surface_reading.h"

#include <cstdio>

#include "display/bitmap_loaders.h"
#include "display/display_state.h"

// The cast makes the argument match %lX whatever type DWORD is on the target; ten characters and
// the terminator fit the buffer.
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

namespace {

// The pixels rows packed; Lock's result, or E_FAIL for another depth.
HRESULT ReadSurface(IDirectDrawSurface* surface, int& width, int& height, std::vector<std::uint8_t>& pixels) {
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  HRESULT result;
  do {
    result = surface->Lock(nullptr, &description, 0, nullptr);
  } while (result == DDERR_WASSTILLDRAWING);
  if (result != DD_OK) return result;
  width = static_cast<int>(description.dwWidth);
  height = static_cast<int>(description.dwHeight);
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (description.ddpfPixelFormat.dwRGBBitCount == 8) {
    const auto* rows = static_cast<const std::uint8_t*>(description.lpSurface);
    // Rows in the surface lie lPitch bytes apart, which may exceed the width. With width 640 and
    // pitch 1024, pixel (3, 2) is read at 2051 and stored at 1283.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            rows[static_cast<std::ptrdiff_t>(y) * description.lPitch + x];
  } else {
    result = E_FAIL;
  }
  // Reached for a wrong depth too, so every successful Lock is paired with an Unlock.
  surface->Unlock(nullptr);
  return result;
}

}  // namespace

bool DumpSurface(DumpFile& dump, const std::string& name, IDirectDrawSurface* surface) {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  const HRESULT result = ReadSurface(surface, width, height, pixels);
  if (result != DD_OK) {
    dump.Note(name + ".lock-failed", Hex(static_cast<DWORD>(result)));
    std::fprintf(stderr, "frame_dump: %s: Lock answered %s\n", name.c_str(), Hex(static_cast<DWORD>(result)).c_str());
    return false;
  }
  dump.Indices(name, width, height, pixels);
  return true;
}

bool DumpPalette(DumpFile& dump, const std::string& name, IDirectDrawPalette* palette) {
  PALETTEENTRY entries[256] = {};
  // A null palette counts as E_POINTER, so a caller may pass on a loader's result unchecked.
  const HRESULT result = palette ? palette->GetEntries(0, 0, 256, entries) : E_POINTER;
  if (result != DD_OK) {
    dump.Note(name + ".get-entries-failed", Hex(static_cast<DWORD>(result)));
    std::fprintf(stderr, "frame_dump: %s: no entries (%s)\n", name.c_str(), Hex(static_cast<DWORD>(result)).c_str());
    return false;
  }
  dump.Palette(name, entries);
  return true;
}

bool DumpSheetFromBitmap(DumpFile& dump, const std::string& name) {
  IDirectDrawSurface* sheet = CreateSurfaceFromBitmap(displayState.directDraw, "QUORVALIN", 0, 0);
  if (!sheet) {
    dump.Note(name + ".none", "CreateSurfaceFromBitmap gave no surface");
    return false;
  }
  const bool dumped = DumpSurface(dump, name, sheet);
  sheet->Release();
  return dumped;
}

void DumpMatchedColors(DumpFile& dump, const std::string& name, const std::vector<COLORREF>& colors) {
  std::vector<std::uint8_t> values;
  std::string text;
  for (COLORREF color : colors) {
    const DWORD value = MatchColorToSurface(displayState.spriteSheet, color);
    // The record keeps only the low byte, so 0xFFFFFFFF would look like index 255 there; the note
    // keeps the whole value and tells them apart.
    values.push_back(static_cast<std::uint8_t>(value));
    text += Hex(color) + " -> " + Hex(value) + "\n";
  }
  dump.Indices(name, static_cast<int>(values.size()), 1, values);
  dump.Note(name + ".values", text);
}
