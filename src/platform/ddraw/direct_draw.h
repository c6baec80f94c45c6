// The DirectDraw object of the emulated display driver. Any number may
// exist; one at a time holds the exclusive full-screen level, and only that
// one can set the display mode and make the primary surface. Releasing it
// gives the desktop back (the host leaves exclusive mode) and kills every
// surface and palette made through it (see surface.h).
#pragma once

#include <ddraw.h>

#include <cstdint>

namespace platform::ddraw {

class DirectDraw final : public IDirectDraw {
 public:
  DirectDraw();
  ~DirectDraw();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                                          LPDIRECTDRAWPALETTE* lplpDDPalette, IUnknown* pUnkOuter) override;
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, LPDIRECTDRAWSURFACE* lplpDDSurface,
                                          IUnknown* pUnkOuter) override;
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp) override;

 private:
  HRESULT CreatePaletteNow(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette, IUnknown* outer);
  HRESULT CreateSurfaceNow(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer);
  HRESULT CreatePrimaryNow(const DDSURFACEDESC& desc, LPDIRECTDRAWSURFACE* surface);
  HRESULT SetCooperativeLevelNow(HWND window, DWORD flags);
  HRESULT SetDisplayModeNow(DWORD width, DWORD height, DWORD bpp);
  // Kills every surface and palette this object made.
  void KillChildren();

  ULONG refs_ = 1;
  HWND window_ = nullptr;
  std::uint32_t hostWindow_ = 0;
  DWORD level_ = 0;  // 0 until SetCooperativeLevel succeeds
};

}  // namespace platform::ddraw
