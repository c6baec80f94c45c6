// A 256-entry DirectDraw palette. Attached to the primary surface it gives
// the display its colours: the visible page is shown again whenever the
// attached palette's entries change. A palette outlived by its DirectDraw
// object is dead: calls answer DDERR_INVALIDOBJECT until its last Release.
#pragma once

#include <ddraw.h>

#include <array>

namespace platform::ddraw {

class DirectDraw;

class Palette final : public IDirectDrawPalette {
 public:
  Palette(DirectDraw* owner, const PALETTEENTRY* entries);
  ~Palette();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // dwFlags must be 0; dwBase + dwNumEntries at most 256.
  HRESULT STDMETHODCALLTYPE GetEntries(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries,
                                       LPPALETTEENTRY lpEntries) override;
  HRESULT STDMETHODCALLTYPE SetEntries(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount,
                                       LPPALETTEENTRY lpEntries) override;

  const PALETTEENTRY* Entries() const { return entries_.data(); }
  DirectDraw* Owner() const { return owner_; }
  bool Dead() const { return dead_; }
  void Kill() { dead_ = true; }
  // Release for the layer's own references (a surface letting its palette
  // go), which are not the program's calls and stay out of the call log.
  ULONG Unreference();
  static Palette* From(IDirectDrawPalette* palette);

 private:
  DirectDraw* owner_;
  std::array<PALETTEENTRY, 256> entries_{};
  ULONG refs_ = 1;
  bool dead_ = false;
};

}  // namespace platform::ddraw
