// A copy of one 8-bit frame as it was shown: its indices and the palette
// they were shown through. The in-memory host keeps the frames presented to
// it; DirectDraw's test controls give surfaces' pages in the same form.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // packed row after row, width bytes apart
  std::array<PALETTEENTRY, 256> palette{};

  std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
  PALETTEENTRY ColourAt(int x, int y) const { return palette[At(x, y)]; }
};

}  // namespace platform
