#pragma once

#include <cstdint>
#include <vector>

#include "colour_table.h"

// A minimal PNG writer for looking at the sheet: 8-bit RGB, no filtering,
// deflate with stored blocks only (no compression, so no zlib needed).

namespace sheetgen {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // top row first
};

std::vector<std::uint8_t> EncodePng(const RgbImage& image);

}  // namespace sheetgen
