// Surface life, description, locking, device contexts, colour key, palette
// and restore. The drawing calls are in surface_drawing.cpp.
#include "ddraw/surface.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ddraw/call_gate.h"
#include "ddraw/device.h"
#include "ddraw/palette.h"
#include "gdi/pixel_dc.h"

namespace platform::ddraw {

namespace {

constexpr DWORD kVideoCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;

// Rounds up to a multiple of alignment by integer division: for 16, a width of 641 gives 656 / 16
// * 16 = 656, while 640 stays 640.
int AlignedPitch(int width, int alignment) { return (width + alignment - 1) / alignment * alignment; }

// The nothrow form answers nullptr when memory runs out, which the callers turn into an error
// code, and the trailing parentheses clear the bytes.
std::unique_ptr<std::uint8_t[]> ZeroedPixels(std::size_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]());
}

}  // namespace

// Every surface is on the device's list from here until its destructor. The first reference, from
// refs_ = 1, belongs to the caller, or to the chain for a back buffer.
Surface::Surface(DirectDraw* owner, SurfaceRole role, int width, int height, int pitch)
    : owner_(owner), role_(role), id_(TheDevice().nextSurfaceId++), width_(width), height_(height), pitch_(pitch) {
  TheDevice().surfaces.push_back(this);
}

// Kill does nothing on a surface that is already dead, so memory is given back once whether death
// or deletion comes first.
Surface::~Surface() {
  Kill();
  Unregister(TheDevice().surfaces, this);
}

// The cast also answers nullptr for a null pointer, so callers that must tell null from a foreign
// surface test for null beforehand.
Surface* Surface::From(IDirectDrawSurface* surface) { return dynamic_cast<Surface*>(surface); }

HRESULT Surface::CreateChain(DirectDraw* owner, int width, int height, int backBuffers, Surface** primary) {
  *primary = nullptr;
  if (width > kMaxSide || height > kMaxSide) return DDERR_OUTOFVIDEOMEMORY;
  const int pitch = AlignedPitch(width, 16);
  const std::size_t pageBytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  auto chain = std::make_unique<Chain>();
  chain->bytes = pageBytes * static_cast<std::size_t>(backBuffers + 1);
  // The whole chain is reserved in one step before any page is allocated: 640 x 480 with one back
  // buffer asks for 2 * 307200 = 614400 bytes. A page that fails must therefore give back the full
  // sum, not just the pages made so far.
  if (!ReserveMemory(true, chain->bytes)) return DDERR_OUTOFVIDEOMEMORY;
  for (int i = 0; i <= backBuffers; ++i) {
    chain->pages.push_back(ZeroedPixels(pageBytes));
    if (!chain->pages.back()) {
      ReleaseMemory(true, chain->bytes);
      return DDERR_OUTOFMEMORY;
    }
  }
  auto* front = new Surface(owner, SurfaceRole::Primary, width, height, pitch);
  front->caps_ = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | kVideoCaps |
                 (backBuffers > 0 ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
  // Only the primary carries the byte count, and it covers all pages; the back buffers keep 0
  // because they own no memory.
  front->bytes_ = chain->bytes;
  chain->members.push_back(front);
  for (int i = 1; i <= backBuffers; ++i) {
    auto* back = new Surface(owner, SurfaceRole::BackBuffer, width, height, pitch);
    // Only the page right behind the visible one is the back buffer; any
    // further pages are just part of the chain.
    back->caps_ = (i == 1 ? DDSCAPS_BACKBUFFER : 0) | DDSCAPS_FLIP | DDSCAPS_COMPLEX | kVideoCaps;
    chain->members.push_back(back);
  }
  // Member i starts out on page i. The members hold plain pointers into the chain, which stay
  // valid when chain_ takes it over below, since moving a unique_ptr leaves the Chain where it is.
  for (std::size_t i = 0; i < chain->members.size(); ++i) {
    chain->members[i]->pixels_ = chain->pages[i].get();
    chain->members[i]->memberOf_ = chain.get();
  }
  front->chain_ = std::move(chain);
  TheDevice().primary = front;
  *primary = front;
  return DD_OK;
}

HRESULT Surface::CreateOffscreen(DirectDraw* owner, DWORD width, DWORD height, bool systemMemory, Surface** surface) {
  *surface = nullptr;
  const HRESULT outOfMemory = systemMemory ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY;
  // The side limit holds for video memory only. Its largest surface, 16384 x 16384, comes to
  // 268435456 bytes, exactly kMaxSystemBytes, and so still passes the size test below.
  if (!systemMemory && (width > static_cast<DWORD>(kMaxSide) || height > static_cast<DWORD>(kMaxSide))) return outOfMemory;
  // Cards align rows for their blitter; host memory only to whole words.
  // Sizes are worked out in 64 bits and held to the limit before anything
  // narrower sees them.
  const std::int64_t alignment = systemMemory ? 4 : 16;
  // A width of 5 gives a pitch of 8 in system memory and 16 in video memory.
  const std::int64_t pitch = (std::int64_t{width} + alignment - 1) / alignment * alignment;
  if (pitch * std::int64_t{height} > kMaxSystemBytes) return outOfMemory;
  const std::size_t bytes = static_cast<std::size_t>(pitch * std::int64_t{height});
  if (!ReserveMemory(!systemMemory, bytes)) return outOfMemory;
  auto pixels = ZeroedPixels(bytes);
  if (!pixels) {
    ReleaseMemory(!systemMemory, bytes);
    return DDERR_OUTOFMEMORY;
  }
  auto* made = new Surface(owner, systemMemory ? SurfaceRole::SystemMemory : SurfaceRole::VideoMemory,
                           static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch));
  made->caps_ = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : kVideoCaps);
  made->ownPixels_ = std::move(pixels);
  made->pixels_ = made->ownPixels_.get();
  made->bytes_ = bytes;
  *surface = made;
  return DD_OK;
}

// Tears down what hangs on the surface but leaves the object itself, since callers may still hold
// references. Setting dead_ first makes a repeated call return at once, including the one from the
// destructor.
void Surface::Kill() {
  if (dead_) return;
  dead_ = true;
  // The DC draws straight on the pixels, so it goes before they are freed.
  if (dc_ != nullptr) gdi::DeleteDCOverPixels(dc_);
  dc_ = nullptr;
  locked_ = false;
  if (palette_ != nullptr) std::exchange(palette_, nullptr)->Unreference();
  Device& device = TheDevice();
  if (chain_) {
    if (device.primary == this) device.primary = nullptr;
    // Taking the chain into a local keeps the pages alive until every member has let go of them;
    // they are freed at the end of this block.
    std::unique_ptr<Chain> chain = std::move(chain_);
    for (Surface* member : chain->members) {
      if (member == this) continue;
      // A back buffer nobody else holds drops from 1 to 0 and is deleted here. One still held by
      // the program stays as a dead object, and because Kill clears its memberOf_, its later
      // Release calls count down to deletion in the ordinary way.
      member->Kill();
      // The chain's own reference goes with it.
      if (--member->refs_ == 0) delete member;
    }
    ReleaseMemory(true, chain->bytes);
  } else if (ownPixels_) {
    ownPixels_.reset();
    // The role decides which of the two memory counts gets the bytes back, matching the choice
    // made in CreateOffscreen.
    ReleaseMemory(role_ != SurfaceRole::SystemMemory, bytes_);
  }
  memberOf_ = nullptr;
  pixels_ = nullptr;
  bytes_ = 0;
}

// Only a primary holds chain_, so back buffers and off-screen surfaces fall out at the first test.
Surface* Surface::NextPage() const {
  if (!chain_ || chain_->members.size() < 2) return nullptr;
  return chain_->members[1];
}

HRESULT Surface::QueryInterface(REFIID, void** object) {
  CallGate call("QueryInterface", this, role_, id_);
  return call.Run([&] { return AnswerNoInterface(object); });
}

ULONG Surface::AddRef() { return ++refs_; }

ULONG Surface::Release() {
  LoggedCall logged("Release(%s)", SurfaceRoleName(role_));
  ULONG left;
  if (memberOf_ != nullptr && role_ != SurfaceRole::Primary) {
    // A back buffer belongs to its chain: the chain keeps one reference of
    // its own, which no Release takes away.
    if (refs_ > 1) --refs_;
    left = refs_;
  } else {
    left = --refs_;
    // After this the members are gone; the lines below use only locals.
    if (left == 0) delete this;
  }
  logged.Append("=%lu", static_cast<unsigned long>(left));
  return left;
}

// Death is tested before loss, so a surface that is both answers DDERR_INVALIDOBJECT, which no
// Restore can cure.
HRESULT Surface::Usable() const {
  if (dead_) return DDERR_INVALIDOBJECT;
  if (lost_) return DDERR_SURFACELOST;
  return DD_OK;
}

// Right and bottom are exclusive: on a 640 x 480 surface {0, 0, 640, 480} is accepted and a right
// edge of 641 is not.
bool Surface::Covers(const RECT& r) const {
  return r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 && r.right <= width_ && r.bottom <= height_;
}

// Writes reach the display through this call, and only for the primary; drawing on a back buffer
// shows nothing until it becomes the visible page.
void Surface::AfterWrite() const {
  if (Visible()) PresentVisiblePage();
}

void Surface::FillWithNoise() {
  // Restored memory holds whatever the card left there; noise rather than
  // zeros, so that a program which forgets to reload a surface shows it.
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(id_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // A xorshift generator, of which the top byte becomes the pixel. The seed depends only on
      // the id, so a surface gets the same noise at each restore and different surfaces get
      // different noise. Bytes between width_ and pitch_ are not touched.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      pixels_[static_cast<std::ptrdiff_t>(y) * pitch_ + x] = static_cast<std::uint8_t>(state >> 24);
    }
}

void Surface::DescribeInto(DDSURFACEDESC& desc) const {
  // The size is the caller's field and is carried over the clearing, which wipes everything else,
  // so flags of the caller's own must be added after this call.
  const DWORD size = desc.dwSize;
  desc = DDSURFACEDESC{};
  desc.dwSize = size;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(width_);
  desc.dwHeight = static_cast<DWORD>(height_);
  desc.lPitch = pitch_;
  if (chain_) {
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = static_cast<DWORD>(chain_->members.size() - 1);
  }
  if (hasSourceKey_) {
    desc.dwFlags |= DDSD_CKSRCBLT;
    desc.ddckCKSrcBlt = sourceKey_;
  }
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
  desc.ddpfPixelFormat.dwRGBBitCount = 8;
  desc.ddsCaps.dwCaps = caps_;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) {
  CallGate call("GetSurfaceDesc", this, role_, id_);
  return call.Run([&]() -> HRESULT {
    if (lpDDSurfaceDesc == nullptr || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    // Loss is not checked: a lost surface can still be described.
    if (dead_) return DDERR_INVALIDOBJECT;
    DescribeInto(*lpDDSurfaceDesc);
    return DD_OK;
  });
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS lpDDSCaps, LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) {
  CallGate call("GetAttachedSurface", this, role_, id_);
  call.Log(SurfaceRoleName(role_));
  if (lpDDSCaps != nullptr) call.record.flags = lpDDSCaps->dwCaps;
  // Cleared before the checks, so the caller finds nullptr after any failure.
  if (lplpDDAttachedSurface != nullptr) *lplpDDAttachedSurface = nullptr;
  return call.Run([&] { return GetAttachedNow(lpDDSCaps, lplpDDAttachedSurface); });
}

HRESULT Surface::GetAttachedNow(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) {
  if (caps == nullptr || attached == nullptr) return DDERR_INVALIDPARAMS;
  if (dead_) return DDERR_INVALIDOBJECT;
  if (memberOf_ == nullptr || caps->dwCaps == 0) return DDERR_NOTFOUND;
  // The surface attached to a page is the next one in flip order.
  const auto& members = memberOf_->members;
  const auto self = std::find(members.begin(), members.end(), this) - members.begin();
  // The order wraps round: in a chain of three, the last page (index 2) leads to (2 + 1) % 3 = 0,
  // the primary. A primary without back buffers leads to itself and is refused below.
  Surface* next = members[static_cast<std::size_t>(self + 1) % members.size()];
  // All requested caps must be present in the neighbour; pages further on are not searched.
  if (next == this || (next->caps_ & caps->dwCaps) != caps->dwCaps) return DDERR_NOTFOUND;
  // The caller owns this reference. For a back buffer it comes on top of the chain's own, so the
  // first hand-out makes the count 2.
  next->AddRef();
  *attached = next;
  return DD_OK;
}

HRESULT Surface::GetDC(HDC* lphDC) {
  CallGate call("GetDC", this, role_, id_);
  return call.Run([&] { return GetDCNow(lphDC); });
}

HRESULT Surface::GetDCNow(HDC* dc) {
  if (dc == nullptr) return DDERR_INVALIDPARAMS;
  if (HRESULT usable = Usable(); usable != DD_OK) return usable;
  if (dc_ != nullptr) return DDERR_DCALREADYCREATED;
  if (locked_) return DDERR_SURFACEBUSY;
  // A surface without a palette of its own shows the display's colours.
  const PALETTEENTRY* colours = palette_ != nullptr ? palette_->Entries() : DisplayPalette();
  // The copy sits in the surface, so the pointer given to the DC does not depend on the palette
  // object staying attached.
  std::copy(colours, colours + 256, dcPalette_.begin());
  gdi::IndexedPixels pixels{pixels_, width_, height_, pitch_, dcPalette_.data()};
  HDC made = gdi::CreateDCOverPixels(pixels);
  if (made == nullptr) return DDERR_CANTCREATEDC;
  dc_ = made;
  *dc = made;
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hDC) {
  CallGate call("ReleaseDC", this, role_, id_);
  return call.Run([&] { return ReleaseDCNow(hDC); });
}

HRESULT Surface::ReleaseDCNow(HDC dc) {
  if (dead_) return DDERR_INVALIDOBJECT;
  // Only the handle that GetDC gave out is accepted, and only once, as dc_ is cleared below.
  if (dc_ == nullptr || dc != dc_) return DDERR_INVALIDPARAMS;
  gdi::DeleteDCOverPixels(dc_);
  dc_ = nullptr;
  // What was drawn through the DC has not been presented yet; this shows it if the surface is the
  // primary.
  AfterWrite();
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags, HANDLE) {
  CallGate call("Lock", this, role_, id_);
  call.record.flags = dwFlags;
  if (lpDestRect != nullptr) {
    call.record.hasRect = true;
    call.record.rect = *lpDestRect;
  }
  return call.Run([&] { return LockNow(lpDestRect, lpDDSurfaceDesc); });
}

HRESULT Surface::LockNow(LPRECT rect, LPDDSURFACEDESC desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (HRESULT usable = Usable(); usable != DD_OK) return usable;
  // An open DC blocks a lock just as another lock does, so there is one writer at a time.
  if (Busy()) return DDERR_SURFACEBUSY;
  std::ptrdiff_t offset = 0;
  if (rect != nullptr) {
    if (!Covers(*rect)) return DDERR_INVALIDRECT;
    // With a pitch of 640, a rectangle starting at left 20, top 10 gives 10 * 640 + 20 = 6420. The
    // reported pitch stays that of the whole surface.
    offset = static_cast<std::ptrdiff_t>(rect->top) * pitch_ + rect->left;
  }
  DescribeInto(*desc);
  // This must follow DescribeInto, which resets the flags and the pointer.
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = pixels_ + offset;
  locked_ = true;
  return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
  // The platform's first interface passes the locked pointer back; like the
  // platform we unlock the surface whatever it is.
  CallGate call("Unlock", this, role_, id_);
  return call.Run([&] { return UnlockNow(); });
}

HRESULT Surface::UnlockNow() {
  if (dead_) return DDERR_INVALIDOBJECT;
  // A lost surface can still be unlocked, so a lock taken before the loss can be closed.
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  AfterWrite();
  return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) {
  CallGate call("SetColorKey", this, role_, id_);
  call.Log(SurfaceRoleName(role_));
  call.record.flags = dwFlags;
  if (lpDDColorKey != nullptr) call.record.value = lpDDColorKey->dwColorSpaceLowValue;
  return call.Run([&] { return SetColorKeyNow(dwFlags, lpDDColorKey); });
}

HRESULT Surface::SetColorKeyNow(DWORD flags, LPDDCOLORKEY key) {
  // The flags must be exactly DDCKEY_SRCBLT; combinations with other bits are refused. A null key
  // takes the colour key away.
  if (flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
  if (dead_) return DDERR_INVALIDOBJECT;
  hasSourceKey_ = key != nullptr;
  sourceKey_ = key != nullptr ? *key : DDCOLORKEY{};
  return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE lpDDPalette) {
  CallGate call("SetPalette", this, role_, id_);
  call.Log(SurfaceRoleName(role_));
  return call.Run([&] { return SetPaletteNow(lpDDPalette); });
}

HRESULT Surface::SetPaletteNow(IDirectDrawPalette* palette) {
  if (HRESULT usable = Usable(); usable != DD_OK) return usable;
  Palette* ours = nullptr;
  if (palette != nullptr) {
    ours = Palette::From(palette);
    if (ours == nullptr || ours->Dead()) return DDERR_INVALIDOBJECT;
  }
  if (ours != palette_) {
    // The new reference is taken before the old one is dropped. Setting the palette that is
    // already attached changes no counts, and a null pointer just detaches.
    if (ours != nullptr) ours->AddRef();
    if (palette_ != nullptr) palette_->Unreference();
    palette_ = ours;
  }
  // On the primary the display takes the colours at once.
  AfterWrite();
  return DD_OK;
}

HRESULT Surface::Restore() {
  CallGate call("Restore", this, role_, id_);
  return call.Run([&] { return RestoreNow(); });
}

HRESULT Surface::RestoreNow() {
  if (dead_) return DDERR_INVALIDOBJECT;
  // Back buffers come back together with their primary, in the loop below.
  if (role_ == SurfaceRole::BackBuffer) return DDERR_IMPLICITLYCREATED;
  if (!lost_) return DD_OK;
  if (!DisplayAvailableNow()) return DDERR_WRONGMODE;
  if (chain_) {
    const Device& device = TheDevice();
    // A chain needs its owner to hold exclusive mode at the very size the chain was made for; an
    // off-screen surface needs only an available display.
    if (device.exclusiveOwner != owner_ || !device.modeSet || device.modeWidth != width_ ||
        device.modeHeight != height_)
      return DDERR_WRONGMODE;
    for (Surface* member : chain_->members) {
      // Each member points at a page of its own, so this covers every page of the chain.
      member->lost_ = false;
      member->FillWithNoise();
    }
    return DD_OK;
  }
  lost_ = false;
  FillWithNoise();
  return DD_OK;
}

}  // namespace platform::ddraw
