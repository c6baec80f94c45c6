// libFuzzer target: the file path of the saver's LoadPaletteFromBitmap. The
// program module has no resource, so the loader reads the file "QUORVALIN"
// (arbitrary bytes, from memory) with _lopen and _lread and hands its
// palette to a DirectDraw stand-in that keeps the entries.
#include "display/bitmap_loaders.h"
#include "reset.h"
#include "resources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct PaletteCatcher final : IDirectDraw {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown*) override {
    for (int i = 0; i < 256; ++i) checksum += entries[i].peRed + entries[i].peGreen + entries[i].peBlue + entries[i].peFlags;
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  unsigned checksum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ResetGdiState();
  platform::testing::ClearProgramResources();
  platform::testing::SetMemoryFiles({{"QUORVALIN", std::vector<std::uint8_t>(data, data + size)}});
  PaletteCatcher catcher;
  if (LoadPaletteFromBitmap(&catcher, "QUORVALIN") != nullptr) __builtin_trap();
  return 0;
}
