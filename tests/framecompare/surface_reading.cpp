#include "surface_reading.h"

#include <cstdio>

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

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
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            rows[static_cast<std::ptrdiff_t>(y) * description.lPitch + x];
  } else {
    result = E_FAIL;
  }
  surface->Unlock(nullptr);
  return result;
}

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
  const HRESULT result = palette ? palette->GetEntries(0, 0, 256, entries) : E_POINTER;
  if (result != DD_OK) {
    dump.Note(name + ".get-entries-failed", Hex(static_cast<DWORD>(result)));
    std::fprintf(stderr, "frame_dump: %s: no entries (%s)\n", name.c_str(), Hex(static_cast<DWORD>(result)).c_str());
    return false;
  }
  dump.Palette(name, entries);
  return true;
}
