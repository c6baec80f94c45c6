// The drawing calls: colour fill, the fast copy with or without the source's
// colour key, and the flip that shows the back buffer.
#include <vector>

#include "ddraw/call_gate.h"
#include "ddraw/device.h"
#include "ddraw/pixel_rows.h"
#include "ddraw/surface.h"
#include "host/host.h"

namespace platform::ddraw {

HRESULT Surface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE, LPRECT, DWORD dwFlags, LPDDBLTFX lpDDBltFx) {
  CallGate call("Blt", this, role_, id_);
  call.record.flags = dwFlags;
  if (lpDestRect != nullptr) {
    call.record.hasRect = true;
    call.record.rect = *lpDestRect;
  }
  if (lpDDBltFx != nullptr) call.record.value = lpDDBltFx->dwFillColor;
  return call.Run([&] { return BltNow(lpDestRect, dwFlags, lpDDBltFx); });
}

HRESULT Surface::BltNow(LPRECT destRect, DWORD flags, LPDDBLTFX fx) {
  // Only the colour fill is provided; the copying forms of Blt are not.
  if ((flags & ~DWORD{DDBLT_WAIT}) != DDBLT_COLORFILL) return DDERR_UNSUPPORTED;
  if (fx == nullptr || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
  if (HRESULT usable = Usable(); usable != DD_OK) return usable;
  if (Busy()) return DDERR_SURFACEBUSY;
  RECT area{0, 0, width_, height_};
  if (destRect != nullptr) {
    if (!Covers(*destRect)) return DDERR_INVALIDRECT;
    area = *destRect;
  }
  FillRows(pixels_ + static_cast<std::ptrdiff_t>(area.top) * pitch_ + area.left, pitch_, area.right - area.left,
           area.bottom - area.top, static_cast<std::uint8_t>(fx->dwFillColor));
  AfterWrite();
  return DD_OK;
}

HRESULT Surface::BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwTrans) {
  CallGate call("BltFast", this, role_, id_);
  call.record.x = static_cast<LONG>(dwX);
  call.record.y = static_cast<LONG>(dwY);
  call.record.flags = dwTrans;
  if (lpSrcRect != nullptr) {
    call.record.hasRect = true;
    call.record.rect = *lpSrcRect;
  }
  Surface* source = From(lpDDSrcSurface);
  if (source != nullptr) call.record.source = source->id_;
  return call.Run([&] { return BltFastNow(dwX, dwY, lpDDSrcSurface, source, lpSrcRect, dwTrans); });
}

HRESULT Surface::BltFastNow(DWORD x, DWORD y, IDirectDrawSurface* sourceInterface, Surface* source, LPRECT sourceRect,
                            DWORD trans) {
  if (sourceInterface == nullptr) return DDERR_INVALIDPARAMS;
  const DWORD keying = trans & ~DWORD{DDBLTFAST_WAIT};
  if (keying & ~DWORD{DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY}) return DDERR_INVALIDPARAMS;
  if (keying == (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY)) return DDERR_INVALIDPARAMS;
  if (keying == DDBLTFAST_DESTCOLORKEY) return DDERR_UNSUPPORTED;
  if (source == nullptr) return DDERR_INVALIDOBJECT;
  if (HRESULT usable = Usable(); usable != DD_OK) return usable;
  if (HRESULT usable = source->Usable(); usable != DD_OK) return usable;
  if (Busy() || source->Busy()) return DDERR_SURFACEBUSY;

  const RECT area = sourceRect != nullptr ? *sourceRect : RECT{0, 0, source->width_, source->height_};
  if (!source->Covers(area)) return DDERR_INVALIDRECT;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (std::uint64_t{x} + static_cast<std::uint64_t>(width) > static_cast<std::uint64_t>(width_) ||
      std::uint64_t{y} + static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(height_))
    return DDERR_INVALIDRECT;

  std::uint8_t* to = pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ + x;
  const std::uint8_t* from = source->pixels_ + static_cast<std::ptrdiff_t>(area.top) * source->pitch_ + area.left;
  // A copy with the key set but no key on the source copies every pixel.
  if (keying == DDBLTFAST_SRCCOLORKEY && source->hasSourceKey_) {
    const auto key = static_cast<std::uint8_t>(source->sourceKey_.dwColorSpaceLowValue);
    if (source->pixels_ == pixels_) {
      // Within one page the keyed copy must read before it writes.
      std::vector<std::uint8_t> copy(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      CopyRows(copy.data(), width, from, source->pitch_, width, height);
      CopyRowsKeyed(to, pitch_, copy.data(), width, width, height, key);
    } else {
      CopyRowsKeyed(to, pitch_, from, source->pitch_, width, height, key);
    }
  } else {
    CopyRows(to, pitch_, from, source->pitch_, width, height);
  }
  AfterWrite();
  return DD_OK;
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags) {
  CallGate call("Flip", this, role_, id_);
  call.record.flags = dwFlags;
  return call.Run([&] { return FlipNow(lpDDSurfaceTargetOverride, dwFlags); });
}

HRESULT Surface::FlipNow(IDirectDrawSurface* target, DWORD flags) {
  if (dead_) return DDERR_INVALIDOBJECT;
  if (!chain_ || chain_->members.size() < 2) return DDERR_NOTFLIPPABLE;
  if (flags & ~DWORD{DDFLIP_WAIT}) return DDERR_INVALIDPARAMS;
  auto& members = chain_->members;
  std::size_t targetIndex = 0;
  if (target != nullptr) {
    const Surface* ours = From(target);
    for (std::size_t i = 1; i < members.size(); ++i)
      if (members[i] == ours) targetIndex = i;
    if (targetIndex == 0) return DDERR_INVALIDPARAMS;
  }
  for (const Surface* member : members) {
    if (HRESULT usable = member->Usable(); usable != DD_OK) return usable;
    if (member->Busy()) return DDERR_SURFACEBUSY;
  }
  if (targetIndex != 0) {
    std::swap(members[0]->pixels_, members[targetIndex]->pixels_);
  } else {
    // Every page moves one place towards the screen; the old visible page
    // goes to the end of the chain.
    std::uint8_t* shown = members[0]->pixels_;
    for (std::size_t i = 0; i + 1 < members.size(); ++i) members[i]->pixels_ = members[i + 1]->pixels_;
    members.back()->pixels_ = shown;
  }
  // The new page reaches the screen at the display's next refresh. Rather
  // than answer DDERR_WASSTILLDRAWING until then, the flip waits for it
  // (blocking in the host, not spinning).
  if (TheDevice().pacing) CurrentHost().WaitForRefresh();
  PresentVisiblePage();
  return DD_OK;
}

}  // namespace platform::ddraw
