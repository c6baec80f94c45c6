/*
 * Keeps two copies of a palette's 256 entries: the ones as given, and the ones in force, where
 * black and white may replace the first and last colours. SetEntries writes both, restores the
 * reserved colours and shows the page again if the primary uses this palette.
 */
#include "ddraw/palette.h"

#include <algorithm>

#include "ddraw/call_gate.h"
#include "ddraw/surface.h"
#include "kernel/call_log.h"

namespace platform::ddraw {
namespace {

bool RangeValid(DWORD flags, DWORD first, DWORD count, const void* entries) {
  // Testing first before subtracting keeps 256 - first from wrapping round. From 250, a count of 6
  // passes and 7 fails; from 256 only 0 passes.
  return flags == 0 && entries != nullptr && first <= 256 && count <= 256 - first;
}

}  // namespace

Palette::Palette(DirectDraw* owner, DWORD flags, const PALETTEENTRY* entries)
    : owner_(owner), allEntriesOwn_((flags & DDPCAPS_ALLOW256) != 0) {
  std::copy(entries, entries + 256, given_.begin());
  entries_ = given_;
  KeepReservedEntries();
  TheDevice().palettes.push_back(this);
}

// Only the colours are the platform's; the flags stay as given.
void Palette::KeepReservedEntries() {
  if (allEntriesOwn_) return;
  entries_[0].peRed = entries_[0].peGreen = entries_[0].peBlue = 0;
  entries_[255].peRed = entries_[255].peGreen = entries_[255].peBlue = 255;
}

Palette::~Palette() { Unregister(TheDevice().palettes, this); }

// Gives null for a palette that is not of this class.
Palette* Palette::From(IDirectDrawPalette* palette) { return dynamic_cast<Palette*>(palette); }

HRESULT Palette::QueryInterface(REFIID, void** object) {
  CallGate call("QueryInterface");
  return call.Run([&] { return AnswerNoInterface(object); });
}

ULONG Palette::AddRef() { return ++refs_; }

ULONG Palette::Release() {
  LoggedCall logged("Release(palette)");
  const ULONG left = Unreference();
  logged.Append("=%lu", static_cast<unsigned long>(left));
  return left;
}

ULONG Palette::Unreference() {
  const ULONG left = --refs_;
  // The object may be gone after this, so the count is returned from the local copy.
  if (left == 0) delete this;
  return left;
}

HRESULT Palette::GetEntries(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries, LPPALETTEENTRY lpEntries) {
  CallGate call("GetEntries");
  call.record.flags = dwFlags;
  return call.Run([&]() -> HRESULT {
    if (dead_) return DDERR_INVALIDOBJECT;
    if (!RangeValid(dwFlags, dwBase, dwNumEntries, lpEntries)) return DDERR_INVALIDPARAMS;
    std::copy_n(entries_.begin() + dwBase, dwNumEntries, lpEntries);
    return DD_OK;
  });
}

HRESULT Palette::SetEntries(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount, LPPALETTEENTRY lpEntries) {
  CallGate call("SetEntries");
  call.record.flags = dwFlags;
  return call.Run([&]() -> HRESULT {
    if (dead_) return DDERR_INVALIDOBJECT;
    if (!RangeValid(dwFlags, dwStartingEntry, dwCount, lpEntries)) return DDERR_INVALIDPARAMS;
    std::copy_n(lpEntries, dwCount, given_.begin() + dwStartingEntry);
    std::copy_n(lpEntries, dwCount, entries_.begin() + dwStartingEntry);
    // Must follow the copy, which may have overwritten entries 0 and 255, and come before the page
    // is shown.
    KeepReservedEntries();
    const Surface* primary = TheDevice().primary;
    if (primary != nullptr && primary->AttachedPalette() == this) PresentVisiblePage();
    return DD_OK;
  });
}

}  // namespace platform::ddraw
