#pragma once

#include <cstdint>
#include <vector>

#include "sprite_sheet.h"

namespace sheetgen {

// The sheet as a Windows bitmap file: BITMAPFILEHEADER, a 40-byte
// BITMAPINFOHEADER (8 bits per pixel, BI_RGB, bottom-up, 3779 pixels per
// metre, biClrUsed 0), 256 RGBQUADs and the rows bottom row first, each
// padded to a multiple of 4 bytes. Little-endian whatever the host.
std::vector<std::uint8_t> EncodeBmp(const SpriteSheet& sheet);

}  // namespace sheetgen
