// Surfaces of the emulated card: 8 bits per pixel, palette indices in the
// display's format, rows top-down.
//
// A primary surface heads a flipping chain: the primary object always shows
// the visible page and each back-buffer object the page behind it; Flip moves
// the pages, not the objects. The chain lives as long as the primary: the
// back buffers handed out by GetAttachedSurface (counted references, as the
// platform counts them) are never freed by themselves, and releasing the
// primary frees the whole chain.
//
// A surface outlived by what it belonged to (a back buffer after its primary,
// anything after its DirectDraw object) is dead: its memory is given back,
// every call answers DDERR_INVALIDOBJECT, and the object itself goes when its
// last reference does (or at ResetDirectDrawState).
#pragma once

#include <ddraw.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ddraw/call_observation.h"

namespace platform::ddraw {

class DirectDraw;
class Palette;

class Surface final : public IDirectDrawSurface {
 public:
  // The largest width or height the card holds in its own memory; bigger
  // asks run out of video memory. Host memory takes surfaces of any sides
  // whose pixels fit kMaxSystemBytes (and the system memory limit).
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxSystemBytes = std::int64_t{256} << 20;

  // A chain of the primary and backBuffers back buffers at the display
  // mode's size. DD_OK, DDERR_OUTOFVIDEOMEMORY or DDERR_OUTOFMEMORY.
  static HRESULT CreateChain(DirectDraw* owner, int width, int height, int backBuffers, Surface** primary);
  // An off-screen plain surface in video or system memory. DD_OK,
  // DDERR_OUTOFVIDEOMEMORY (video memory) or DDERR_OUTOFMEMORY.
  static HRESULT CreateOffscreen(DirectDraw* owner, DWORD width, DWORD height, bool systemMemory, Surface** surface);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDirectDrawSurface
  HRESULT STDMETHODCALLTYPE Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                                LPDDBLTFX lpDDBltFx) override;
  HRESULT STDMETHODCALLTYPE BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect,
                                    DWORD dwTrans) override;
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS lpDDSCaps,
                                               LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) override;
  HRESULT STDMETHODCALLTYPE GetDC(HDC* lphDC) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) override;
  HRESULT STDMETHODCALLTYPE Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                                 HANDLE hEvent) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hDC) override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override;
  HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE lpDDPalette) override;
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID lpSurfaceData) override;

  // For the layer and its test controls.
  int Id() const { return id_; }
  SurfaceRole Role() const { return role_; }
  bool Dead() const { return dead_; }
  bool Lost() const { return lost_; }
  void MarkLost() { lost_ = true; }
  DirectDraw* Owner() const { return owner_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }
  const std::uint8_t* Pixels() const { return pixels_; }
  Palette* AttachedPalette() const { return palette_; }
  void SetSourceKey(const DDCOLORKEY& key) {
    hasSourceKey_ = true;
    sourceKey_ = key;
  }
  // The back buffer that the primary's next Flip shows (nullptr for other
  // surfaces, or a primary without back buffers).
  Surface* NextPage() const;
  // Gives back the memory and makes the surface dead (see above); for a
  // primary the whole chain.
  void Kill();
  // Our own surface behind an interface pointer; nullptr for a surface some
  // test made up.
  static Surface* From(IDirectDrawSurface* surface);

  ~Surface();

 private:
  struct Chain {
    std::vector<Surface*> members;  // the primary first, then the back buffers in flip order
    std::vector<std::unique_ptr<std::uint8_t[]>> pages;
    std::size_t bytes = 0;
  };
  Surface(DirectDraw* owner, SurfaceRole role, int width, int height, int pitch);

  bool Busy() const { return locked_ || dc_ != nullptr; }
  bool Visible() const { return role_ == SurfaceRole::Primary; }
  // DD_OK, or why this surface cannot be drawn on now.
  HRESULT Usable() const;
  // Whether r covers at least one pixel and lies inside the surface. Empty
  // and inverted rectangles cover none and are refused like rectangles
  // outside it.
  bool Covers(const RECT& r) const;
  void AfterWrite() const;
  void FillWithNoise();
  void DescribeInto(DDSURFACEDESC& desc) const;

  HRESULT BltNow(LPRECT destRect, DWORD flags, LPDDBLTFX fx);
  // source: our surface behind sourceInterface, nullptr when it is not one.
  HRESULT BltFastNow(DWORD x, DWORD y, IDirectDrawSurface* sourceInterface, Surface* source, LPRECT sourceRect,
                     DWORD trans);
  HRESULT FlipNow(IDirectDrawSurface* target, DWORD flags);
  HRESULT GetAttachedNow(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached);
  HRESULT GetDCNow(HDC* dc);
  HRESULT ReleaseDCNow(HDC dc);
  HRESULT LockNow(LPRECT rect, LPDDSURFACEDESC desc);
  HRESULT RestoreNow();
  HRESULT SetColorKeyNow(DWORD flags, LPDDCOLORKEY key);
  HRESULT SetPaletteNow(IDirectDrawPalette* palette);
  HRESULT UnlockNow();

  DirectDraw* owner_;
  SurfaceRole role_;
  int id_;
  int width_;
  int height_;
  int pitch_;
  DWORD caps_ = 0;
  ULONG refs_ = 1;
  bool dead_ = false;
  bool lost_ = false;
  bool locked_ = false;
  HDC dc_ = nullptr;
  std::array<PALETTEENTRY, 256> dcPalette_{};  // the colours the DC handed out reads through
  bool hasSourceKey_ = false;
  DDCOLORKEY sourceKey_{};
  Palette* palette_ = nullptr;  // counted reference

  std::uint8_t* pixels_ = nullptr;             // the page this surface shows now
  std::unique_ptr<std::uint8_t[]> ownPixels_;  // off-screen surfaces
  std::size_t bytes_ = 0;                      // memory taken from the card or the host
  std::unique_ptr<Chain> chain_;               // held by the primary
  Chain* memberOf_ = nullptr;                  // the chain of a primary or back buffer
};

}  // namespace platform::ddraw
