/*
 * Carries out the DirectDraw calls on one shared Device, which records the live objects, the
 * exclusive owner, the display mode and the primary surface. The creating and mode-setting calls
 * open a CallGate, note their arguments in its record and hand the work to a matching Now method
 * inside call.Run. Order matters to a program: it takes the exclusive level, then sets a mode, and
 * only then can it make a primary, while a palette needs neither. When the last reference goes,
 * the object gives up the exclusive level if it holds it, kills its children and leaves the
 * Device's list.
 */
#include "ddraw/direct_draw.h"

#include <cstdio>
#include <new>

#include "ddraw/call_gate.h"
#include "ddraw/device.h"
#include "ddraw/palette.h"
#include "ddraw/surface.h"
#include "host/host.h"
#include "user/display_events.h"
#include "user/window_lookup.h"

namespace platform::ddraw {
namespace {

// A level with a bit outside this set is refused before its other bits are weighed.
constexpr DWORD kKnownLevels =
    DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL | DDSCL_EXCLUSIVE;
constexpr DWORD kPrimaryCaps =
    DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
// The mask lets system and video memory through one by one; CreateSurfaceNow refuses the two
// together.
constexpr DWORD kOffscreenCaps =
    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
// The longest flipping chain the card makes.
constexpr DWORD kMaxBackBuffers = 3;
// Inclusive for both sides: 4096 passes and 4097 does not. The bound also means the casts to int
// in SetDisplayModeNow lose nothing.
constexpr int kMaxModeSide = 4096;

// The display events the host's input brings (through USER's message pump)
// tell of a loss that polling between two calls could miss.
void OnDisplayEvent(bool displayAvailable) {
  if (!displayAvailable) LoseAllSurfaces();
}

// What a surface description asks for, as the records and fault rules name it.
SurfaceRole RequestedRole(const DDSURFACEDESC* desc) {
  // With another dwSize the remaining fields can't be relied on, so the role stays None;
  // CreateSurfaceNow refuses such a description as well.
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return SurfaceRole::None;
  const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
  if (caps & DDSCAPS_PRIMARYSURFACE) return SurfaceRole::Primary;
  // Caps that name no memory count as video memory, as in CreateSurfaceNow, where systemMemory is
  // then false.
  return (caps & DDSCAPS_SYSTEMMEMORY) ? SurfaceRole::SystemMemory : SurfaceRole::VideoMemory;
}

bool IsEightBitIndexed(const DDPIXELFORMAT& format) {
  return format.dwSize == sizeof(DDPIXELFORMAT) && (format.dwFlags & DDPF_PALETTEINDEXED8) && format.dwRGBBitCount == 8;
}

}  // namespace

DirectDraw::DirectDraw() {
  TheDevice().directDraws.push_back(this);
  // The handler is a free function that keeps no pointer to this object, so it stays valid after
  // the object is gone.
  SetDisplayEventHandler(&OnDisplayEvent);
}

DirectDraw::~DirectDraw() {
  Device& device = TheDevice();
  // Only the owner leaves exclusive mode, so releasing a second DirectDraw object does not take
  // the display from the first.
  if (device.exclusiveOwner == this) LeaveExclusiveMode();
  KillChildren();
  Unregister(device.directDraws, this);
}

void DirectDraw::KillChildren() {
  Device& device = TheDevice();
  // A primary takes its back buffers with it, so the chains go first and the
  // list is searched again after each.
  for (bool again = true; again;) {
    again = false;
    // The walk stops right after a Kill, since the list may have changed under it. The Dead() test
    // keeps a killed primary that is still listed from being found again, which is what ends the
    // outer loop.
    for (Surface* surface : device.surfaces)
      if (surface->Owner() == this && !surface->Dead() && surface->Role() == SurfaceRole::Primary) {
        surface->Kill();
        again = true;
        break;
      }
  }
  // There is no Dead() test here, so a primary killed above and still listed gets Kill again: Kill
  // has to bear repeating.
  for (Surface* surface : device.surfaces)
    if (surface->Owner() == this) surface->Kill();
  // Kill only marks a palette. Its memory stays until the last reference goes, so pointers the
  // program still holds keep working and get DDERR_INVALIDOBJECT from GetEntries and SetEntries.
  for (Palette* palette : device.palettes)
    if (palette->Owner() == this) palette->Kill();
}

HRESULT DirectDraw::QueryInterface(REFIID, void** object) {
  CallGate call("QueryInterface");
  return call.Run([&] { return AnswerNoInterface(object); });
}

ULONG DirectDraw::AddRef() { return ++refs_; }

ULONG DirectDraw::Release() {
  LoggedCall logged("Release(DirectDraw)");
  // The count is copied because refs_ no longer exists after delete this; the lines after it may
  // use locals only.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  logged.Append("=%lu", static_cast<unsigned long>(left));
  return left;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags) {
  CallGate call("SetCooperativeLevel");
  call.record.flags = dwFlags;
  // The longest text is 0xFFFFFFFF, 10 characters and the terminator.
  char details[16];
  std::snprintf(details, sizeof details, "0x%lX", static_cast<unsigned long>(dwFlags));
  call.Log(details);
  return call.Run([&] { return SetCooperativeLevelNow(hWnd, dwFlags); });
}

HRESULT DirectDraw::SetCooperativeLevelNow(HWND window, DWORD flags) {
  if (flags & ~kKnownLevels) return DDERR_INVALIDPARAMS;
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  // Refuses both levels at once and neither: DDSCL_FULLSCREEN alone stops here, while DDSCL_NORMAL
  // with DDSCL_FULLSCREEN stops at the next test.
  if (exclusive == normal) return DDERR_INVALIDPARAMS;
  // Exclusive and full screen go together.
  if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
  Device& device = TheDevice();
  if (normal) {
    if (window != nullptr && !IsLocalWindow(window)) return DDERR_INVALIDPARAMS;
    // Going from exclusive to normal gives the display back, but not before the window has passed
    // its check, so a refused call leaves the level as it was.
    if (device.exclusiveOwner == this) LeaveExclusiveMode();
    window_ = window;
    hostWindow_ = window != nullptr ? HostWindowOf(window) : 0;
    level_ = flags;
    return DD_OK;
  }
  // Full screen needs a window the host knows, so unlike the normal level this one takes neither
  // null nor a window whose host number is 0.
  const std::uint32_t hostWindow = HostWindowOf(window);
  if (window == nullptr || hostWindow == 0) return DDERR_INVALIDPARAMS;
  if (device.exclusiveOwner != nullptr && device.exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
  // The owner may repeat the call, and may change windows until a mode is set. After that the host
  // is showing frames on the old window, so another one is refused.
  if (device.exclusiveOwner == this && device.modeSet && hostWindow != device.exclusiveWindow)
    return DDERR_HWNDALREADYSET;
  window_ = window;
  hostWindow_ = hostWindow;
  level_ = flags;
  // Nothing is stored until the last check has passed. The host is not told yet; SetDisplayModeNow
  // does that with hostWindow_.
  device.exclusiveOwner = this;
  device.exclusiveWindow = hostWindow;
  return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp) {
  CallGate call("SetDisplayMode");
  call.record.x = static_cast<LONG>(dwWidth);
  call.record.y = static_cast<LONG>(dwHeight);
  call.record.value = dwBpp;
  // Three numbers of up to 10 digits, two commas and the terminator take 33 bytes at most.
  char details[40];
  std::snprintf(details, sizeof details, "%lu,%lu,%lu", static_cast<unsigned long>(dwWidth),
                static_cast<unsigned long>(dwHeight), static_cast<unsigned long>(dwBpp));
  call.Log(details);
  return call.Run([&] { return SetDisplayModeNow(dwWidth, dwHeight, dwBpp); });
}

HRESULT DirectDraw::SetDisplayModeNow(DWORD width, DWORD height, DWORD bpp) {
  Device& device = TheDevice();
  if (device.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
  if (bpp != 8 || width == 0 || height == 0 || width > kMaxModeSide || height > kMaxModeSide) return DDERR_INVALIDMODE;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  // Asking for the current mode again succeeds without reaching LoseAllSurfaces, so a repeated
  // 640x480 costs the program no surface.
  if (device.modeSet && device.modeWidth == w && device.modeHeight == h) return DD_OK;
  // The desktop's own mode never changes: the host shows our frames full
  // screen on the window instead.
  if (!CurrentHost().EnterExclusiveMode(hostWindow_, w, h)) return DDERR_INVALIDMODE;
  // This comes after the host has agreed, so a refused change keeps the old mode and loses no
  // surfaces here. The first mode set skips it.
  if (device.modeSet) LoseAllSurfaces();  // a change of mode takes the card's memory
  device.modeSet = true;
  device.modeWidth = w;
  device.modeHeight = h;
  return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable, LPDIRECTDRAWPALETTE* lplpDDPalette,
                                  IUnknown* pUnkOuter) {
  CallGate call("CreatePalette");
  call.record.flags = dwFlags;
  call.Log("");
  // Cleared ahead of Run, so the program finds null after any failure, even one answered without
  // CreatePaletteNow being run.
  if (lplpDDPalette != nullptr) *lplpDDPalette = nullptr;
  return call.Run([&] { return CreatePaletteNow(dwFlags, lpColorTable, lplpDDPalette, pUnkOuter); });
}

HRESULT DirectDraw::CreatePaletteNow(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                     IUnknown* outer) {
  if (palette == nullptr || entries == nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
  // DDPCAPS_8BIT is required and DDPCAPS_ALLOW256 may join it; any other flag fails.
  if (!(flags & DDPCAPS_8BIT) || (flags & ~DWORD{DDPCAPS_8BIT | DDPCAPS_ALLOW256})) return DDERR_INVALIDPARAMS;
  // The constructor copies 256 entries, so the table must hold that many and need not outlive the
  // call. The new palette's one reference belongs to the caller.
  auto* made = new (std::nothrow) Palette(this, flags, entries);
  if (made == nullptr) return DDERR_OUTOFMEMORY;
  *palette = made;
  return DD_OK;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, LPDIRECTDRAWSURFACE* lplpDDSurface,
                                  IUnknown* pUnkOuter) {
  // Worked out before the gate opens, because the gate takes the role along with the method's
  // name.
  const SurfaceRole asked = RequestedRole(lpDDSurfaceDesc);
  CallGate call("CreateSurface", nullptr, asked);
  call.Log(SurfaceRoleName(asked));
  if (lpDDSurfaceDesc != nullptr) {
    call.record.flags = lpDDSurfaceDesc->dwFlags;
    call.record.value = lpDDSurfaceDesc->ddsCaps.dwCaps;
  }
  if (lplpDDSurface != nullptr) *lplpDDSurface = nullptr;
  return call.Run([&] { return CreateSurfaceNow(lpDDSurfaceDesc, lplpDDSurface, pUnkOuter); });
}

HRESULT DirectDraw::CreateSurfaceNow(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) {
  if (surface == nullptr || desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || outer != nullptr)
    return DDERR_INVALIDPARAMS;
  // Caps count only when DDSD_CAPS announces them. Without it they are 0, which leads to an
  // offscreen surface in video memory.
  const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
  if (caps & DDSCAPS_PRIMARYSURFACE) return CreatePrimaryNow(*desc, surface);

  if (caps & ~kOffscreenCaps) return DDERR_INVALIDPARAMS;
  const bool systemMemory = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
  if (systemMemory && (caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM))) return DDERR_INVALIDPARAMS;
  // Both size flags must be present: with DDSD_WIDTH alone the masked value differs from the pair
  // and the call fails.
  if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
      desc->dwHeight == 0)
    return DDERR_INVALIDPARAMS;
  // Surfaces in memory the program provides are not offered.
  if (desc->dwFlags & DDSD_LPSURFACE) return DDERR_INVALIDPARAMS;
  // Every surface has the display's format; a description may repeat it.
  if ((desc->dwFlags & DDSD_PIXELFORMAT) && !IsEightBitIndexed(desc->ddpfPixelFormat)) return DDERR_INVALIDPARAMS;
  Surface* made = nullptr;
  if (HRESULT result = Surface::CreateOffscreen(this, desc->dwWidth, desc->dwHeight, systemMemory, &made); result != DD_OK)
    return result;
  // The key is set before the program receives the surface, and is read only if its flag says it
  // was given.
  if (desc->dwFlags & DDSD_CKSRCBLT) made->SetSourceKey(desc->ddckCKSrcBlt);
  *surface = made;
  return DD_OK;
}

HRESULT DirectDraw::CreatePrimaryNow(const DDSURFACEDESC& desc, LPDIRECTDRAWSURFACE* surface) {
  const DWORD caps = desc.ddsCaps.dwCaps;
  if (caps & ~kPrimaryCaps) return DDERR_INVALIDPARAMS;
  // The primary has the display mode's size; a description may not give one.
  if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_LPSURFACE)) return DDERR_INVALIDPARAMS;
  const bool flipping = (caps & DDSCAPS_FLIP) != 0;
  // A flipping chain must be asked for with both DDSCAPS_FLIP and DDSCAPS_COMPLEX; either one
  // alone is refused.
  if (flipping != ((caps & DDSCAPS_COMPLEX) != 0)) return DDERR_INVALIDPARAMS;
  const bool counted = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
  DWORD backBuffers = 0;
  if (flipping) {
    // A chain must state 1 to 3 back buffers. A primary that does not flip may leave the count out
    // or give 0.
    if (!counted || desc.dwBackBufferCount == 0 || desc.dwBackBufferCount > kMaxBackBuffers) return DDERR_INVALIDPARAMS;
    backBuffers = desc.dwBackBufferCount;
  } else if (counted && desc.dwBackBufferCount != 0) {
    return DDERR_INVALIDPARAMS;
  }
  Device& device = TheDevice();
  // Windowed primaries are not offered: the display belongs to the
  // exclusive owner once it has set a mode.
  if (device.exclusiveOwner != this || !device.modeSet) return DDERR_NOEXCLUSIVEMODE;
  // The Device has room for one primary, whichever object made it.
  if (device.primary != nullptr) return DDERR_INVALIDPARAMS;
  Surface* made = nullptr;
  if (HRESULT result =
          Surface::CreateChain(this, device.modeWidth, device.modeHeight, static_cast<int>(backBuffers), &made);
      result != DD_OK)
    return result;
  *surface = made;
  return DD_OK;
}

}  // namespace platform::ddraw

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
  using namespace platform::ddraw;
  CallGate call("DirectDrawCreate");
  call.Log("");
  if (lplpDD != nullptr) *lplpDD = nullptr;
  return call.Run([&]() -> HRESULT {
    // Only the default display driver, and no aggregation.
    if (lplpDD == nullptr || lpGUID != nullptr || pUnkOuter != nullptr) return DDERR_INVALIDPARAMS;
    // Starts with one reference, the caller's; the Release that drops it to 0 deletes the object.
    auto* made = new (std::nothrow) DirectDraw();
    if (made == nullptr) return DDERR_OUTOFMEMORY;
    *lplpDD = made;
    return DD_OK;
  });
}
