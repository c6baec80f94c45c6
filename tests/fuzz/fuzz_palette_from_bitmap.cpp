// libFuzzer target: the file path of the saver's LoadPaletteFromBitmap. The
// program module has no resource, so the loader reads the file "QUORVALIN"
// (arbitrary bytes, from memory) with _lopen and _lread and hands its
// palette to a DirectDraw stand-in that keeps the entries.
#include "display/bitmap_loaders.h"
#include "palette_catcher.h"
#include "reset.h"
#include "resources.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ResetGdiState();
  platform::testing::ClearProgramResources();
  platform::testing::SetMemoryFiles({{"QUORVALIN", std::vector<std::uint8_t>(data, data + size)}});
  PaletteCatcher catcher;
  if (LoadPaletteFromBitmap(&catcher, "QUORVALIN") != nullptr) __builtin_trap();
  return 0;
}
