// A DirectDraw stand-in for the saver's palette loader: CreatePalette keeps
// the entries it is given and makes no palette; nothing else is answered.
#pragma once

#include <ddraw.h>
#include <windows.h>

struct PaletteCatcher final : IDirectDraw {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreatePalette(DWORD, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown*) override {
    for (int i = 0; i < 256; ++i) caught[i] = entries[i];
    *out = nullptr;
    ++calls;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  PALETTEENTRY caught[256] = {};
  int calls = 0;
};
