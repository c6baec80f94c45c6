// A 256-entry DirectDraw palette. Attached to the primary surface it gives
// the display its colours: the visible page is shown again whenever the
// attached palette's entries change. Unless it was made with
// DDPCAPS_ALLOW256, the colours of entries 0 and 255 are the platform's: they
// hold black and white whatever creation or SetEntries gives them (SetEntries
// still answers DD_OK; their peFlags stay as given), as the platform keeps
// them. A palette outlived by its DirectDraw
// object is dead: calls answer DDERR_INVALIDOBJECT until its last Release.
#pragma once

#include <ddraw.h>

#include <array>

namespace platform::ddraw {

class DirectDraw;

class Palette final : public IDirectDrawPalette {
 public:
  // flags: the DDPCAPS_ flags CreatePalette was given.
  Palette(DirectDraw* owner, DWORD flags, const PALETTEENTRY* entries);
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
  // The entries as creation and SetEntries gave them, 0 and 255 included.
  const PALETTEENTRY* GivenEntries() const { return given_.data(); }
  DirectDraw* Owner() const { return owner_; }
  bool Dead() const { return dead_; }
  void Kill() { dead_ = true; }
  // Release for the layer's own references (a surface letting its palette
  // go), which are not the program's calls and stay out of the call log.
  ULONG Unreference();
  static Palette* From(IDirectDrawPalette* palette);

 private:
  // Puts black and white back into entries 0 and 255 unless all 256 are the
  // program's.
  void KeepReservedEntries();

  DirectDraw* owner_;
  bool allEntriesOwn_;
  std::array<PALETTEENTRY, 256> entries_{};
  std::array<PALETTEENTRY, 256> given_{};
  ULONG refs_ = 1;
  bool dead_ = false;
};

}  // namespace platform::ddraw
